/*
 * On Windows, asks the shell through SHGetFileInfoW for a small icon or a type name, with COM
 * opened on the calling thread for the length of each call. With SHGFI_USEFILEATTRIBUTES the shell
 * answers from the name and the attributes given, so the file need not exist. The icon handle the
 * shell returns is wrapped, so it is destroyed once it has been copied into a pixmap. On other
 * systems every function returns an empty pixmap or string.
 */
#include "platform/ShellFileInfo.h"

#ifdef Q_OS_WIN
#include <QImage>

// windows.h first: the shell's header builds on it.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

namespace {

// The shell wants COM on the calling thread; type names are asked from workers too.
class ComScope {
public:
    // SUCCEEDED also covers S_FALSE (COM already open on this thread), which still needs its
    // CoUninitialize; a failure such as another apartment mode leaves COM as it was.
    ComScope() : m_ok(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (m_ok)
            CoUninitialize();
    }
    ComScope(const ComScope &) = delete;
    ComScope &operator=(const ComScope &) = delete;

private:
    bool m_ok;
};

class IconHandle {
public:
    explicit IconHandle(HICON icon) : m_icon(icon) {}
    ~IconHandle() {
        if (m_icon)
            DestroyIcon(m_icon);
    }
    IconHandle(const IconHandle &) = delete;
    IconHandle &operator=(const IconHandle &) = delete;
    QPixmap Pixmap() const { return m_icon ? QPixmap::fromImage(QImage::fromHICON(m_icon)) : QPixmap(); }

private:
    HICON m_icon;
};

QPixmap ShellIcon(const std::wstring &name, DWORD attributes, UINT extraFlags) {
    ComScope com;
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(name.c_str(), attributes, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON | extraFlags))
        return QPixmap();
    // The temporary handle destroys the icon once the pixmap has been made from it, and also when
    // the pixmap is empty.
    return IconHandle(info.hIcon).Pixmap();
}

} // namespace

QPixmap SystemFileIcon(const QString &extension) {
    return ShellIcon(extension.toStdWString(), FILE_ATTRIBUTE_NORMAL, SHGFI_USEFILEATTRIBUTES);
}

QPixmap SystemFolderIcon() {
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
    // A result above the buffer's size is the size that would be needed, so the path would be cut
    // short.
    if (n == 0 || n > MAX_PATH)
        return QPixmap();
    return ShellIcon(folder, 0, 0);
}

QPixmap SystemDriveIcon() { return ShellIcon(std::wstring(), FILE_ATTRIBUTE_NORMAL, SHGFI_USEFILEATTRIBUTES); }

QString SystemTypeName(const QString &extension) {
    ComScope com;
    SHFILEINFOW info{};
    const std::wstring name = extension.toStdWString();
    if (!SHGetFileInfoW(name.c_str(), FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_OFFLINE, &info, sizeof info,
                        SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES))
        return QString();
    // The shell's fixed-size field may hold more than the caller wants to show; the name is cut to
    // 80 characters.
    return QString::fromWCharArray(info.szTypeName).left(80);
}

#else

QPixmap SystemFileIcon(const QString &) { return QPixmap(); }
QPixmap SystemFolderIcon() { return QPixmap(); }
QPixmap SystemDriveIcon() { return QPixmap(); }
QString SystemTypeName(const QString &) { return QString(); }

#endif
