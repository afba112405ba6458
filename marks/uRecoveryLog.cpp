/*
 * Keeps a crash log of unsaved mark operations and reads it back. The file holds a header (magic
 * bytes, a version, the report key's length and its UTF-8 text), then records, each a payload
 * size, the payload and a CRC-32 of the payload, all little-endian. RecoveryLog gathers records in
 * memory with Append; Write opens the file on first need, truncating it, and appends the buffer;
 * Flush also syncs it to disk, at most once per kFlushInterval as MsUntilFlushAllowed reports.
 * ReadRecoveryLog returns the records up to the first damaged one.
 */
#include "marks/uRecoveryLog.h"
#include "platform/FileKey.h"

#include "report/ErrorReason.h"
#include "report/FileReplace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <zlib.h>

#include <limits>

namespace {

constexpr char kMagic[] = "KILNRLOG";
constexpr int kMagicSize = 8;
constexpr quint32 kVersion = 1;
// A comment longer than this is no comment of ours: the record is damaged.
constexpr quint32 kMaxPayload = 64u * 1024u * 1024u;
// Set in the kind byte of a mark joined to the operation before it.
constexpr quint8 kJoinedFlag = 0x80;

void PutU32(QByteArray &out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void PutI64(QByteArray &out, qint64 v) {
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

quint32 Crc(const char *data, qsizetype size) {
    return static_cast<quint32>(crc32(0L, reinterpret_cast<const Bytef *>(data), static_cast<uInt>(size)));
}

QByteArray Header(const QString &key) {
    QByteArray out(kMagic, kMagicSize);
    PutU32(out, kVersion);
    const QByteArray path = key.toUtf8();
    PutU32(out, static_cast<quint32>(path.size()));
    out += path;
    return out;
}

QByteArray Record(const MarkOperation &op) {
    QByteArray payload;
    // The low bits hold the kind and the high bit marks a joined operation, so a joined mark
    // writes 0x81. After the kind byte come 8 id bytes, then 4 state bytes for a mark (13 in all),
    // the comment's UTF-8 for a comment, or nothing for undo and redo (9 in all).
    payload.append(static_cast<char>(static_cast<quint8>(op.kind) | (op.joined ? kJoinedFlag : 0)));
    PutI64(payload, op.id);
    if (op.kind == MarkOperation::Kind::Mark)
        PutU32(payload, static_cast<quint32>(op.state));
    else if (op.kind == MarkOperation::Kind::Comment)
        payload += op.comment.toUtf8();
    QByteArray out;
    PutU32(out, static_cast<quint32>(payload.size()));
    out += payload;
    PutU32(out, Crc(payload.constData(), payload.size()));
    return out;
}

bool ParsePayload(const char *p, quint32 size, MarkOperation &op) {
    // Every payload holds at least the kind byte and the 8-byte id.
    if (size < 9)
        return false;
    const bool joined = (static_cast<quint8>(p[0]) & kJoinedFlag) != 0;
    const auto kind = static_cast<quint8>(static_cast<quint8>(p[0]) & ~kJoinedFlag);
    const qint64 id = qFromLittleEndian<qint64>(p + 1);
    if (kind == static_cast<quint8>(MarkOperation::Kind::Mark)) {
        if (size != 13)
            return false;
        const quint32 state = qFromLittleEndian<quint32>(p + 9);
        // A state number above PartlyTickedPressed is refused as damage.
        if (state > static_cast<quint32>(CheckState::PartlyTickedPressed))
            return false;
        op = MarkOperation::Mark(id, static_cast<CheckState>(state), joined);
        return true;
    }
    // Only a mark may carry the joined bit; any other kind with it set is refused.
    if (joined)
        return false;
    if (kind == static_cast<quint8>(MarkOperation::Kind::Comment)) {
        op = MarkOperation::Comment(id, QString::fromUtf8(p + 9, size - 9));
        return true;
    }
    // Undo and redo carry exactly the default id 0 that their factories leave, and nothing after
    // it.
    if (size != 9 || id != 0)
        return false;
    if (kind == static_cast<quint8>(MarkOperation::Kind::Undo)) {
        op = MarkOperation::Undo();
        return true;
    }
    if (kind == static_cast<quint8>(MarkOperation::Kind::Redo)) {
        op = MarkOperation::Redo();
        return true;
    }
    return false;
}

// Fills error with why a file call just failed, as the user reads it.
void Tell(QString *error, const ErrorCause &cause, const QString &detail) {
    if (error)
        *error = ReasonText(cause, detail);
}

void TellFileError(QString *error, const QFile &file, int code) {
    Tell(error, SystemErrorCause(code, file.fileName()), file.fileName() + QStringLiteral(": ") + file.errorString());
}

} // namespace

QString RecoveryKeyOf(const QString &reportPath) { return FileKeyPath(reportPath); }

QString RecoveryLogPath(const QString &cacheDir, const QString &reportPath) {
    const QByteArray hash =
        QCryptographicHash::hash(RecoveryKeyOf(reportPath).toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(cacheDir).filePath(QStringLiteral("recovery/") + QString::fromLatin1(hash) +
                                   QStringLiteral(".log"));
}

RecoveryLogContents ReadRecoveryLog(const QString &logPath) {
    RecoveryLogContents contents;
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return contents;
    const QByteArray data = file.readAll();
    const char *p = data.constData();
    const qsizetype size = data.size();
    // A file shorter than the magic plus the two 32-bit fields, with other magic, or with another
    // version leaves found false.
    if (size < kMagicSize + 8 || data.left(kMagicSize) != QByteArray(kMagic, kMagicSize))
        return contents;
    if (qFromLittleEndian<quint32>(p + kMagicSize) != kVersion)
        return contents;
    const quint32 keySize = qFromLittleEndian<quint32>(p + kMagicSize + 4);
    qsizetype pos = kMagicSize + 8;
    // The key length is compared in 64 bits against what is left, so a length near the 32-bit
    // limit cannot wrap around.
    if (keySize > static_cast<quint64>(size - pos))
        return contents;
    contents.found = true;
    contents.reportKey = QString::fromUtf8(p + pos, keySize);
    pos += keySize;
    while (pos < size) {
        if (size - pos < 4)
            break;
        const quint32 payloadSize = qFromLittleEndian<quint32>(p + pos);
        // A record takes 4 size bytes, the payload and 4 CRC bytes, so a mark's record is 8 + 13 =
        // 21 bytes; the sum is taken in 64 bits, and the check also makes the CRC read below stay
        // inside data.
        if (payloadSize > kMaxPayload || static_cast<quint64>(size - pos) < 8ull + payloadSize)
            break;
        const char *payload = p + pos + 4;
        if (qFromLittleEndian<quint32>(payload + payloadSize) != Crc(payload, payloadSize))
            break;
        MarkOperation op;
        if (!ParsePayload(payload, payloadSize, op))
            break;
        contents.ops.append(op);
        pos += 8 + payloadSize;
    }
    // Bytes left after the last good record, such as a record cut short by a crash, set tornTail
    // while the records before it are still returned.
    contents.tornTail = pos < size;
    return contents;
}

RecoveryLog::RecoveryLog(const QString &logPath, const QString &reportKey)
    : m_path(logPath), m_key(reportKey), m_lastFlush(std::numeric_limits<qint64>::min() / 2) {}

void RecoveryLog::Append(const MarkOperation &op) { m_buffer += Record(op); }

// A flush is due only when records wait in the buffer and the interval since the last flush has
// passed.
bool RecoveryLog::FlushDue(qint64 nowMs) const { return HasBuffered() && MsUntilFlushAllowed(nowMs) == 0; }

qint64 RecoveryLog::MsUntilFlushAllowed(qint64 nowMs) const {
    const qint64 left = m_lastFlush + kFlushInterval - nowMs;
    return left > 0 ? left : 0;
}

bool RecoveryLog::OpenFile(QString *error) {
    if (m_file.isOpen())
        return true;
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        const int code = LastSystemError();
        Tell(error, {ErrorKind::NoFolder, QDir::toNativeSeparators(info.absolutePath())},
             QStringLiteral("Cannot create folder %1: %2").arg(info.absolutePath(), qt_error_string(code)));
        return false;
    }
    // Whatever an earlier run left here was declined or replayed already:
    // the log always starts afresh.
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        TellFileError(error, m_file, LastSystemError());
        return false;
    }
    const QByteArray header = Header(m_key);
    if (m_file.write(header) != header.size() || !SyncToDisk(m_file)) {
        TellFileError(error, m_file, LastSystemError());
        m_file.close();
        QFile::remove(m_path);
        return false;
    }
    // Syncing the folder keeps the new file's directory entry after a crash.
    SyncFolder(info.absolutePath());
    // m_goodSize marks the end of the last complete record, which a failed Write cuts the file
    // back to.
    m_goodSize = header.size();
    return true;
}

bool RecoveryLog::Write(QString *error) {
    if (m_buffer.isEmpty())
        return true;
    if (!OpenFile(error))
        return false;
    // flush() hands Qt's buffer to the system with write().
    if (m_file.write(m_buffer) != m_buffer.size() || !m_file.flush()) {
        TellFileError(error, m_file, LastSystemError());
        // A half-written record would hide every later one.
        m_file.resize(m_goodSize);
        m_file.seek(m_goodSize);
        return false;
    }
    m_goodSize += m_buffer.size();
    m_buffer.clear();
    // The records are now with the system but not yet on disk; Flush syncs them.
    m_unsynced = true;
    return true;
}

bool RecoveryLog::Flush(qint64 nowMs, QString *error) {
    // The time is taken before writing, so a failing flush is also held to the interval.
    m_lastFlush = nowMs;
    if (!Write(error))
        return false;
    // Nothing written since the last sync means no sync is needed.
    if (!m_unsynced)
        return true;
    if (!SyncToDisk(m_file)) {
        TellFileError(error, m_file, LastSystemError());
        return false;
    }
    m_unsynced = false;
    return true;
}

// After Drop the next Write finds the file closed and starts a new log with its header.
void RecoveryLog::Drop() {
    m_buffer.clear();
    m_unsynced = false;
    if (m_file.isOpen())
        m_file.close();
    QFile::remove(m_path);
    m_goodSize = 0;
}
