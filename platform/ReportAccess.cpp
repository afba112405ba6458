/*
 * Tells whether a report can be written where it lies by checks run in order: the volume, the
 * file's attributes and an open for writing, then the folder's readiness to take a new file. On
 * Windows the folder is tried with a hidden self-deleting probe file, and every path goes through
 * the extended-length form so that long paths work; SystemFile closes each handle. Elsewhere
 * statvfs and access() give the same answers.
 */
#include "platform/ReportAccess.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>

#include <QDir>

#include <atomic>

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The folder's read-only attribute says nothing about new files (Explorer
// sets it on every folder it customizes, Documents among them), and its
// permissions are known only by trying: a hidden file that goes when closed.
bool FolderTakesFiles(const QString &folder, DWORD *refusal = nullptr) {
    // Process id plus a counter shared by all threads keep probe names distinct.
    static std::atomic<unsigned> probes{0};
    // An existing name is retried with the next one; any other error is the folder's refusal.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = QStringLiteral("/.kiln-probe-%1-%2").arg(GetCurrentProcessId()).arg(probes++);
        // CREATE_NEW never opens an existing file; with delete-on-close the probe goes when
        // SystemFile closes it at the end of the iteration.
        const SystemFile probe(CreateFileW(ExtendedLengthPath(folder + name).c_str(), GENERIC_WRITE | DELETE, 0,
                                           nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                               FILE_FLAG_DELETE_ON_CLOSE,
                                           nullptr));
        if (probe)
            return true;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            if (refusal)
                *refusal = error;
            return false;
        }
    }
    // Sixteen taken names give false with refusal untouched, which ReportWriteBlock reads as
    // ReadOnlyFolder.
    return false;
}

bool OnReadOnlyVolume(const std::wstring &file) {
    // Backup semantics lets a folder be opened as well as a file; a failed open counts as writable
    // here.
    const SystemFile h(CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    DWORD flags = 0;
    return h && GetVolumeInformationByHandleW(h.get(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
           (flags & FILE_READ_ONLY_VOLUME);
}

} // namespace

SystemFile::~SystemFile() {
    if (*this)
        CloseHandle(m_handle);
}

SystemFile::operator bool() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }

// Examples: "C:\a\b" becomes "\\?\C:\a\b", "\\srv\share\x" becomes "\\?\UNC\srv\share\x"; a path
// in neither form comes back unchanged.
std::wstring ExtendedLengthForm(const std::wstring &full) {
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\"))
        return full;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    return full;
}

std::wstring ExtendedLengthPath(const QString &path) {
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    if (native.starts_with(L"\\\\?\\") || native.starts_with(L"\\\\.\\"))
        return native;
    // GetFullPathName makes it absolute and clean at any length.
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(native.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // When the buffer is too small, the return is the size needed, terminator included, so one
    // retry at that size suffices; success returns the length without it.
    if (n >= full.size()) {
        full.resize(n);
        n = GetFullPathNameW(native.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (n == 0 || n >= full.size())
        return native;
    full.resize(n);
    return ExtendedLengthForm(full);
}

WriteBlock ReportWriteBlock(const QString &path) {
    const std::wstring file = ExtendedLengthPath(path);
    if (OnReadOnlyVolume(file))
        return WriteBlock::ReadOnlyMount;
    const DWORD attributes = GetFileAttributesW(file.c_str());
    // A missing or unreadable file also counts as ReadOnlyFile.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY))
        return WriteBlock::ReadOnlyFile;
    // What the file's permissions or a share for reading allow is known by
    // opening it for writing; nothing is written.
    if (const SystemFile writer(CreateFileW(file.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
        !writer) {
        const DWORD error = GetLastError();
        if (error == ERROR_WRITE_PROTECT)
            return WriteBlock::ReadOnlyMount;
        if (error == ERROR_ACCESS_DENIED)
            return WriteBlock::ReadOnlyFile;
    }
    DWORD refusal = ERROR_SUCCESS;
    if (!FolderTakesFiles(QFileInfo(path).absolutePath(), &refusal))
        return refusal == ERROR_WRITE_PROTECT ? WriteBlock::ReadOnlyMount : WriteBlock::ReadOnlyFolder;
    return WriteBlock::None;
}

bool ReportFolderTakesFiles(const QString &path) { return FolderTakesFiles(QFileInfo(path).absolutePath()); }
#else
#include <cerrno>
#include <sys/statvfs.h>
#include <unistd.h>

WriteBlock ReportWriteBlock(const QString &path) {
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct statvfs fs {};
    // A file system mounted read-only answers first, before any permission.
    if (::statvfs(file.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        return WriteBlock::ReadOnlyMount;
    // access() asks with the real ids, as the kernel will when SQLite writes;
    // for root it passes whatever the mode bits say, and so will the writes.
    if (::access(file.constData(), W_OK) != 0)
        return errno == EROFS ? WriteBlock::ReadOnlyMount : WriteBlock::ReadOnlyFile;
    // Creating the journal needs write and search permission on the folder.
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return errno == EROFS ? WriteBlock::ReadOnlyMount : WriteBlock::ReadOnlyFolder;
    return WriteBlock::None;
}

bool ReportFolderTakesFiles(const QString &path) {
    return ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK | X_OK) == 0;
}
#endif
