#include "platform/ReportAccess.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
WriteBlock ReportWriteBlock(const QString &path) {
    const QFileInfo info(path);
    if (!info.isWritable())
        return WriteBlock::ReadOnlyFile;
    if (!QFileInfo(info.absolutePath()).isWritable())
        return WriteBlock::ReadOnlyFolder;
    return WriteBlock::None;
}

bool ReportFolderTakesFiles(const QString &path) { return QFileInfo(QFileInfo(path).absolutePath()).isWritable(); }
#else
#include <cerrno>
#include <sys/statvfs.h>
#include <unistd.h>

WriteBlock ReportWriteBlock(const QString &path) {
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct statvfs fs {};
    if (::statvfs(file.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        return WriteBlock::ReadOnlyMount;
    // access() asks with the real ids, as the kernel will when SQLite writes;
    // for root it passes whatever the mode bits say, and so will the writes.
    if (::access(file.constData(), W_OK) != 0)
        return errno == EROFS ? WriteBlock::ReadOnlyMount : WriteBlock::ReadOnlyFile;
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return errno == EROFS ? WriteBlock::ReadOnlyMount : WriteBlock::ReadOnlyFolder;
    return WriteBlock::None;
}

bool ReportFolderTakesFiles(const QString &path) {
    return ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK | X_OK) == 0;
}
#endif
