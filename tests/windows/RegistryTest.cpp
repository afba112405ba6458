// Settings and the report association as Windows stores them: read back
// through the product, through Qt's native settings and through reg.exe.
#include "WindowsSupport.h"

#include "platform/uRegEdit.h"

#include <QSettings>

#include <gtest/gtest.h>
#include <memory>

#include <windows.h>

#include <sddl.h>
#include <shellapi.h>

namespace {

// Both the QSettings native path and the reg.exe argument take this full root name, and each
// SettingsInRegistry test gets a fresh RegistryKeyGuard over it.
const QString kSettingsKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Veskworks\\KilnViewer");

// A value's text as `reg export` writes it between quotes.
QString RegQuoted(QString text) {
    // Backslashes are doubled before quotes are escaped. The other order would double the
    // backslash just added before each quote. For example, C:\a"b becomes "C:\\a\"b".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Returns true for an empty string. Any UTF-16 unit above 0x7F makes it false, including each half
// of a surrogate pair. Callers use it to decide whether reg query output, written in the console's
// code page, can be compared text for text.
bool IsAscii(const QString &text) {
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return false;
    return true;
}

// One line of `reg query KEY /v NAME` (or /ve): "NAME    TYPE    DATA".
QString QueryLine(const QString &key, const QString &name = {}) {
    // An empty name selects /ve, the key's unnamed default value, so QueryLine(key) with one
    // argument queries that.
    QStringList args{QStringLiteral("query"), key};
    args << (name.isEmpty() ? QStringList{QStringLiteral("/ve")} : QStringList{QStringLiteral("/v"), name});
    const RegAnswer answer = RunReg(args);
    // Splitting on '\n' alone is enough because trimmed() drops the trailing '\r'. The first line
    // containing "REG_" is taken. simplified() collapses the column padding, and also blanks
    // inside the data, so "baseName    REG_SZ    x" becomes "baseName REG_SZ x".
    for (const QString &line : answer.output.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.contains(QLatin1String("REG_")))
            return trimmed.simplified();
    }
    // Empty when no line names a type, for example a missing value or a failed reg run. The
    // callers' startsWith or endsWith checks then fail.
    return {};
}

class SettingsInRegistry : public ::testing::Test {
protected:
    RegistryKeyGuard m_guard{kSettingsKey};
};

struct BaseNameCase {
    const char *what;
    QString path;
};

} // namespace

// Each path is written once and read back three ways: through ReadBaseName, through QSettings, and
// through reg export and reg query.
TEST_F(SettingsInRegistry, BaseNameIsOneStringValueReadBackWhole) {
    const BaseNameCase cases[] = {
        {"drive letter with blanks", QStringLiteral("C:\\Reports\\disk C.veskrep")},
        {"Cyrillic", QStringLiteral("C:\\Отчёты клиента\\Диск «C».veskrep")},
        {"above U+FFFF", QStringLiteral("D:\\архив \U0001D11E\\\U0001F600 report.veskrep")},
        {"share", QStringLiteral("\\\\server\\share\\reports\\r.veskrep")},
        {"longer than MAX_PATH", QStringLiteral("C:\\") + QStringLiteral("a folder with a long name\\").repeated(12) +
                                     QStringLiteral("r.veskrep")},
    };
    for (const BaseNameCase &c : cases) {
        SCOPED_TRACE(c.what);
        WriteBaseName(c.path);
        EXPECT_EQ(ReadBaseName(), c.path);
        EXPECT_EQ(QSettings(kSettingsKey, QSettings::NativeFormat).value(QStringLiteral("baseName")).toString(), c.path);
        // A plain REG_SZ, every character kept (reg export writes UTF-16).
        const std::optional<QStringList> lines = ExportedLines(kSettingsKey);
        ASSERT_TRUE(lines.has_value());
        // The exported line must hold the whole path, escaped as reg export writes it, so a
        // character lost or replaced anywhere shows up here.
        EXPECT_TRUE(lines->contains(QStringLiteral("\"baseName\"=") + RegQuoted(c.path))) << lines->join(u'\n').toStdString();
        // reg query writes in the console's code page: the text only when it fits.
        const QString queried = QueryLine(kSettingsKey, QStringLiteral("baseName"));
        EXPECT_TRUE(queried.startsWith(QLatin1String("baseName REG_SZ "))) << queried.toStdString();
        // The expected text is simplified too, because QueryLine collapses runs of blanks in the
        // data as well.
        if (IsAscii(c.path))
            EXPECT_EQ(queried, QStringLiteral("baseName REG_SZ ") + QString(c.path).simplified());
    }
}

TEST_F(SettingsInRegistry, LayoutIsStoredAsNumbersAndReadBack) {
    // With no layout values stored under the key, ReadLayout gives no record rather than defaults.
    EXPECT_FALSE(ReadLayout().has_value());
    // A window on a screen left of the main one has negative coordinates.
    WriteLayout(1430, 815, -8, -1928, 173, 361, true);
    const std::optional<LayoutRecord> r = ReadLayout();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Width, 1430);
    EXPECT_EQ(r->Height, 815);
    EXPECT_EQ(r->Top, -8);
    EXPECT_EQ(r->Left, -1928);
    EXPECT_EQ(r->InfoPanelHeight, 173);
    EXPECT_EQ(r->SplitterLeft, 361);
    EXPECT_TRUE(r->Maximized);

    const std::optional<QStringList> lines = ExportedLines(kSettingsKey);
    ASSERT_TRUE(lines.has_value());
    // Each DWORD is the 32-bit two's complement of the number written. 1430 is 0x596, 815 is
    // 0x32f, -8 is 0xfffffff8, -1928 is 0xfffff878 (4096 - 0x878 = 1928), 173 is 0xad and 361 is
    // 0x169. The names map as form_size_x/y to width/height, splitter1_top to InfoPanelHeight,
    // splitter2_left to SplitterLeft, and fullScreen to Maximized.
    for (const char *line : {"\"form_size_x\"=dword:00000596", "\"form_size_y\"=dword:0000032f",
                             "\"form_top\"=dword:fffffff8", "\"form_left\"=dword:fffff878",
                             "\"splitter1_top\"=dword:000000ad", "\"splitter2_left\"=dword:00000169",
                             "\"fullScreen\"=dword:00000001"})
        EXPECT_TRUE(lines->contains(QLatin1String(line))) << line << "\n" << lines->join(u'\n').toStdString();
    // reg query prints the same DWORD in hex with a 0x prefix, so a negative top reads as
    // 0xfffffff8 there too.
    EXPECT_EQ(QueryLine(kSettingsKey, QStringLiteral("form_top")), QStringLiteral("form_top REG_DWORD 0xfffffff8"));

    WriteLayout(800, 600, 0, 0, 100, 100, false);
    // Writing false stores 0, which reg query prints as 0x0 with no padding, and the layout reads
    // back as not maximized.
    EXPECT_EQ(QueryLine(kSettingsKey, QStringLiteral("fullScreen")), QStringLiteral("fullScreen REG_DWORD 0x0"));
    EXPECT_FALSE(ReadLayout()->Maximized);
}

TEST_F(SettingsInRegistry, LayoutWrittenAsTextByOthersIsRead) {
    // An administrator's .reg file or an older program may store the values as strings.
    const struct {
        const char *name;
        const char *type;
        const char *data;
    } values[] = {
        {"form_size_x", "REG_SZ", "1430"}, {"form_size_y", "REG_SZ", "815"},   {"form_top", "REG_SZ", "-8"},
        {"form_left", "REG_SZ", "wide"},   {"splitter1_top", "REG_DWORD", "173"}, {"fullScreen", "REG_SZ", "True"},
    };
    // /f overwrites without asking, and exit code 0 means reg stored the value. splitter1_top goes
    // in as a REG_DWORD from the decimal text 173.
    for (const auto &v : values)
        ASSERT_EQ(RunReg({QStringLiteral("add"), kSettingsKey, QStringLiteral("/v"), QLatin1String(v.name),
                          QStringLiteral("/t"), QLatin1String(v.type), QStringLiteral("/d"), QLatin1String(v.data),
                          QStringLiteral("/f")})
                      .exitCode,
                  0)
            << v.name;
    // "wide" is not a number, and splitter2_left was never stored. Both come back as
    // UnreadableValue, while the other fields are still read. "True" as a string counts as
    // maximized.
    const std::optional<LayoutRecord> r = ReadLayout();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Width, 1430);
    EXPECT_EQ(r->Height, 815);
    EXPECT_EQ(r->Top, -8);
    EXPECT_EQ(r->Left, LayoutRecord::UnreadableValue);
    EXPECT_EQ(r->InfoPanelHeight, 173);
    EXPECT_EQ(r->SplitterLeft, LayoutRecord::UnreadableValue); // not stored
    EXPECT_TRUE(r->Maximized);
}

namespace {

// The .veskrep extension key and the veskrepfile class key, under both the machine's and the
// user's classes. HKEY_CLASSES_ROOT, read in the tests below, shows these two together.
const char *const kClassKeys[] = {
    "HKEY_LOCAL_MACHINE\\Software\\Classes\\.veskrep",
    "HKEY_LOCAL_MACHINE\\Software\\Classes\\veskrepfile",
    "HKEY_CURRENT_USER\\Software\\Classes\\.veskrep",
    "HKEY_CURRENT_USER\\Software\\Classes\\veskrepfile",
};

class FileAssociation : public ::testing::Test {
protected:
    // One guard for each key of kClassKeys, in the same order.
    RegistryKeyGuard m_guards[4]{RegistryKeyGuard(QLatin1String(kClassKeys[0])),
                                 RegistryKeyGuard(QLatin1String(kClassKeys[1])),
                                 RegistryKeyGuard(QLatin1String(kClassKeys[2])),
                                 RegistryKeyGuard(QLatin1String(kClassKeys[3]))};
};

QString ClassValue(const QString &root, const QString &key) {
    // In QSettings' native format, "/Default" names a key's unnamed default value, and the key
    // path uses '/' between subkeys.
    return QSettings(root, QSettings::NativeFormat).value(key + QStringLiteral("/Default")).toString();
}

// The program and the report that Explorer's command line starts with.
QStringList CommandArguments(QString command, const QString &report) {
    // %1 is replaced before splitting, so the report is parsed as part of the full command line.
    // The array from CommandLineToArgvW is freed with LocalFree by the unique_ptr. If the call
    // fails, argv is null and the list comes back empty.
    command.replace(QStringLiteral("%1"), report);
    int count = 0;
    const std::unique_ptr<wchar_t *, decltype(&LocalFree)> argv(
        CommandLineToArgvW(reinterpret_cast<const wchar_t *>(command.utf16()), &count), &LocalFree);
    QStringList args;
    for (int i = 0; argv && i < count; ++i)
        args << QString::fromWCharArray(argv.get()[i]);
    return args;
}

// Closes the handle only if RegOpenKeyExW filled it in.
struct OpenKey {
    HKEY h = nullptr;
    ~OpenKey() {
        if (h)
            RegCloseKey(h);
    }
};

// Denies setting values and making subkeys under a key of HKEY_CLASSES_ROOT
// for everyone, as the machine's classes are for a user without
// administrator rights; the owner gives the rights back at the end.
class WriteDenied {
public:
    // The deny entry comes first and refuses mask 0x6 to Everyone, that is KEY_SET_VALUE (0x2)
    // plus KEY_CREATE_SUB_KEY (0x4). The allow entry then grants Everyone full key access. ok
    // records whether that DACL was set. The destructor sets an allow-all DACL whatever ok is.
    explicit WriteDenied(const wchar_t *key) : m_key(key) { ok = SetDacl(L"D:(D;;0x6;;;WD)(A;;KA;;;WD)"); }
    ~WriteDenied() { SetDacl(L"D:(A;;KA;;;WD)"); }
    bool ok = false;

private:
    bool SetDacl(const wchar_t *sddl) {
        // Only WRITE_DAC is asked for when opening, so a deny entry set earlier on set-value and
        // create-subkey does not stop the destructor's second call. The descriptor is freed by
        // LocalFree on every path after conversion succeeds.
        PSECURITY_DESCRIPTOR raw = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &raw, nullptr))
            return false;
        const std::unique_ptr<void, decltype(&LocalFree)> sd(raw, &LocalFree);
        OpenKey k;
        return RegOpenKeyExW(HKEY_CLASSES_ROOT, m_key, 0, WRITE_DAC, &k.h) == ERROR_SUCCESS &&
               RegSetKeySecurity(k.h, DACL_SECURITY_INFORMATION, sd.get()) == ERROR_SUCCESS;
    }
    // Only the pointer is kept, so the key string must outlive the object; the tests pass string
    // literals.
    const wchar_t *m_key;
};

// program is what RegisterFileType is given, and native is the backslashed form expected in the
// registry.
struct ProgramCase {
    const char *what;
    QString program;
    QString native;
};

} // namespace

TEST_F(FileAssociation, ThreeDefaultValuesWithTheProgramQuoted) {
    const ProgramCase cases[] = {
        {"blanks", QStringLiteral("C:\\Program Files\\Kiln Viewer\\kilnviewer.exe"),
         QStringLiteral("C:\\Program Files\\Kiln Viewer\\kilnviewer.exe")},
        {"as Qt names it", QStringLiteral("C:/Program Files/Kiln Viewer/kilnviewer.exe"),
         QStringLiteral("C:\\Program Files\\Kiln Viewer\\kilnviewer.exe")},
        {"Cyrillic and above U+FFFF", QStringLiteral("D:\\Программы\\Kiln \U0001D11E\\kilnviewer.exe"),
         QStringLiteral("D:\\Программы\\Kiln \U0001D11E\\kilnviewer.exe")},
    };
    const QString root = QStringLiteral("HKEY_CLASSES_ROOT");
    for (const ProgramCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(RegisterFileType(c.program));
        // Expected command: the native program quoted, then "%1" quoted, for example "C:\Program
        // Files\Kiln Viewer\kilnviewer.exe" "%1".
        const QString command = QLatin1Char('"') + c.native + QStringLiteral("\" \"%1\"");
        EXPECT_EQ(ClassValue(root, QStringLiteral(".veskrep")), QStringLiteral("veskrepfile"));
        EXPECT_EQ(ClassValue(root, QStringLiteral("veskrepfile/DefaultIcon")), c.native + QStringLiteral(",0"));
        EXPECT_EQ(ClassValue(root, QStringLiteral("veskrepfile/shell/open/command")), command);

        // The default value's name is in the system's language: only its type and data are compared.
        EXPECT_TRUE(QueryLine(QStringLiteral("HKCR\\.veskrep")).endsWith(QStringLiteral(" REG_SZ veskrepfile")));
        const std::optional<QStringList> lines = ExportedLines(QStringLiteral("HKCR\\veskrepfile\\shell\\open\\command"));
        ASSERT_TRUE(lines.has_value());
        // reg export escapes the command's quotes and backslashes, so the single line is
        // @="\"C:\\...\\kilnviewer.exe\" \"%1\"" with RegQuoted applied.
        EXPECT_EQ(*lines, QStringList{QStringLiteral("@=") + RegQuoted(command)});
        const std::optional<QStringList> icon = ExportedLines(QStringLiteral("HKCR\\veskrepfile\\DefaultIcon"));
        ASSERT_TRUE(icon.has_value());
        EXPECT_EQ(*icon, QStringList{QStringLiteral("@=") + RegQuoted(c.native + QStringLiteral(",0"))});
        // reg query prints only in the console's code page, so the text is compared only for ASCII
        // program paths.
        if (IsAscii(c.native))
            EXPECT_TRUE(QueryLine(QStringLiteral("HKCR\\veskrepfile\\shell\\open\\command"))
                            .endsWith(QStringLiteral(" REG_SZ ") + command));

        // Explorer's command line gives the program the report whole, blanks and all.
        const QString report = QStringLiteral("C:\\My Reports\\диск C & D.veskrep");
        // The quotes keep the blanks and the '&' inside one argument, giving exactly the program
        // and the report.
        EXPECT_EQ(CommandArguments(command, report), (QStringList{c.native, report}));
    }
}

TEST_F(FileAssociation, ValuesAlreadyInPlaceAreNotWrittenAgain) {
    // As after an installation for all users: the keys name this program and
    // this user may not change them.
    const QString program = QStringLiteral("C:\\Program Files\\Kiln Viewer\\kilnviewer.exe");
    ASSERT_TRUE(RegisterFileType(program));
    WriteDenied extension(L".veskrep");
    WriteDenied icon(L"veskrepfile\\DefaultIcon");
    WriteDenied command(L"veskrepfile\\shell\\open\\command");
    // Without all three denials in force, the second registration would prove nothing about
    // skipping writes.
    ASSERT_TRUE(extension.ok && icon.ok && command.ok);
    EXPECT_TRUE(RegisterFileType(program));
    // Nothing was tried, so no copy for the user either, which would outlive an uninstall.
    EXPECT_EQ(RunReg({QStringLiteral("query"), QStringLiteral("HKCU\\Software\\Classes\\.veskrep")}).exitCode, 1);
    EXPECT_EQ(RunReg({QStringLiteral("query"), QStringLiteral("HKCU\\Software\\Classes\\veskrepfile")}).exitCode, 1);
}

TEST_F(FileAssociation, MachineClassesRefusedGoToTheUsersClasses) {
    // Another program's association that this user may not change.
    const QString other = QStringLiteral("\"C:\\Other\\other.exe\" \"%1\"");
    // The other program's command is stored in the machine's classes first, then writes to that
    // key are denied.
    ASSERT_EQ(RunReg({QStringLiteral("add"), QStringLiteral("HKLM\\Software\\Classes\\veskrepfile\\shell\\open\\command"),
                      QStringLiteral("/ve"), QStringLiteral("/d"), other, QStringLiteral("/f")})
                  .exitCode,
              0);
    WriteDenied denied(L"veskrepfile\\shell\\open\\command");
    ASSERT_TRUE(denied.ok);

    const QString program = QStringLiteral("C:\\Users\\Public\\Kiln Viewer\\kilnviewer.exe");
    const QString command = QLatin1Char('"') + program + QStringLiteral("\" \"%1\"");
    // Registration succeeds by writing all three values into the user's classes, while the
    // machine's command keeps the other program's text.
    ASSERT_TRUE(RegisterFileType(program));
    const QString user = QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes");
    EXPECT_EQ(ClassValue(user, QStringLiteral(".veskrep")), QStringLiteral("veskrepfile"));
    EXPECT_EQ(ClassValue(user, QStringLiteral("veskrepfile/DefaultIcon")), program + QStringLiteral(",0"));
    EXPECT_EQ(ClassValue(user, QStringLiteral("veskrepfile/shell/open/command")), command);
    EXPECT_TRUE(QueryLine(QStringLiteral("HKCU\\Software\\Classes\\veskrepfile\\shell\\open\\command"))
                    .endsWith(QStringLiteral(" REG_SZ ") + command));
    // The machine's stays as it was.
    EXPECT_EQ(ClassValue(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Classes"),
                         QStringLiteral("veskrepfile/shell/open/command")),
              other);
}
