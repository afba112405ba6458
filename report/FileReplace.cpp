/*
 * Replaces files durably. SyncToDisk flushes a written sibling file, ReplaceFile renames it over
 * the target, and SyncFolder makes the new directory entry durable. On POSIX the rename is a
 * single std::filesystem::rename followed by a folder fsync. On Windows MoveFileExW is retried
 * while a sharing probe shows that another program holds either file open, and the reported error
 * then names the sharing violation so that callers can word it as "in use".
 */
#include "report/FileReplace.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include "platform/ReportAccess.h"

#include <io.h>
#include <memory>
#include <string>
#include <windows.h>
// windows.h names its own ReplaceFile as a macro for ReplaceFileW: this file's
// function would be defined under that name and not found by its callers.
#undef ReplaceFile
#else
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#endif

#ifndef Q_OS_WIN
namespace {

// encodeName gives the bytes the file system expects for the path, which std::filesystem then
// takes as a native path.
std::filesystem::path FsPath(const QString &path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

} // namespace
#endif

void SyncFolder(const QString &folder) {
#ifndef Q_OS_WIN
    // Opening the directory read-only and calling fsync on it commits its entries; a failed open
    // is ignored because the data itself is already written.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

bool SyncToDisk(QFileDevice &file) {
    // Qt's own buffer has to reach the system first; otherwise the sync would commit an incomplete
    // file.
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

#ifdef Q_OS_WIN

namespace {

struct LocalFreer {
    void operator()(wchar_t *p) const { LocalFree(p); }
};

// The system's own sentence for code, in the user's language.
QString SystemMessage(DWORD code) {
    wchar_t *raw = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and writes its address into raw, hence
    // the cast of &raw. The unique_ptr frees it with LocalFree on every path.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t *>(&raw), 0, nullptr);
    const std::unique_ptr<wchar_t, LocalFreer> text(raw);
    if (n == 0)
        return QStringLiteral("Windows error %1").arg(code);
    // System messages end with a line break, which trimmed removes.
    return QString::fromWCharArray(text.get(), static_cast<qsizetype>(n)).trimmed();
}

// Another program has path open: opening it without sharing anything is
// refused then.
bool HeldOpen(const std::wstring &path) {
    // The probe asks for delete access and shares nothing, so any open handle elsewhere refuses
    // it. Backup semantics let the probe open a folder as well.
    const SystemFile probe(
        CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return !probe && GetLastError() == ERROR_SHARING_VIOLATION;
}

// Only these three codes can come from a transient holder; any other failure ends the attempts at
// once.
bool MayPass(DWORD code) {
    return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

constexpr int kRetries = 20;
constexpr DWORD kRetryPauseMs = 100;

} // namespace

bool ReplaceFile(const QString &from, const QString &to, QString *error, bool *inUse) {
    const std::wstring source = ExtendedLengthPath(from);
    const std::wstring target = ExtendedLengthPath(to);
    DWORD code = ERROR_SUCCESS;
    bool held = false;
    // With 20 retries and 100 ms pauses, a file held throughout gets 21 attempts, about two
    // seconds in all.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            if (inUse)
                *inUse = false;
            return true;
        }
        code = GetLastError();
        // A refusal counts as held only when the probe confirms a sharing conflict on the target
        // or the source.
        held = MayPass(code) && (HeldOpen(target) || HeldOpen(source));
        // A refusal whose holder is gone already gets one more try.
        if (!MayPass(code) || attempt == kRetries || (!held && attempt > 0))
            break;
        Sleep(kRetryPauseMs);
    }
    if (inUse)
        *inUse = held;
    if (error)
        *error = SystemMessage(held ? ERROR_SHARING_VIOLATION : code);
    return false;
}

#else

bool ReplaceFile(const QString &from, const QString &to, QString *error, bool *inUse) {
    if (inUse)
        *inUse = false;
    std::error_code ec;
    std::filesystem::rename(FsPath(from), FsPath(to), ec);
    if (ec) {
        if (error)
            *error = QString::fromStdString(ec.message());
        return false;
    }
    // Without the folder sync, a crash could bring back the old directory entry even though the
    // new file's data is on disk.
    SyncFolder(QFileInfo(to).absolutePath());
    return true;
}

#endif
