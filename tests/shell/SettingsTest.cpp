/*
 * Checks the settings helpers and file-type registration against a per-user store and data folder
 * kept under the test temporary root. Each fixture test starts from an emptied store. On Windows
 * the store is the registry, so the user's values are saved first and written back afterwards.
 * Layout tests write raw keys through Settings() and expect ReadLayout to see them, so both must
 * name the same store; the association tests read back the files RegisterFileType writes and steer
 * it through environment variables that ScopedEnv restores.
 */
#include "ShellTestApp.h"

#include "platform/uRegEdit.h"

#include <QFile>
#include <QSettings>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

QSettings Settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veskworks"),
                     QStringLiteral("KilnViewer"));
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings s = Settings();
#ifdef Q_OS_WIN
        // The registry has no folder to point elsewhere: the user's own
        // values are put back after the test.
        ASSERT_EQ(s.fileName(), QStringLiteral("\\HKEY_CURRENT_USER\\Software\\Veskworks\\KilnViewer"));
        for (const QString &key : s.allKeys())
            m_saved.insert(key, s.value(key));
#else
        ASSERT_TRUE(s.fileName().startsWith(ShellTempRoot())) << s.fileName().toStdString();
#endif
        // Emptying the store lets every test begin with no saved base name or layout, which the
        // first expectation of each test relies on.
        s.clear();
    }
    void TearDown() override
    {
#ifdef Q_OS_WIN
        QSettings s = Settings();
        // The test's own values are removed before the saved keys go back, so nothing written by a
        // test outlives it.
        s.clear();
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
            s.setValue(it.key(), it.value());
#endif
    }

private:
    QVariantMap m_saved;
};

QString ReadAll(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file yields an empty string, so the later content checks fail rather
    // than the test stopping.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // Only the name pointer is kept, so it must outlive the object; the tests pass string
    // literals.
    ScopedEnv(const char *name, const QString &value) : m_name(name), m_saved(qgetenv(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv() { qputenv(m_name, m_saved); }

private:
    const char *m_name;
    QByteArray m_saved;
};

} // namespace

TEST_F(SettingsTest, BaseNameRoundTrip)
{
    EXPECT_EQ(ReadBaseName(), QString());
    const QString path = QStringLiteral("/home/пользователь/Мои отчеты/диск C.veskrep");
    WriteBaseName(path);
    EXPECT_EQ(ReadBaseName(), path);
}

TEST_F(SettingsTest, LayoutRoundTripAndNothingWithoutWidth)
{
    EXPECT_FALSE(ReadLayout().has_value());
    {
        // Ending the handle's scope writes its values out before ReadLayout looks at the store.
        QSettings s = Settings();
        s.setValue("form_size_y", 600); // some values, but no width
    }
    // A layout without a width counts as no layout at all, whatever other keys exist.
    EXPECT_FALSE(ReadLayout().has_value());

    // Arguments go width, height, top, left, info panel height, splitter left, maximized, in the
    // order the checks read them back.
    WriteLayout(1430, 815, 104, 97, 173, 361, true);
    const auto r = ReadLayout();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Width, 1430);
    EXPECT_EQ(r->Height, 815);
    EXPECT_EQ(r->Top, 104);
    EXPECT_EQ(r->Left, 97);
    EXPECT_EQ(r->InfoPanelHeight, 173);
    EXPECT_EQ(r->SplitterLeft, 361);
    EXPECT_TRUE(r->Maximized);
    // A second write with false must overwrite the stored true.
    WriteLayout(800, 600, 0, 0, 100, 100, false);
    EXPECT_FALSE(ReadLayout()->Maximized);
}

TEST_F(SettingsTest, UnreadableValuesFallOutsideEveryRange)
{
    WriteLayout(1000, 700, 10, 20, 150, 300, true);
    {
        QSettings s = Settings();
        // Text where a number belongs and an empty string each read as UnreadableValue, while
        // untouched width and left keep their values and an unreadable flag reads as false.
        s.setValue("form_size_y", "высота");
        s.setValue("form_top", "");
        s.setValue("fullScreen", "может быть");
    }
    const auto r = ReadLayout();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Width, 1000);
    EXPECT_EQ(r->Height, LayoutRecord::UnreadableValue);
    EXPECT_EQ(r->Top, LayoutRecord::UnreadableValue);
    EXPECT_EQ(r->Left, 20);
    EXPECT_FALSE(r->Maximized);
}

TEST(FileAssociation, DesktopExecQuotesThePath)
{
    struct Case { QString path, exec; };
    // Each of the characters ", $ and ` gets two backslashes before it, a backslash becomes four,
    // % becomes %%, and " %f" follows the quoted path; 100% thus ends as 100%%.
    const Case cases[] = {
        {"/opt/Kiln Viewer/kiln-viewer", R"("/opt/Kiln Viewer/kiln-viewer" %f)"},
        {"/opt/a\"b/c$d`e", R"("/opt/a\\"b/c\\$d\\`e" %f)"},
        {"/opt/x\\y/100%", R"("/opt/x\\\\y/100%%" %f)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DesktopExecLine(c.path), c.exec) << c.path.toStdString();
}

TEST(FileAssociation, RegisterWritesDesktopEntryAndMimePackageEveryTime)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows associates reports through registry keys, not a desktop entry and a MIME package";
#endif
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // Registration may write only inside the temporary data folder set up by ShellApp.
    ASSERT_TRUE(data.startsWith(ShellTempRoot()));
    const QString desktop = data + "/applications/kiln-viewer.desktop";
    const QString mime = data + "/mime/packages/kiln-viewer-veskrep.xml";
    // No database tools on the search path: nothing runs on in the background after the test.
    ScopedEnv noTools("PATH", ShellTempRoot() + "/no-tools");

    ASSERT_TRUE(RegisterFileType("/opt/Old Place/kiln viewer"));
    ASSERT_TRUE(RegisterFileType("/opt/New Place/kiln viewer")); // the program moved
    const QString entry = ReadAll(desktop);
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/New Place/kiln viewer\" %f\n")) << entry.toStdString();
    EXPECT_FALSE(entry.contains("Old Place"));
    EXPECT_TRUE(entry.contains("\nMimeType=application/x-veskrep;\n"));
    const QString package = ReadAll(mime);
    EXPECT_TRUE(package.contains("<mime-type type=\"application/x-veskrep\">"));
    EXPECT_TRUE(package.contains("<glob pattern=\"*.veskrep\"/>"));
}

TEST(FileAssociation, UnwritableDataFolderIsReportedNotThrown)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows associates reports through registry keys, not files under XDG_DATA_HOME";
#endif
    // A plain file where the data folder should be makes creating its subfolders fail.
    const QString blocker = ShellTempRoot() + "/not-a-folder";
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ScopedEnv data("XDG_DATA_HOME", blocker);
    // The failure must come back as false; an exception would abort the test.
    EXPECT_FALSE(RegisterFileType("/opt/kiln-viewer"));
}
