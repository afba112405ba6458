#include "platform/ReportLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include "platform/ReportAccess.h"

#include <QFileInfo>

#include <algorithm>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <iterator>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
namespace {

// A report answers to many paths on Windows: letter case, short names, a
// mapped drive and its share, the \\?\ form. The file's volume and number
// are one; a key that names no file (a window place) stays as it is.
QString FileIdentity(const QString &key) {
    if (!QFileInfo(key).isAbsolute())
        return key;
    const SystemFile file(CreateFileW(ExtendedLengthPath(key).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file)
        return key;
    // 128-bit numbers where the file system has them (ReFS), else the 64-bit ones.
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(file.get(), FileIdInfo, &id, sizeof id) &&
        std::any_of(std::begin(id.FileId.Identifier), std::end(id.FileId.Identifier), [](BYTE b) { return b != 0; }))
        return QStringLiteral("file:%1:%2")
            .arg(id.VolumeSerialNumber, 16, 16, QLatin1Char('0'))
            .arg(QString::fromLatin1(
                QByteArray(reinterpret_cast<const char *>(id.FileId.Identifier), sizeof id.FileId.Identifier).toHex()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file.get(), &info) && (info.nFileIndexHigh | info.nFileIndexLow))
        return QStringLiteral("file:%1:%2%3")
            .arg(info.dwVolumeSerialNumber, 16, 16, QLatin1Char('0'))
            .arg(info.nFileIndexHigh, 8, 16, QLatin1Char('0'))
            .arg(info.nFileIndexLow, 8, 16, QLatin1Char('0'));
    return key;
}

} // namespace
#endif

QString ReportLock::DefaultFolder() {
#ifdef Q_OS_WIN
    // The runtime folder is the user's home there: the lock files go with the
    // program's other local data instead.
    const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!local.isEmpty())
        return QDir(local).filePath(QStringLiteral("Veskworks/KilnViewer/locks"));
#endif
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return QDir(folder).filePath(QStringLiteral("kiln-locks"));
}

QString ReportLock::LockPath(const QString &lockDir, const QString &reportKey) {
#ifdef Q_OS_WIN
    const QByteArray hash =
        QCryptographicHash::hash(FileIdentity(reportKey).toUtf8(), QCryptographicHash::Sha1).toHex();
#else
    const QByteArray hash = QCryptographicHash::hash(reportKey.toUtf8(), QCryptographicHash::Sha1).toHex();
#endif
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
    // A file opened without sharing: the system closes it when the process
    // ends. Not inherited, or a program the viewer starts would hold it on.
    int fd = -1;
    const errno_t rc = _wsopen_s(&fd, reinterpret_cast<const wchar_t *>(path.utf16()),
                                 _O_RDWR | _O_CREAT | _O_NOINHERIT, _SH_DENYRW, _S_IREAD | _S_IWRITE);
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
