#pragma once
// The recovery log: the user's operations since the last save, appended to a
// small file in the user's cache folder (never beside the report, whose
// folder may be read-only). Each operation is handed to the system before the
// window shows it, so a killed viewer loses nothing it showed; the disk sync
// comes at most once a second, so a power loss costs at most the last second
// of work. The file is named after a hash of the report's canonical path and
// repeats that path in its header.
//
// Layout: "KILNRLOG", a 32-bit version, the path's byte length and its UTF-8
// bytes; then records of a 32-bit payload length, the payload and its CRC-32.
// A payload is the kind byte (its high bit set for a mark joined to the
// operation before it) and the 64-bit item id, then the 32-bit mark or the
// comment's UTF-8 text; an undo or a redo has id 0 and nothing after it.
// All numbers little-endian. Reading stops at the first record that is cut
// short or fails its check (a torn last write).
#include "marks/uPendingOperations.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// The report's path as the log knows it: canonical when the file exists.
QString RecoveryKeyOf(const QString &reportPath);
// The log file of a report inside cacheDir.
QString RecoveryLogPath(const QString &cacheDir, const QString &reportPath);

struct RecoveryLogContents {
    bool found = false;      // a log file with a valid header
    QString reportKey;       // the path its header names
    MarkOperations ops;      // every whole record, in order
    bool tornTail = false;   // bytes after the last whole record were dropped
};

RecoveryLogContents ReadRecoveryLog(const QString &logPath);

class RecoveryLog {
public:
    // Least time between two flushes, in milliseconds.
    static constexpr qint64 kFlushInterval = 1000;

    RecoveryLog(const QString &logPath, const QString &reportKey);

    // Adds op to the buffer; nothing reaches the file before Write or Flush.
    void Append(const MarkOperation &op);

    // Writes the buffer at the end of the file (created with its header when
    // missing) and hands it to the system without waiting for the disk: from
    // here a killed program loses none of it. On failure the file is cut back
    // to its last whole record, the buffer is kept for the next try, and
    // false is returned with the reason (ErrorReason's form: Russian, then
    // the system's English text on a line of its own).
    bool Write(QString *error = nullptr);

    // Something is buffered, or written and not yet synced to the disk.
    bool HasBuffered() const { return !m_buffer.isEmpty() || m_unsynced; }
    // Something is buffered and the last flush is at least kFlushInterval ago.
    bool FlushDue(qint64 nowMs) const;
    // How long until the next flush may run (0: now).
    qint64 MsUntilFlushAllowed(qint64 nowMs) const;

    // Writes the buffer as Write does and syncs the file to the disk.
    bool Flush(qint64 nowMs, QString *error = nullptr);

    // Removes the file and forgets the buffer: the work was saved or declined.
    void Drop();

    QString Path() const { return m_path; }

private:
    bool OpenFile(QString *error);
    QString m_path;
    QString m_key;
    QByteArray m_buffer;
    QFile m_file;
    qint64 m_goodSize = 0;
    bool m_unsynced = false;
    qint64 m_lastFlush;
};
