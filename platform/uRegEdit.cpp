/*
 * Keeps the viewer's settings in QSettings and registers the report file type with the desktop.
 * Each call builds its own QSettings, so nothing is shared between calls. Reads accept bad stored
 * data: an unreadable layout number becomes LayoutRecord::UnreadableValue, and an unreadable
 * column list comes back empty. On Windows registration writes three default values, first under
 * HKEY_CLASSES_ROOT and then under the user's own classes; elsewhere it writes a MIME package and
 * a desktop entry under the user's data folder, or removes the ones it recognises as its own when
 * the installed package already provides the type. DesktopExecLine and ProgramOfOwnEntry are
 * inverses, which is how an entry this code wrote is recognised.
 */
#include "platform/uRegEdit.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#if defined(Q_OS_WIN)
#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <array>
#include <string>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The settings key: the registry of the current user on Windows, an INI file
// under the user's config folder elsewhere.
QSettings OpenSettings()
{
    // The organisation and application names select the key or INI file. The object is returned by
    // value, and QSettings writes pending changes when it is destroyed.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veskworks"),
                     QStringLiteral("KilnViewer"));
}

int ReadInt(const QSettings &s, const QString &key)
{
    bool ok = false;
    // A missing key gives an invalid QVariant, whose toInt() fails too, so an absent "form_top"
    // also reads as UnreadableValue.
    const int v = s.value(key).toInt(&ok);
    return ok ? v : LayoutRecord::UnreadableValue;
}

bool ReadFlag(const QSettings &s, const QString &key)
{
    const QVariant v = s.value(key);
    bool ok = false;
    // WriteLayout stores 1 or 0, but any non-zero number counts: "2" gives true. A non-number is
    // true only when it is "true" in any letter case, so "yes" or a missing key gives false.
    const int n = v.toInt(&ok);
    if (ok)
        return n != 0;
    return v.toString().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

void WriteBaseName(const QString &path)
{
    QSettings s = OpenSettings();
    s.setValue(QStringLiteral("baseName"), path);
}

QString ReadBaseName()
{
    const QSettings s = OpenSettings();
    return s.value(QStringLiteral("baseName")).toString();
}

void WriteLayout(int width, int height, int top, int left, int infoPanelHeight, int splitterLeft, bool maximized)
{
    QSettings s = OpenSettings();
    s.setValue(QStringLiteral("form_size_x"), width);
    s.setValue(QStringLiteral("form_size_y"), height);
    s.setValue(QStringLiteral("form_top"), top);
    s.setValue(QStringLiteral("form_left"), left);
    s.setValue(QStringLiteral("splitter1_top"), infoPanelHeight);
    s.setValue(QStringLiteral("splitter2_left"), splitterLeft);
    s.setValue(QStringLiteral("fullScreen"), maximized ? 1 : 0);
}

std::optional<LayoutRecord> ReadLayout()
{
    const QSettings s = OpenSettings();
    // Only this key decides whether a layout exists; the other keys may still be missing and then
    // read as UnreadableValue.
    if (!s.contains(QStringLiteral("form_size_x")))
        return std::nullopt;
    LayoutRecord r;
    r.Width = ReadInt(s, QStringLiteral("form_size_x"));
    r.Height = ReadInt(s, QStringLiteral("form_size_y"));
    r.Top = ReadInt(s, QStringLiteral("form_top"));
    r.Left = ReadInt(s, QStringLiteral("form_left"));
    r.InfoPanelHeight = ReadInt(s, QStringLiteral("splitter1_top"));
    r.SplitterLeft = ReadInt(s, QStringLiteral("splitter2_left"));
    r.Maximized = ReadFlag(s, QStringLiteral("fullScreen"));
    return r;
}

void WriteColumnWidths(const QList<int> &widths)
{
    QStringList parts;
    for (int w : widths)
        parts << QString::number(w);
    QSettings s = OpenSettings();
    // Stored as one comma-joined string: {120, 80} becomes "120,80", and an empty list stores "".
    s.setValue(QStringLiteral("files_columns"), parts.join(QLatin1Char(',')));
}

QList<int> ReadColumnWidths()
{
    const QSettings s = OpenSettings();
    QList<int> widths;
    // Splitting an empty or missing value yields one empty part, which fails toInt(), so nothing
    // stored gives an empty list. One bad or negative part discards the whole list: "120,x" or
    // "120,-5" gives {}.
    for (const QString &part : s.value(QStringLiteral("files_columns")).toString().split(QLatin1Char(','))) {
        bool ok = false;
        const int w = part.trimmed().toInt(&ok);
        if (!ok || w < 0)
            return {};
        widths << w;
    }
    return widths;
}

QString DesktopExecLine(const QString &programPath)
{
    // Quoted argument: ", `, $ and \ take a backslash inside the quotes.
    QString arg = QStringLiteral("\"");
    // First the path is quoted for the Exec key. /opt/a"b becomes "/opt/a\"b".
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            arg += QLatin1Char('\\');
        arg += c;
    }
    arg += QLatin1Char('"');
    // Doubled so that no % in the path is read as a field code: "50%" becomes "50%%".
    arg.replace(QStringLiteral("%"), QStringLiteral("%%")); // field codes
    // Then the escapes of a string value.
    QString value;
    // The second pass applies the escapes of a desktop-entry string value, so each backslash
    // doubles again. a\b becomes "a\\b" after quoting and "a\\\\b" here.
    for (const QChar c : arg) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        default: value += c;
        }
    }
    // The %f field code stays outside the quotes, where the desktop passes the opened file.
    return value + QStringLiteral(" %f");
}

#if defined(Q_OS_WIN)

namespace {

// Owns one HKEY and closes it on destruction. Out() hands the slot to an open or create call to
// fill in.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() {
        if (m_key)
            RegCloseKey(m_key);
    }
    RegistryKey(const RegistryKey &) = delete;
    RegistryKey &operator=(const RegistryKey &) = delete;
    HKEY *Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

struct ClassValue {
    const wchar_t *key; // below a classes root; its default value
    QString value;
};

// The extension names the class, the icon is the program's first icon (",0"), and the open command
// passes the file as %1.
std::array<ClassValue, 3> AssociationOf(const QString &programPath) {
    const QString program = QDir::toNativeSeparators(programPath);
    return {{
        {L".veskrep", QStringLiteral("veskrepfile")},
        {L"veskrepfile\\DefaultIcon", program + QStringLiteral(",0")},
        // Quoted, so that a path with blanks cannot start another program.
        {L"veskrepfile\\shell\\open\\command", QStringLiteral("\"") + program + QStringLiteral("\" \"%1\"")},
    }};
}

// The key's default value when it is a string.
std::optional<QString> ReadDefault(HKEY root, const wchar_t *key) {
    RegistryKey k;
    if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE, k.Out()) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD bytes = 0;
    // The first query has no buffer and only learns the size in bytes. Any type but REG_SZ gives
    // nothing, so it compares unequal and is written again.
    if (RegQueryValueExW(k.Get(), L"", nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    // One extra character keeps the text terminated even when the stored value lacks a terminator.
    // The buffer size is then given again in bytes for the second query.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(k.Get(), L"", nullptr, &type, reinterpret_cast<BYTE *>(text.data()), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // Cut to the bytes that were actually returned, then trailing terminators are stripped so the
    // text compares equal to the wanted value.
    text.resize(bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return QString::fromStdWString(text);
}

bool WriteDefault(HKEY root, const wchar_t *key, const QString &value) {
    RegistryKey k;
    if (RegCreateKeyExW(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, k.Out(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    const std::wstring text = value.toStdWString();
    // The size in bytes includes the terminating null character.
    return RegSetValueExW(k.Get(), L"", 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool WriteAll(HKEY root, const std::array<ClassValue, 3> &values) {
    // all_of stops at the first failed write, so the keys after it are not written.
    return std::all_of(values.begin(), values.end(),
                       [root](const ClassValue &v) { return WriteDefault(root, v.key, v.value); });
}

} // namespace

bool RegisterFileType(const QString &programPath)
{
    const std::array<ClassValue, 3> values = AssociationOf(programPath);
    // Explorer opens reports with this program already (the installer or an
    // earlier start wrote it): nothing is written, and no copy for the user
    // is made that would outlive an uninstall.
    if (std::all_of(values.begin(), values.end(),
                    [](const ClassValue &v) { return ReadDefault(HKEY_CLASSES_ROOT, v.key) == v.value; }))
        return true;
    // When this fails, all three values are written again under the user's own classes.
    bool written = WriteAll(HKEY_CLASSES_ROOT, values);
    if (!written) {
        // New keys under HKEY_CLASSES_ROOT go to the machine's classes, which
        // need administrator rights; the user's own classes need none, and
        // Explorer reads them first for this user.
        RegistryKey userClasses;
        // The && means WriteAll runs only after the user's classes key was opened or created.
        written = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, userClasses.Out(),
                                  nullptr) == ERROR_SUCCESS &&
                  WriteAll(userClasses.Get(), values);
    }
    // The shell is told that associations changed, but only when something was written.
    if (written)
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return written;
}

// The parameter is ignored; on Windows the program always registers itself.
bool SystemProvidesFileType(const QString &)
{
    return false;
}

#else

namespace {

bool WriteWhole(const QString &path, const QByteArray &content)
{
    // mkpath creates the missing parent folders and also succeeds when they exist already.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), which also
    // fails after a failed write, so the old file is kept on error.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(content);
    return f.commit();
}

// In the background: start-up never waits for the database tools.
void RunToolIfPresent(const QString &tool, const QStringList &args)
{
    // findExecutable searches PATH. A tool that is not found is skipped, and the result of the
    // start is not checked.
    const QString exe = QStandardPaths::findExecutable(tool);
    if (!exe.isEmpty())
        QProcess::startDetached(exe, args);
}

// RemoveOwnUserEntries compares the per-user package with this text byte for byte, so any edit to
// the file keeps it.
const char MimePackage[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"application/x-veskrep\">\n"
    "    <comment>Kiln Viewer report</comment>\n"
    "    <comment xml:lang=\"ru\">Отчет Kiln Viewer</comment>\n"
    "    <glob pattern=\"*.veskrep\"/>\n"
    "  </mime-type>\n"
    "</mime-info>\n";

// %1 is the Exec= value.
const char DesktopEntryForm[] = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Kiln Viewer\n"
                                "Exec=%1\n"
                                "MimeType=application/x-veskrep;\n"
                                "Terminal=false\n"
                                "NoDisplay=true\n";

QString UserDesktopEntry(const QString &dataHome)
{
    return dataHome + QStringLiteral("/applications/kiln-viewer.desktop");
}

QString UserMimePackage(const QString &dataHome)
{
    return dataHome + QStringLiteral("/mime/packages/kiln-viewer-veskrep.xml");
}

QByteArray ReadSmallFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 64 KiB. A missing or unreadable file gives an empty array, which matches none
    // of the own files.
    return f.read(64 * 1024);
}

// The system data folders, without the user's own.
QStringList SystemDataDirs()
{
    // Both sides go through cleanPath, so a trailing slash alone does not keep the user's folder
    // in the list.
    const QString home = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QStringList dirs;
    for (const QString &d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (QDir::cleanPath(d) != home)
            dirs << d;
    return dirs;
}

// The first system folder's copy of a file, as the XDG lookup order finds it.
QString FindSystemFile(const QString &relative)
{
    // Folders are searched in standardLocations order, and the first match wins.
    for (const QString &d : SystemDataDirs()) {
        const QString path = d + QLatin1Char('/') + relative;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString EntryValue(const QByteArray &entry, const QByteArray &key)
{
    // The first line that starts with the key and "=" wins, and its value is trimmed:
    // "TryExec=kiln-viewer" gives "kiln-viewer".
    for (const QByteArray &line : entry.split('\n'))
        if (line.startsWith(key + '='))
            return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
    return {};
}

QString CanonicalProgram(const QString &program)
{
    if (program.isEmpty())
        return {};
    // A bare name is looked up on PATH. canonicalFilePath resolves links and is empty when the
    // file does not exist, so a gone program never matches.
    const QString path = QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

// The program named by a desktop entry this file wrote, or nothing when the
// file is not exactly such an entry (the user's own edits are left alone).
std::optional<QString> ProgramOfOwnEntry(const QByteArray &entry)
{
    const QString text = QString::fromUtf8(entry);
    // head is the form before %1 and tail is the form after it. The size check rejects a text too
    // short to hold both, where the two would overlap.
    const QString head = QString::fromLatin1(DesktopEntryForm).section(QStringLiteral("%1"), 0, 0);
    const QString tail = QString::fromLatin1(DesktopEntryForm).section(QStringLiteral("%1"), 1);
    if (!text.startsWith(head) || !text.endsWith(tail) || text.size() < head.size() + tail.size())
        return std::nullopt;
    const QString exec = text.mid(head.size(), text.size() - head.size() - tail.size());
    // A line break here would mean extra lines, so this is not the one-line entry this code
    // writes.
    if (exec.contains(QLatin1Char('\n')))
        return std::nullopt;
    // Undo DesktopExecLine: the string escapes, then the quoting.
    static const QString suffix = QStringLiteral("\" %f");
    // These are the opening quote and the closing quote plus " %f" that DesktopExecLine adds.
    if (!exec.startsWith(QLatin1Char('"')) || !exec.endsWith(suffix))
        return std::nullopt;
    QString quoted;
    const QString inner = exec.mid(1, exec.size() - 1 - suffix.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        QChar c = inner.at(i);
        // Undoes the string escapes: \n, \t and \r become control characters, and any other
        // escaped character, such as a doubled backslash, is kept as itself. A lone backslash at
        // the end is kept.
        if (c == QLatin1Char('\\') && i + 1 < inner.size()) {
            c = inner.at(++i);
            if (c == QLatin1Char('n'))
                c = QLatin1Char('\n');
            else if (c == QLatin1Char('t'))
                c = QLatin1Char('\t');
            else if (c == QLatin1Char('r'))
                c = QLatin1Char('\r');
        }
        quoted += c;
    }
    QString program;
    // Then the quoting is undone by dropping each backslash before the character it escapes.
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        if (quoted.at(i) == QLatin1Char('\\') && i + 1 < quoted.size())
            ++i;
        program += quoted.at(i);
    }
    // Example: the value a\\\\b becomes a\\b after the first pass and a\b after the second.
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// Takes away the per-user pair when it is ours and names this program or a
// program that no longer exists.
void RemoveOwnUserEntries(const QString &dataHome, const QString &canonicalProgram)
{
    const QString desktop = UserDesktopEntry(dataHome);
    const std::optional<QString> named = ProgramOfOwnEntry(ReadSmallFile(desktop));
    if (!named)
        return;
    // The pair is removed only when its program is this one or no longer exists. An entry naming
    // another program that still exists is left alone.
    const QFileInfo target(*named);
    if (target.exists() && target.canonicalFilePath() != canonicalProgram)
        return;
    // The MIME package is removed only when it is unchanged. remove() is called before the ||, so
    // it runs even when the desktop entry was already removed.
    bool removed = QFile::remove(desktop);
    if (ReadSmallFile(UserMimePackage(dataHome)) == QByteArray(MimePackage))
        removed = QFile::remove(UserMimePackage(dataHome)) || removed;
    // The databases are refreshed only when a file was actually removed.
    if (removed) {
        RunToolIfPresent(QStringLiteral("update-mime-database"), {dataHome + QStringLiteral("/mime")});
        RunToolIfPresent(QStringLiteral("update-desktop-database"), {dataHome + QStringLiteral("/applications")});
    }
}

} // namespace

bool SystemProvidesFileType(const QString &programPath)
{
    // The two installed files are looked up separately, so they may lie in different system
    // folders.
    const QString entry = FindSystemFile(QLatin1String(InstalledDesktopEntry));
    if (entry.isEmpty() || FindSystemFile(QLatin1String(InstalledMimePackage)).isEmpty())
        return false;
    // Both paths are made canonical before comparing. A missing TryExec gives an empty program, so
    // the result is false.
    const QString program = CanonicalProgram(EntryValue(ReadSmallFile(entry), "TryExec"));
    return !program.isEmpty() && program == QFileInfo(programPath).canonicalFilePath();
}

bool RegisterFileType(const QString &programPath)
{
    // Without a writable data folder there is nowhere to write, so registration fails.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return false;
    // Here registration only cleans up, and it reports success whether or not anything was
    // removed.
    if (SystemProvidesFileType(programPath)) {
        RemoveOwnUserEntries(dataHome, QFileInfo(programPath).canonicalFilePath());
        return true;
    }
    const QString desktop =
        QString::fromLatin1(DesktopEntryForm).arg(DesktopExecLine(QDir::fromNativeSeparators(programPath)));
    // The MIME package is written first. When it fails, the desktop entry is not written; when the
    // desktop entry fails, the package stays in place.
    const bool ok = WriteWhole(UserMimePackage(dataHome), MimePackage)
                    && WriteWhole(UserDesktopEntry(dataHome), desktop.toUtf8());
    if (ok) {
        RunToolIfPresent(QStringLiteral("update-mime-database"), {dataHome + QStringLiteral("/mime")});
        RunToolIfPresent(QStringLiteral("update-desktop-database"), {dataHome + QStringLiteral("/applications")});
    }
    return ok;
}

#endif

void TrimWorkingSet()
{
#if defined(Q_OS_WIN)
    // Passing -1 for both sizes asks Windows to take as many pages as it can out of the process's
    // working set.
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
#elif defined(__GLIBC__)
    // With 0 as the argument, glibc keeps no extra free memory at the top of the heap.
    malloc_trim(0);
#endif
}
