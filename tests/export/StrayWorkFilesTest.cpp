// Work files left beside the export file by an export that was killed are
// removed at the next opening of the report and at the next export; nothing
// else is, and a running export's work file is not a leftover.
#include "ExportFixture.h"

#include "export/uExportDatabase.h"
#include "export/uExportFile.h"
#include "export/uExportPaths.h"
#include "support/TestChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace {

TEST(StrayWorkFiles, OnlyTheWorkFileNamesOfThatExport) {
    const QString roa = QStringLiteral("disk7_Export.roa");
    const struct {
        const char *name;
        bool stray;
    } cases[] = {
        {"disk7_Export.roa.Ab12Z9", true},
        {"disk7_Export.roa.Ab12Z9-journal", true},
        {"disk7_Export.roa.000000", true},
        {"disk7_Export.roa", false},
        {"disk7_Export.roa.", false},
        {"disk7_Export.roa.Ab12Z", false},
        {"disk7_Export.roa.Ab12Z99", false},
        {"disk7_Export.roa.Ab-2Z9", false},
        {"disk7_Export.roa.Ab 2Z9", false},
        {"disk7_Export.roa.Ab12Z9-wal", false},
        {"disk7_Export.roa.Ab12Z9-journal-journal", false},
        {"disk7_Export.roa.-journal", false},
        {"disk7_Export.roa.bak", false},
        {"disk7_Export.roaAb12Z9x", false},
        {"disk7_Export.roa.Жж12Z9", false},
        {"xdisk7_Export.roa.Ab12Z9", false},
        {"disk8_Export.roa.Ab12Z9", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsStrayWorkFileName(QString::fromUtf8(c.name), roa), c.stray) << c.name;
    EXPECT_FALSE(IsStrayWorkFileName(QStringLiteral(".Ab12Z9"), QString()));
}

// Wildcard characters in the name must be taken literally: names that the
// name read as a pattern would match stay. A Windows file name takes no '*'.
#ifdef Q_OS_WIN
const QString kBase = QStringLiteral("disk [7]");
const QString kLookalike = QStringLiteral("disk 7");
const QString kOther = QStringLiteral("disk [8]");
#else
const QString kBase = QStringLiteral("disk [7]*");
const QString kLookalike = QStringLiteral("disk [7]x");
const QString kOther = QStringLiteral("disk [8]*");
#endif
const QString kReportName = kBase + QStringLiteral(".veskrep");

class StrayWorkFilesExport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        report = dir.filePath(kReportName);
        exportPath = ExportPathFor(report);
        WriteMarkedReport(report);
    }
    void Touch(const QString &name, const QByteArray &bytes = "stale") {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write " + name.toStdString());
    }
    QStringList Names() const {
        QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot |
                                                       QDir::System, QDir::Name);
        return names;
    }

    // Leftovers of this report's export beside names that only look like
    // them; the names that must stay, the report's own among them.
    QStringList PlaceLeftovers() {
        const QStringList stray = {roa + QStringLiteral(".Ab12Z9"), roa + QStringLiteral(".Ab12Z9-journal"),
                                   roa + QStringLiteral(".q1w2e3-journal"), roa + QStringLiteral(".zzzzzz")};
        const QStringList keep = {roa + QStringLiteral(".bak"), roa + QStringLiteral(".Ab12Z99"),
                                  roa + QStringLiteral(".Ab12Z9-wal"), kOther + QStringLiteral("_Export.roa.Ab12Z9"),
                                  kLookalike + QStringLiteral("_Export.roa.Ab12Z9")};
        for (const QString &name : stray + keep)
            Touch(name);
        // A folder and a link of a work file's name were not made by an export.
        if (!QDir(dir.path()).mkdir(roa + QStringLiteral(".Dir123")))
            throw std::runtime_error("cannot make the folder");
        Touch(QStringLiteral("target"), "not mine");
        QStringList left = keep + QStringList{roa + QStringLiteral(".Dir123"), kReportName, QStringLiteral("target")};
#ifndef Q_OS_WIN
        // On Windows QFile::link makes a shortcut, an ordinary file.
        if (!QFile::link(dir.filePath(QStringLiteral("target")), dir.filePath(roa + QStringLiteral(".Lnk123"))))
            throw std::runtime_error("cannot make the link");
        left << roa + QStringLiteral(".Lnk123");
#endif
        return left;
    }

    QTemporaryDir dir;
    QString report;
    QString exportPath;
    const QString roa = kBase + QStringLiteral("_Export.roa");
};

TEST_F(StrayWorkFilesExport, TheNextExportRemovesThemAndKeepsEverythingElse) {
    QStringList expected = PlaceLeftovers();

    ExportReport(report, exportPath);

    expected << roa;
    expected.sort();
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(FileBytes(dir.filePath(QStringLiteral("target"))), QByteArray("not mine"));
    EXPECT_EQ(ReadRows(exportPath, "SELECT count(*) FROM information;"), QList<DbRow>{{QVariant(qint64(5))}});
}

TEST_F(StrayWorkFilesExport, TheNextOpeningRemovesThemAndKeepsEverythingElse) {
    ExportReport(report, exportPath);
    const QByteArray previous = FileBytes(exportPath);
    QStringList expected = PlaceLeftovers();

    EXPECT_EQ(RemoveStrayExportFiles(report), QStringList());

    expected << roa;
    expected.sort();
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(FileBytes(exportPath), previous);
    EXPECT_EQ(FileBytes(dir.filePath(QStringLiteral("target"))), QByteArray("not mine"));
    EXPECT_EQ(RemoveStrayExportFiles(QString()), QStringList()) << "no report, nothing to look at";
}

// Another viewer opening the report while this one exports: the running
// export's work file is no leftover, and the export completes.
TEST_F(StrayWorkFilesExport, ARunningExportKeepsItsWorkFileAndCompletes) {
    ExportReport(report, exportPath);
    Touch(roa + QStringLiteral(".a1b2c3"));
    int rc = SQLITE_OK;
    SqliteConnection source = OpenReadOnlyConnection(report, &rc);
    ASSERT_EQ(rc, SQLITE_OK);
    {
        ExportWorkFile work(exportPath);
        SqliteConnection db = CreateExportDatabase(work.Path(), source.get());

        RemoveStrayExportFiles(report);
        EXPECT_EQ(Names(), (QStringList{kReportName, roa, QFileInfo(work.Path()).fileName()}));
        RemoveStrayWorkFiles(exportPath);
        EXPECT_TRUE(QFile::exists(work.Path()));

        CopyMarksAndInformation(db.get(), source.get());
        CloseExportDatabase(std::move(db));
        EXPECT_NO_THROW(work.Commit());
    }
    EXPECT_EQ(Names(), (QStringList{kReportName, roa}));
    EXPECT_EQ(ReadRows(exportPath, "SELECT count(*) FROM information;"), QList<DbRow>{{QVariant(qint64(5))}});
}

// The child: starts an export's work file for EXPORT, says its path, and
// holds it until it is killed.
int HoldWorkFileUntilKilled(const QStringList &args) {
    if (args.size() != 1)
        return 2;
    try {
        ExportWorkFile work(args[0]);
        std::fputs((work.Path() + u'\n').toUtf8().constData(), stdout);
        std::fflush(stdout);
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    } catch (...) {
    }
    return 1;
}
const bool kChild = testchild::Register("hold-work-file-until-killed", &HoldWorkFileUntilKilled);

// An export running in another process is left alone by an opening; once
// that process is killed, the next opening removes what it left.
TEST_F(StrayWorkFilesExport, AKilledExportsWorkFileGoesAtTheNextOpening) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(testchild::Program(), testchild::Arguments(QStringLiteral("hold-work-file-until-killed"), {exportPath}));
    ASSERT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
    while (!child.canReadLine() && child.waitForReadyRead(30000)) {
    }
    const QString work = QString::fromUtf8(child.readLine().trimmed());
    ASSERT_TRUE(QFile::exists(work)) << work.toStdString();
#ifdef Q_OS_UNIX
    // A journal goes with its work file; Windows holds no lock to tell it by.
    Touch(QFileInfo(work).fileName() + QStringLiteral("-journal"));
#endif

    RemoveStrayExportFiles(report);
    EXPECT_TRUE(QFile::exists(work));
#ifdef Q_OS_UNIX
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("-journal")));
#endif

    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(RemoveStrayExportFiles(report), QStringList());
    EXPECT_EQ(Names(), QStringList{kReportName});
}

TEST_F(StrayWorkFilesExport, AFailedExportStillClearsThemAndKeepsThePreviousExport) {
    ExportReport(report, exportPath);
    const QByteArray previous = FileBytes(exportPath);
    Touch(roa + QStringLiteral(".a1b2c3"));
    Touch(roa + QStringLiteral(".a1b2c3-journal"));
    {
        SqliteConnection r = OpenConnection(report);
        Exec(r.get(), "DROP TABLE check_and_comment_map;");
    }

    EXPECT_ANY_THROW(ExportReport(report, exportPath));

    EXPECT_EQ(FileBytes(exportPath), previous);
    EXPECT_EQ(Names(), (QStringList{kReportName, roa}));
}

} // namespace
