#include "platform/ProgramFile.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
// windows.h first: the shell's header builds on it.
#include <windows.h>

#include <shellapi.h>

#include <vector>

QStringList ProgramArguments(int, char **) {
    QStringList args;
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return args;
    for (int i = 0; i < count; ++i)
        args << QString::fromWCharArray(wide[i]);
    // The array from CommandLineToArgvW is released with LocalFree once copied.
    LocalFree(wide);
    return args;
}

QString RunningProgramPath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return QString();
        // A truncated path fills the whole buffer, so n equal to its size means ask again with
        // twice the room: 260, then 520, and so on.
        if (n < buffer.size())
            return QString::fromWCharArray(buffer.data(), n);
        buffer.resize(buffer.size() * 2); // a long path: ask again
    }
}

QString FileProductVersion(const QString &path) {
    const std::wstring file = path.toStdWString();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    // Size 0: the file has no version resource or cannot be read.
    if (size == 0)
        return QString();
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data()))
        return QString();
    wchar_t *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\StringFileInfo\\041904E3\\ProductVersion",
                        reinterpret_cast<void **>(&value), &length) || !value || length == 0)
        return QString();
    // The length may count a terminator; wcsnlen stops at it.
    return QString::fromWCharArray(value, static_cast<qsizetype>(wcsnlen(value, length)));
}

void WriteConsoleText(std::FILE *stream, const QString &text) {
    // A window program has no console of its own; output redirected to a
    // file or pipe still has its handle.
    const DWORD which = stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        // Without an inherited handle, attach to the parent's console, if it has one, and look
        // again.
        if (AttachConsole(ATTACH_PARENT_PROCESS))
            handle = GetStdHandle(which);
    }
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console, which takes UTF-16; a redirected file or pipe
    // gets UTF-8 bytes.
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = text.toStdWString();
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    DWORD written = 0;
    WriteFile(handle, utf8.constData(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

void ChooseTextRendering() {
    // Only set when unset or empty, so the user's choice stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=directwrite");
}

#else
#include <QFileInfo>

void ChooseTextRendering() {}

QStringList ProgramArguments(int argc, char **argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

QString RunningProgramPath() {
    // The /proc link gives the executable's path; empty where there is no such link.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString FileProductVersion(const QString &) { return QString(); }

void WriteConsoleText(std::FILE *stream, const QString &text) {
    // Text is converted to the local 8-bit encoding.
    std::fputs(text.toLocal8Bit().constData(), stream);
}

#endif
