#pragma once
// Whether a report can be written where it lies: the file, the folder that
// must take SQLite's journal beside it, and the file system.
#include <QString>

#ifdef Q_OS_WIN
#include <string>
#endif

enum class WriteBlock {
    None,
    ReadOnlyFile,   // the file refuses writing
    ReadOnlyFolder, // the folder refuses new files (SQLite's journal)
    ReadOnlyMount,  // the file system is mounted read-only
};

WriteBlock ReportWriteBlock(const QString &path);

// Whether the report's folder takes new files (the export beside it), the
// report itself writable or not.
bool ReportFolderTakesFiles(const QString &path);

#ifdef Q_OS_WIN
// The absolute path that the wide file functions take at any length:
// "\\?\C:\..." or "\\?\UNC\server\share\...". Such a path is used as it is
// written, so it is made absolute and clean here.
std::wstring ExtendedLengthPath(const QString &path);
// The same prefix before a full path that the system gave (GetFullPathName),
// unless it already has one.
std::wstring ExtendedLengthForm(const std::wstring &fullPath);

// Owns a handle that CreateFileW returned (a HANDLE), closing it when it goes.
class SystemFile {
public:
    explicit SystemFile(void *handle) : m_handle(handle) {}
    ~SystemFile();
    SystemFile(const SystemFile &) = delete;
    SystemFile &operator=(const SystemFile &) = delete;
    explicit operator bool() const;
    void *get() const { return m_handle; }

private:
    void *m_handle;
};
#endif
