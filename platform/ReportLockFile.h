#pragma once
// The lock that tells every viewer, on this computer or another one that
// sees the same folder, that a report is open for writing: a small hidden
// file beside the report, ".NAME.kiln-lock", that names who holds it. The
// first viewer makes it and owns the writing; a later one opens the report
// for reading and tells who has it. A lock whose holder is gone is taken
// over: on the same computer when its process no longer runs, from another
// computer when its holder has not renewed its time for kStaleAfterMs.
#include <QDateTime>
#include <QString>
#include <memory>

struct LockHolder {
    QString user;
    QString host;
    qint64 pid = 0;
    QDateTime since; // UTC
    bool known = false; // the file named a holder
};

class ReportLockFile {
public:
    // The holder renews the file's time this often; a lock from another
    // computer that has not been renewed for kStaleAfterMs is stale.
    static constexpr int kRenewMs = 60 * 1000;
    static constexpr qint64 kStaleAfterMs = 10 * 60 * 1000;

    enum class Outcome {
        Taken,         // ours now
        HeldElsewhere, // another viewer holds it: see holder
        CannotCreate,  // the folder takes no lock file: see error
    };
    struct Attempt {
        Outcome outcome = Outcome::CannotCreate;
        std::unique_ptr<ReportLockFile> lock;
        LockHolder holder; // HeldElsewhere: who
        bool tookOver = false; // a stale lock was removed first
        QString error;         // CannotCreate: the system's words
    };
    static Attempt Take(const QString &reportPath);
    static QString PathFor(const QString &reportPath);
    // Who holds the report's lock, as its file says (known false: no file
    // or no holder in it).
    static LockHolder HolderOf(const QString &reportPath);

    // Renews the file's time; makes the file again when it went. False when
    // another viewer has it now or it cannot be written.
    bool Renew();
    const QString &Path() const { return m_path; }

    ~ReportLockFile(); // removes the file while it is still this one's
    ReportLockFile(const ReportLockFile &) = delete;
    ReportLockFile &operator=(const ReportLockFile &) = delete;

private:
    ReportLockFile(QString path, QByteArray content);
    QString m_path;
    QByteArray m_content;
};
