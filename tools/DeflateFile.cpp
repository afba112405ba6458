/*
 * Compresses the file at from into the file at to as one zlib stream at the fastest level, passing
 * through two 64 KiB buffers so memory does not grow with the file; any failure returns false with
 * a message naming the path or the step.
 */
#include "tools/DeflateFile.h"

#include <QFile>
#include <QString>
#include <zlib.h>

#include <memory>
#include <vector>

namespace {
struct DeflateEnd {
    void operator()(z_stream *z) const { deflateEnd(z); }
};
} // namespace

bool DeflateFile(const std::string &from, const std::string &to, std::string &error) {
    QFile in(QString::fromStdString(from));
    QFile out(QString::fromStdString(to));
    if (!in.open(QIODevice::ReadOnly)) {
        error = "cannot open " + from;
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = "cannot open " + to;
        return false;
    }
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) {
        error = "deflateInit failed";
        return false;
    }
    // From here on, every return, failing or not, calls deflateEnd on z.
    std::unique_ptr<z_stream, DeflateEnd> guard(&z);
    std::vector<unsigned char> inBuf(1 << 16), outBuf(1 << 16);
    int flush = Z_NO_FLUSH;
    do {
        const qint64 got = in.read(reinterpret_cast<char *>(inBuf.data()), static_cast<qint64>(inBuf.size()));
        if (got < 0) {
            error = "cannot read " + from;
            return false;
        }
        // Checking atEnd after the read marks the last chunk; an empty input reaches it at once
        // and still yields a complete, empty stream.
        flush = in.atEnd() ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = inBuf.data();
        z.avail_in = static_cast<uInt>(got);
        // A full output buffer means deflate may hold more output, so the buffer is drained until
        // a call leaves room in it.
        do {
            z.next_out = outBuf.data();
            z.avail_out = static_cast<uInt>(outBuf.size());
            deflate(&z, flush);
            const qint64 have = static_cast<qint64>(outBuf.size() - z.avail_out);
            if (out.write(reinterpret_cast<const char *>(outBuf.data()), have) != have) {
                error = "cannot write " + to;
                return false;
            }
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    const bool flushed = out.flush();
    out.close();
    if (!flushed || out.error() != QFileDevice::NoError) {
        error = "cannot write " + to;
        return false;
    }
    return true;
}
