#include "report/ReportFile.h"

#include "report/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zlib.h>

#include <memory>

namespace {

constexpr qint64 kInputChunk = 64 * 1024;

class InflateStream {
public:
    InflateStream() { m_ok = inflateInit(&m_zs) == Z_OK; }
    ~InflateStream() {
        if (m_ok)
            inflateEnd(&m_zs);
    }
    InflateStream(const InflateStream &) = delete;
    InflateStream &operator=(const InflateStream &) = delete;
    bool ok() const { return m_ok; }
    z_stream *get() { return &m_zs; }

private:
    z_stream m_zs{};
    bool m_ok = false;
};

// Inflates the whole stream of source into target. Anything but one complete
// stream that ends exactly at the end of the file is refused.
InflateOutcome InflateInto(QFile &source, QFileDevice &target) {
    InflateStream stream;
    if (!stream.ok())
        return InflateOutcome::NotZlibOrCorrupt;
    z_stream *zs = stream.get();
    QByteArray input(kInputChunk, Qt::Uninitialized);
    unsigned char block[kInflateBlockSize];
    bool ended = false;
    while (!ended) {
        const qint64 read = source.read(input.data(), input.size());
        if (read < 0)
            return InflateOutcome::CannotOpen;
        if (read == 0)
            return InflateOutcome::NotZlibOrCorrupt; // the stream stops short of its end
        zs->next_in = reinterpret_cast<Bytef *>(input.data());
        zs->avail_in = static_cast<uInt>(read);
        do {
            zs->next_out = block;
            zs->avail_out = kInflateBlockSize;
            const int rc = inflate(zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return InflateOutcome::NotZlibOrCorrupt;
            const qint64 have = kInflateBlockSize - zs->avail_out;
            if (have > 0 && target.write(reinterpret_cast<const char *>(block), have) != have)
                return InflateOutcome::WriteFailed;
            if (rc == Z_STREAM_END) {
                ended = true;
                break;
            }
        } while (zs->avail_out == 0);
    }
    char extra;
    if (zs->avail_in > 0 || source.read(&extra, 1) != 0)
        return InflateOutcome::NotZlibOrCorrupt; // data after the stream's end
    return InflateOutcome::Inflated;
}

} // namespace

InflateOutcome InflateReportInPlace(const QString &path, const InflatedCheck &accept) {
    // Replace the file a link points to, not the link.
    QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return InflateOutcome::CannotOpen;

    QFile source(target);
    if (!source.open(QIODevice::ReadOnly))
        return InflateOutcome::CannotOpen;

    // Beside the report, so that the final rename stays on one file system.
    const QFileInfo info(target);
    auto temp = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/tempVESKBaseFile.XXXXXX"));
    if (!temp->open())
        return InflateOutcome::CannotOpen;
    const QString tempName = temp->fileName();

    InflateOutcome outcome = InflateInto(source, *temp);
    source.close();
    if (outcome != InflateOutcome::Inflated)
        return outcome;
    if (!SyncToDisk(*temp) || temp->error() != QFileDevice::NoError)
        return InflateOutcome::WriteFailed;
    temp->setPermissions(info.permissions());
    temp->close();

    if (accept && !accept(tempName))
        return InflateOutcome::Refused;

    // A QTemporaryFile's close() keeps its handle, and Windows renames no open
    // file: the object goes first, and the file is removed by hand on failure.
    temp->setAutoRemove(false);
    temp.reset();
    if (!ReplaceFile(tempName, target)) {
        QFile::remove(tempName);
        return InflateOutcome::WriteFailed;
    }
    return InflateOutcome::Inflated;
}
