#include "export/uExportFile.h"

#include "export/uExportPaths.h"
#include "report/ErrorReason.h"
#include "report/FileReplace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <stdexcept>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// Raises the failure of a file call just made, with the system's reason for
// it; the user is told about path, or about its folder.
[[noreturn]] void Fail(const QString &what, const QString &path, const QString &reason, bool aboutFolder = false) {
    const int code = LastSystemError(); // before any other call can change it
    const QString object = aboutFolder ? QFileInfo(path).absolutePath() : path;
    throw ESystemError(SystemErrorCause(code, QDir::toNativeSeparators(object)),
                       QStringLiteral("%1 %2: %3").arg(what, path, reason));
}

void CopyContent(const QString &from, QFile &to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Cannot read"), from, source.errorString());
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() && source.error() != QFileDevice::NoError)
            Fail(QStringLiteral("Cannot read"), from, source.errorString());
        if (to.write(block) != block.size())
            Fail(QStringLiteral("Cannot write"), to.fileName(), to.errorString());
    }
    if (!to.flush())
        Fail(QStringLiteral("Cannot write"), to.fileName(), to.errorString());
}

// The placeholder QTemporaryFile fills with letters and digits.
constexpr char kPlaceholder[] = ".XXXXXX";
constexpr qsizetype kRandomChars = 6;

bool IsAsciiAlnum(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

constexpr QStringView kJournalSuffix = u"-journal";

// Marks the open work file as in use. On Windows the open handle already
// keeps others from removing the file; elsewhere a lock tells them.
void HoldAsInUse(QFile &work) {
#ifdef Q_OS_UNIX
    // Waits out a cleaner's look at the new file, which is brief. Without a
    // lock (a file system that has none) the export still runs.
    (void)::flock(work.handle(), LOCK_EX);
#else
    Q_UNUSED(work);
#endif
}

// Whether a running export holds the work file at path: only a lock that is
// taken says so.
bool HeldByAnExport(const QString &path) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Shared: it needs no write access, and two cleaners do not see each other.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
#else
    // Removing it fails while the export holds it open.
    Q_UNUSED(path);
    return false;
#endif
}

} // namespace

bool IsStrayWorkFileName(const QString &name, const QString &exportName) {
    if (exportName.isEmpty() || !name.startsWith(exportName) || name.size() <= exportName.size() ||
        name.at(exportName.size()) != u'.')
        return false;
    QStringView rest = QStringView(name).mid(exportName.size() + 1);
    if (rest.endsWith(kJournalSuffix))
        rest.chop(kJournalSuffix.size());
    if (rest.size() != kRandomChars)
        return false;
    for (QChar c : rest)
        if (!IsAsciiAlnum(c))
            return false;
    return true;
}

QStringList RemoveStrayWorkFiles(const QString &target) {
    const QFileInfo info(target);
    const QString exportName = info.fileName();
    QStringList kept;
    const QDir folder = info.absoluteDir();
    // Names first, so that only candidates are looked at further. No name
    // filter: the export's name may hold wildcard characters.
    QDirIterator entries(folder.absolutePath(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QHash<QString, bool> held; // by work file name, journals sharing their file's answer
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        if (!IsStrayWorkFileName(name, exportName))
            continue;
        // Only plain files: a folder or a link of that name was not made by an export.
        const QFileInfo entry(folder.filePath(name));
        if (!entry.isFile() || entry.isSymLink())
            continue;
        const QString workName = name.endsWith(kJournalSuffix) ? name.chopped(kJournalSuffix.size()) : name;
        auto in = held.find(workName);
        if (in == held.end())
            in = held.insert(workName, HeldByAnExport(folder.filePath(workName)));
        if (*in)
            continue;
        if (!QFile::remove(entry.absoluteFilePath()))
            kept << name;
    }
    return kept;
}

QStringList RemoveStrayExportFiles(const QString &reportPath) noexcept {
    try {
        return reportPath.isEmpty() ? QStringList() : RemoveStrayWorkFiles(ExportPathFor(reportPath));
    } catch (...) {
        return {};
    }
}

ExportWorkFile::ExportWorkFile(const QString &target) : m_target(target) {
    auto work = std::make_unique<QTemporaryFile>(target + QLatin1String(kPlaceholder));
    work->setAutoRemove(false);
    if (!work->open())
        Fail(QStringLiteral("Cannot create"), work->fileTemplate(), work->errorString(), true);
    HoldAsInUse(*work);
    m_path = work->fileName();
    try {
        if (QFileInfo(target).isDir())
            throw ESystemError({ErrorKind::NotAFile, QDir::toNativeSeparators(target)},
                                QStringLiteral("Cannot replace %1: Is a directory").arg(target));
        if (QFile::exists(target)) {
            CopyContent(target, *work);
            work->setPermissions(QFile::permissions(target));
        } else {
            // A temporary file is private to its owner; the export is an ordinary file.
            work->setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                 QFile::ReadGroup | QFile::ReadOther);
        }
    } catch (...) {
        // Destroyed, not just closed: a temporary file's close() keeps its
        // handle, and Windows removes no file that is still open.
        work.reset();
        QFile::remove(m_path);
        throw;
    }
    m_hold = std::move(work);
}

ExportWorkFile::~ExportWorkFile() {
    // Closed first: Windows removes no file that is still open.
    m_hold.reset();
    if (m_committed)
        return;
    QFile::remove(m_path);
    QFile::remove(m_path + kJournalSuffix.toString());
}

void ExportWorkFile::Commit() {
#ifdef Q_OS_WIN
    // Windows renames no file held open without sharing its deletion.
    m_hold.reset();
#endif
    QString error;
    bool inUse = false;
    if (!ReplaceFile(m_path, m_target, &error, &inUse)) {
        const QString detail = QStringLiteral("Cannot replace %1: %2").arg(m_target, error);
        // The system's code is not at hand any more: only the holder is told.
        throw ESystemError(inUse ? ErrorCause{ErrorKind::ExportInUse, QDir::toNativeSeparators(m_target)} : ErrorCause{}, detail);
    }
    m_hold.reset();
    m_committed = true;
}
