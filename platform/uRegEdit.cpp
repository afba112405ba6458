#include "platform/uRegEdit.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The settings key: the registry of the current user on Windows, an INI file
// under the user's config folder elsewhere.
QSettings OpenSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veskworks"),
                     QStringLiteral("KilnViewer"));
}

int ReadInt(const QSettings &s, const QString &key)
{
    bool ok = false;
    const int v = s.value(key).toInt(&ok);
    return ok ? v : LayoutRecord::UnreadableValue;
}

bool ReadFlag(const QSettings &s, const QString &key)
{
    const QVariant v = s.value(key);
    bool ok = false;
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

QString DesktopExecLine(const QString &programPath)
{
    // Quoted argument: ", `, $ and \ take a backslash inside the quotes.
    QString arg = QStringLiteral("\"");
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            arg += QLatin1Char('\\');
        arg += c;
    }
    arg += QLatin1Char('"');
    arg.replace(QStringLiteral("%"), QStringLiteral("%%")); // field codes
    // Then the escapes of a string value.
    QString value;
    for (const QChar c : arg) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        default: value += c;
        }
    }
    return value + QStringLiteral(" %f");
}

#if defined(Q_OS_WIN)

bool RegisterFileType(const QString &programPath)
{
    const QString program = QDir::toNativeSeparators(programPath);
    QSettings classes(QStringLiteral("HKEY_CLASSES_ROOT"), QSettings::NativeFormat);
    classes.setValue(QStringLiteral(".veskrep/Default"), QStringLiteral("veskrepfile"));
    classes.setValue(QStringLiteral("veskrepfile/DefaultIcon/Default"), program + QStringLiteral(",0"));
    // Quoted, so that a path with blanks cannot start another program.
    classes.setValue(QStringLiteral("veskrepfile/shell/open/command/Default"),
                     QStringLiteral("\"") + program + QStringLiteral("\" \"%1\""));
    classes.sync();
    return classes.status() == QSettings::NoError;
}

#else

namespace {

bool WriteWhole(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(content);
    return f.commit();
}

// In the background: start-up never waits for the database tools.
void RunToolIfPresent(const QString &tool, const QStringList &args)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (!exe.isEmpty())
        QProcess::startDetached(exe, args);
}

} // namespace

bool RegisterFileType(const QString &programPath)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return false;
    const QString mimeDir = dataHome + QStringLiteral("/mime");
    const QString appsDir = dataHome + QStringLiteral("/applications");

    const QByteArray mime =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/x-veskrep\">\n"
        "    <comment>Kiln Viewer report</comment>\n"
        "    <comment xml:lang=\"ru\">Отчет Kiln Viewer</comment>\n"
        "    <glob pattern=\"*.veskrep\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    const QString desktop = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=Kiln Viewer\n"
                                           "Exec=%1\n"
                                           "MimeType=application/x-veskrep;\n"
                                           "Terminal=false\n"
                                           "NoDisplay=true\n")
                                .arg(DesktopExecLine(QDir::fromNativeSeparators(programPath)));

    const bool ok = WriteWhole(mimeDir + QStringLiteral("/packages/kiln-viewer-veskrep.xml"), mime)
                    && WriteWhole(appsDir + QStringLiteral("/kiln-viewer.desktop"), desktop.toUtf8());
    if (ok) {
        RunToolIfPresent(QStringLiteral("update-mime-database"), {mimeDir});
        RunToolIfPresent(QStringLiteral("update-desktop-database"), {appsDir});
    }
    return ok;
}

#endif

void TrimWorkingSet()
{
#if defined(Q_OS_WIN)
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
#elif defined(__GLIBC__)
    malloc_trim(0);
#endif
}
