#pragma once
// A lock among the user's own running viewers (other processes) on this
// computer, by key: the window places. It lives in the user's runtime folder;
// the file is named after a hash of the key (on Windows, of the file's volume
// and number when the key names an existing file). The system holds the lock
// for the open file, so a viewer that is killed leaves nothing held. Whether
// a report is open for writing is told by the lock beside it instead
// (ReportLockFile), which other sessions and computers see. The busy
// window's named mutexes stay per process.
#include <QString>
#include <memory>

class ReportLock {
public:
    // Takes the lock for reportKey inside lockDir; an empty pointer when
    // another process holds it (*heldElsewhere true) or when the lock file
    // cannot be made at all (false: the caller goes on without a lock).
    static std::unique_ptr<ReportLock> TryTake(const QString &lockDir, const QString &reportKey,
                                               bool *heldElsewhere = nullptr);

    // The folder the viewer's locks live in.
    static QString DefaultFolder();
    static QString LockPath(const QString &lockDir, const QString &reportKey);

    ~ReportLock();
    ReportLock(const ReportLock &) = delete;
    ReportLock &operator=(const ReportLock &) = delete;

private:
    explicit ReportLock(int fd) : m_fd(fd) {}
    int m_fd;
};
