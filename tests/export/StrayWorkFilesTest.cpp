// Work files left beside the export file by an export that was killed are
// removed at the next export; nothing else is.
#include "ExportFixture.h"

#include "export/uExportDatabase.h"
#include "export/uExportFile.h"
#include "export/uExportPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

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

class StrayWorkFilesExport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Wildcard characters in the name must be taken literally.
        report = dir.filePath(QStringLiteral("disk [7]*.veskrep"));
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

    QTemporaryDir dir;
    QString report;
    QString exportPath;
};

TEST_F(StrayWorkFilesExport, TheNextExportRemovesThemAndKeepsEverythingElse) {
    const QString roa = QStringLiteral("disk [7]*_Export.roa");
    const QStringList stray = {roa + QStringLiteral(".Ab12Z9"), roa + QStringLiteral(".Ab12Z9-journal"),
                               roa + QStringLiteral(".q1w2e3-journal"), roa + QStringLiteral(".zzzzzz")};
    const QStringList keep = {roa + QStringLiteral(".bak"), roa + QStringLiteral(".Ab12Z99"),
                              roa + QStringLiteral(".Ab12Z9-wal"), QStringLiteral("disk [8]*_Export.roa.Ab12Z9"),
                              QStringLiteral("disk [7]x_Export.roa.Ab12Z9")};
    for (const QString &name : stray + keep)
        Touch(name);
    // A folder and a link of a work file's name were not made by an export.
    ASSERT_TRUE(QDir(dir.path()).mkdir(roa + QStringLiteral(".Dir123")));
    Touch(QStringLiteral("target"), "not mine");
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("target")), dir.filePath(roa + QStringLiteral(".Lnk123"))));

    ExportReport(report, exportPath);

    QStringList expected = keep;
    expected << roa << roa + QStringLiteral(".Dir123") << roa + QStringLiteral(".Lnk123")
             << QStringLiteral("disk [7]*.veskrep") << QStringLiteral("target");
    expected.sort();
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(FileBytes(dir.filePath(QStringLiteral("target"))), QByteArray("not mine"));
    EXPECT_EQ(ReadRows(exportPath, "SELECT count(*) FROM information;"), QList<DbRow>{{QVariant(qint64(5))}});
}

TEST_F(StrayWorkFilesExport, AFailedExportStillClearsThemAndKeepsThePreviousExport) {
    ExportReport(report, exportPath);
    const QByteArray previous = FileBytes(exportPath);
    const QString roa = QStringLiteral("disk [7]*_Export.roa");
    Touch(roa + QStringLiteral(".a1b2c3"));
    Touch(roa + QStringLiteral(".a1b2c3-journal"));
    {
        SqliteConnection r = OpenConnection(report);
        Exec(r.get(), "DROP TABLE check_and_comment_map;");
    }

    EXPECT_ANY_THROW(ExportReport(report, exportPath));

    EXPECT_EQ(FileBytes(exportPath), previous);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("disk [7]*.veskrep"), roa}));
}

} // namespace
