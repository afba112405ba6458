#include "platform/ReportLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

QString ReportLock::DefaultFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return QDir(folder).filePath(QStringLiteral("kiln-locks"));
}

QString ReportLock::LockPath(const QString &lockDir, const QString &reportKey) {
    const QByteArray hash = QCryptographicHash::hash(reportKey.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(lockDir).filePath(QString::fromLatin1(hash) + QStringLiteral(".lock"));
}

std::unique_ptr<ReportLock> ReportLock::TryTake(const QString &lockDir, const QString &reportKey,
                                                bool *heldElsewhere) {
    if (heldElsewhere)
        *heldElsewhere = false;
    if (!QDir().mkpath(lockDir))
        return nullptr;
    const QString path = LockPath(lockDir, reportKey);
#ifdef Q_OS_WIN
    // A file opened without sharing: the system closes it when the process ends.
    int fd = -1;
    const errno_t rc = _wsopen_s(&fd, reinterpret_cast<const wchar_t *>(path.utf16()), _O_RDWR | _O_CREAT,
                                 _SH_DENYRW, _S_IREAD | _S_IWRITE);
    if (rc != 0) {
        if (heldElsewhere)
            *heldElsewhere = rc == EACCES;
        return nullptr;
    }
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    // Each open file has a lock of its own, so a second window of this very
    // process is told as well; no wait: that report opens for reading at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (heldElsewhere)
            *heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return nullptr;
    }
#endif
    return std::unique_ptr<ReportLock>(new ReportLock(fd));
}

ReportLock::~ReportLock() {
#ifdef Q_OS_WIN
    _close(m_fd);
#else
    ::close(m_fd); // releases the lock
#endif
}
