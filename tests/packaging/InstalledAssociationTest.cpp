// The association written at start against what an installed package provides.
// The system folder holds the package's own desktop entry and MIME package,
// copied from the source tree, so a rename on either side fails here.
#include "platform/uRegEdit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class EnvVar {
public:
    EnvVar(const char *name, const QString &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)),
                                                     m_saved(qgetenv(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~EnvVar()
    {
        if (m_had)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_saved;
};

bool Write(const QString &path, const QByteArray &content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return false;
    f.close();
    return !executable || f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A user data folder, an empty system folder, a system folder with the
// installed files, the installed program on PATH and a build-folder program.
class InstalledAssociation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        home = m_root.path() + "/home";
        emptySystem = m_root.path() + "/empty";
        system = m_root.path() + "/system";
        installed = m_root.path() + "/bin/kilnviewer";
        built = m_root.path() + "/build/app/kilnviewer";
        ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(emptySystem));
        ASSERT_TRUE(Write(installed, "#!/bin/sh\n", true));
        ASSERT_TRUE(Write(built, "#!/bin/sh\n", true));
        const QString packaging = QStringLiteral(KILN_PACKAGING_DIR) + "/linux/";
        ASSERT_TRUE(Write(system + '/' + InstalledDesktopEntry, Read(packaging + "org.example.kilnviewer.desktop")));
        ASSERT_TRUE(Write(system + '/' + InstalledMimePackage, Read(packaging + "org.example.kilnviewer.xml")));
        ASSERT_FALSE(Read(system + '/' + InstalledDesktopEntry).isEmpty());
        // The database tools are not on PATH: nothing runs on after a test.
        m_env.emplace_back(std::make_unique<EnvVar>("XDG_DATA_HOME", home));
        m_env.emplace_back(std::make_unique<EnvVar>("PATH", m_root.path() + "/bin"));
        UseSystem(system);
    }

    void UseSystem(const QString &dir) { m_env.emplace_back(std::make_unique<EnvVar>("XDG_DATA_DIRS", dir)); }

    QString UserEntry() const { return home + "/applications/kiln-viewer.desktop"; }
    QString UserMime() const { return home + "/mime/packages/kiln-viewer-veskrep.xml"; }

    // The pair a start of the given program wrote while no package was installed.
    void RegisteredBefore(const QString &program)
    {
        {
            EnvVar none("XDG_DATA_DIRS", emptySystem);
            ASSERT_TRUE(RegisterFileType(program));
        }
        ASSERT_TRUE(QFileInfo::exists(UserEntry()) && QFileInfo::exists(UserMime()));
    }

    QTemporaryDir m_root;
    QString home, emptySystem, system, installed, built;

private:
    std::vector<std::unique_ptr<EnvVar>> m_env;
};

TEST_F(InstalledAssociation, ProvidedOnlyForTheInstalledProgramWithBothFiles)
{
    EXPECT_TRUE(SystemProvidesFileType(installed));
    EXPECT_TRUE(SystemProvidesFileType(m_root.path() + "/bin/../bin/kilnviewer")); // the same file
    EXPECT_FALSE(SystemProvidesFileType(built));

    ASSERT_TRUE(QFile::remove(system + '/' + InstalledMimePackage));
    EXPECT_FALSE(SystemProvidesFileType(installed));
}

TEST_F(InstalledAssociation, NotProvidedWhenTheEntrysProgramIsNotOnPath)
{
    EnvVar path("PATH", emptySystem);
    EXPECT_FALSE(SystemProvidesFileType(installed));
}

TEST_F(InstalledAssociation, InstalledProgramWritesNothingBuildFolderProgramStillRegisters)
{
    ASSERT_TRUE(RegisterFileType(installed));
    EXPECT_FALSE(QFileInfo::exists(home + "/applications"));
    EXPECT_FALSE(QFileInfo::exists(home + "/mime"));

    ASSERT_TRUE(RegisterFileType(built));
    EXPECT_TRUE(Read(UserEntry()).contains("\nExec=\"" + built.toUtf8() + "\" %f\n"));
    EXPECT_TRUE(QFileInfo::exists(UserMime()));
}

TEST_F(InstalledAssociation, EarlierPairIsTakenAwayOnlyWhenItIsOursAndStale)
{
    struct Case {
        const char *what;
        QString program;    // the program the earlier start wrote the pair for
        QByteArray edit;    // appended to the entry by the user
        bool removed;
    };
    const Case cases[] = {
        {"the installed program itself", installed, {}, true},
        {"a program that is gone", m_root.path() + "/old place/kiln\"viewer", {}, true},
        {"a build folder that still exists", built, {}, false},
        {"edited by the user", installed, "Icon=mine\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RegisteredBefore(c.program);
        if (!c.edit.isEmpty())
            ASSERT_TRUE(Write(UserEntry(), Read(UserEntry()) + c.edit));
        ASSERT_TRUE(RegisterFileType(installed));
        EXPECT_EQ(!QFileInfo::exists(UserEntry()), c.removed);
        EXPECT_EQ(!QFileInfo::exists(UserMime()), c.removed);
        QFile::remove(UserEntry());
        QFile::remove(UserMime());
    }
}

} // namespace
