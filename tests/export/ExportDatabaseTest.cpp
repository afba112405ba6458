// Building the export file from a report, on temporary databases.
#include "ExportFixture.h"

#include "export/uExportDatabase.h"
#include "export/uExportPaths.h"
#include "report/ESQLite3.h"
#include "report/uSQLiteFunc.h"
#include "support/ReportBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Selects all seven columns in id order, so the comparison with ExpectedMarks does not depend on
// the order in which the export inserted the rows.
constexpr const char *kMarksInExport =
    "SELECT id, comment, checked, fileID, id_parent, flag, checkForFolder FROM check_and_comment_map ORDER BY id;";
// Ordered by rowid, so the export must insert the facts in the report's own order for the
// comparison with ExpectedInformation to hold.
constexpr const char *kInformationInExport = "SELECT field_Name, value FROM information ORDER BY rowid;";

// I, T and Null build values of the form ReadRows returns: integers as qint64, text and blobs
// alike as raw QByteArray, NULL as an empty QVariant.
QVariant I(qint64 v) { return QVariant(v); }
QVariant T(const char *utf8) { return QVariant(QByteArray(utf8)); }
QVariant T(const QByteArray &bytes) { return QVariant(bytes); }
const QVariant Null;

// What WriteMarkedReport's rows become: text exactly as stored, NULL
// integers as 0, NULL comments still NULL.
QList<DbRow> ExpectedMarks() {
    // Columns run id, comment, checked, fileID, id_parent, flag, checkForFolder. The first report
    // mark sets only fileID -1, checked 2, checkForFolder 0 and id 1, so its NULL id_parent and
    // flag are expected as 0 and its comment as NULL. Values above 32 bits, such as
    // 9000000000000000001 and 4294967296, must come back whole.
    return {
        {I(1), Null, I(2), I(-1), I(0), I(0), I(0)},
        {I(2), T("Важный файл"), I(1), I(10), I(-1), I(7), I(1)},
        {I(5), T("\xF0\x9F\x98\x80 note \xF0\x9D\x84\x9E"), I(0), I(9000000000000000001LL), I(10), I(-5), I(0)},
        {I(9), T("only a comment"), I(0), I(11), I(10), I(4294967296LL), I(0)},
        {I(40), T(""), I(0), I(12), I(10), I(0), I(0)},
        {I(4000000000LL), Null, I(1), I(4294963199LL), I(12), I(0), I(1)},
    };
}

#ifdef Q_OS_WIN
// The system's own words, in its language, for a path whose folder is missing.
QString PathNotFoundText() {
    // With language 0 the system picks the message language itself, so the expected text matches
    // what the export's error quotes on this machine.
    wchar_t text[512];
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                   ERROR_PATH_NOT_FOUND, 0, text, 512, nullptr);
    // n is the number of characters written, 0 on failure, giving an empty string; trimmed drops
    // the line break the system message ends with.
    return QString::fromWCharArray(text, static_cast<qsizetype>(n)).trimmed();
}
#endif

// Every value is expected as text: the report's integer 1 and real 1.5 come back as "1" and "1.5",
// the NULL pair as two empty texts, and the blob as four bytes with its zero kept. The explicit
// length 4 is needed, since without it the QByteArray constructor stops at the zero byte.
QList<DbRow> ExpectedInformation() {
    return {
        {T("version"), T("1")},
        {T("Диск"), T("Том «C»")},
        {T(""), T("")},
        {T("ratio"), T("1.5")},
        {T("raw"), T(QByteArray("AB\0C", 4))},
    };
}

// Each test gets a fresh temporary folder holding a report named disk7.veskrep; exportPath is
// where ExportPathFor places its export, in the same folder.
class ExportDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        report = dir.filePath(QStringLiteral("disk7.veskrep"));
        exportPath = ExportPathFor(report);
    }
    // The only two file names a finished export may leave in the folder; OtherFiles compares
    // against them to find leftover work files or journals.
    QStringList Known() const { return {QStringLiteral("disk7.veskrep"), QStringLiteral("disk7_Export.roa")}; }

    QTemporaryDir dir;
    QString report;
    QString exportPath;
};

TEST_F(ExportDatabase, CopiesEveryRowAndColumnOfBothTablesExactly) {
    WriteMarkedReport(report);
    // Snapshot of the report's bytes, so the check further down can show that exporting never
    // writes to the report.
    const QByteArray reportBefore = FileBytes(report);

    ExportReport(report, exportPath);

    EXPECT_EQ(ReadRows(exportPath, kMarksInExport), ExpectedMarks());
    EXPECT_EQ(ReadRows(exportPath, kInformationInExport), ExpectedInformation());
    // Checks storage classes, not only values: no fact may reach the export as an integer, real,
    // blob or NULL.
    EXPECT_EQ(ReadRows(exportPath, "SELECT count(*) FROM information WHERE typeof(value) <> 'text';"),
              QList<DbRow>{{I(0)}});
    // TableNames sorts by name; exactly these two tables means the export leaves no helper or
    // attached tables behind.
    EXPECT_EQ(TableNames(exportPath), (QStringList{QStringLiteral("check_and_comment_map"),
                                                   QStringLiteral("information")}));
    EXPECT_EQ(FileBytes(report), reportBefore) << "the report must not change";
    // The streamed message lists any leftover names, so a failure shows which work file stayed.
    EXPECT_TRUE(OtherFiles(dir.path(), Known()).isEmpty()) << OtherFiles(dir.path(), Known()).join(u' ').toStdString();
}

// Values of every stored type in every column: the copy SQLite makes from
// the attached report converts them exactly as binding row by row does. A
// report's own table turns numeric text into numbers as it stores it; a
// table that declares no types keeps every value as it was written, so text,
// reals and blobs reach every column, the id included.
TEST_F(ExportDatabase, ValuesOfAnyTypeConvertAsTheRowByRowCopyConvertsThem) {
    // Each case puts extra rows into a copy of the marked report; count is how many of them the
    // export must carry.
    const struct {
        const char *name;
        const char *table; // replaces the report's marks table when set
        const char *rows;
        qsizetype count;
    } cases[] = {
        {"typed", nullptr,
         "INSERT INTO check_and_comment_map VALUES"
         "(100, 5, '1', '12abc', 12.7, x'3132', 4294967297),"
         "(101, 2.5, -2147483649, 1e30, '-7', NULL, '2'),"
         "(102, x'41004243', 3.9, -1e30, x'', 'flag', -1),"
         "(103, '', NULL, NULL, NULL, NULL, NULL);",
         4},
        {"untyped",
         "DROP TABLE check_and_comment_map;"
         "CREATE TABLE check_and_comment_map(id, comment, checked, fileID, id_parent, flag, checkForFolder);",
         "INSERT INTO check_and_comment_map VALUES"
         "('104x', x'', 2147483648, 9.9e18, '  -3 apples', x'2D3132', 9223372036854775807),"
         "(105.9, 5, -2147483648, -0.5, '99999999999999999999x', '+5x', -9.9),"
         "(x'313036', 2.5, '2147483647', -9.9e18, 1e30, '0x1F', ' 12 '),"
         "(NULL, 1e300, 4294967296.5, '1e5x', '-', 'abc', x'00'),"
         "('  107', -0.0, '-2147483649', -1, 0.9999, '9223372036854775808', '-9223372036854775809'),"
         "(108, x'41004243', x'', '', 'x', 4294967295, '4294967295');",
         6},
    };
    for (const auto &c : cases) {
        // Labels any failure inside the loop with the case name.
        SCOPED_TRACE(c.name);
        // Each case writes its own report, so one case's rows or schema never reach the other.
        const QString source = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".veskrep"));
        WriteMarkedReport(source);
        {
            // The scope closes this connection before the export opens the same report.
            SqliteConnection r = OpenConnection(source);
            // Only the untyped case sets table; it drops the marks table, and its six fixed rows
            // with it, for one with no declared types.
            if (c.table)
                Exec(r.get(), c.table);
            Exec(r.get(), c.rows);
        }
        const QString attached = ExportPathFor(source);
        ExportReport(source, attached);

        // The same rows from a source without a file go row by row.
        SqliteConnection memory = OpenConnection(QStringLiteral(":memory:"));
        {
            SqliteConnection r = OpenReadOnlyConnection(source);
            SqliteStatement dump = Prepare(r.get(), "SELECT sql FROM sqlite_master WHERE name IN "
                                                    "('check_and_comment_map', 'information');");
            while (sqlite3_step(dump.get()) == SQLITE_ROW)
                Exec(memory.get(), reinterpret_cast<const char *>(sqlite3_column_text(dump.get(), 0)));
        }
        Exec(memory.get(), "DELETE FROM check_and_comment_map;");
        Exec(memory.get(), c.rows);
        const QString rowByRow = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(" row by row.roa"));
        BuildExportReport(rowByRow, memory.get());

        // The six ids of WriteMarkedReport's rows are filtered out, since only the attached copy
        // carries them in the typed case. typeof beside each value makes a different storage class
        // fail even where the values print alike.
        constexpr const char *kTyped =
            "SELECT typeof(id), id, typeof(comment), comment, typeof(checked), checked, typeof(fileID), fileID,"
            " typeof(id_parent), id_parent, typeof(flag), flag, typeof(checkForFolder), checkForFolder "
            "FROM check_and_comment_map WHERE id NOT IN (1, 2, 5, 9, 40, 4000000000) ORDER BY id;";
        // The count check keeps both sides from agreeing on an empty or shortened result.
        const QList<DbRow> copied = ReadRows(attached, kTyped);
        EXPECT_EQ(copied.size(), c.count);
        EXPECT_EQ(copied, ReadRows(rowByRow, kTyped));
    }
}

TEST_F(ExportDatabase, ExportingAgainReplacesTheContentAndKeepsOtherTables) {
    WriteMarkedReport(report);
    ExportReport(report, exportPath);
    {
        // A table added to the export by hand must survive the next export, which only replaces
        // the content of the two copied tables.
        SqliteConnection e = OpenConnection(exportPath);
        Exec(e.get(), "CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('kept');");
        SqliteConnection r = OpenConnection(report);
        // Leaves one mark, unchecked and with a new comment, and one fact, so leftover old rows in
        // the export would show.
        Exec(r.get(), "DELETE FROM check_and_comment_map WHERE id <> 2;"
                      "UPDATE check_and_comment_map SET checked = 0, comment = 'снято' WHERE id = 2;"
                      "DELETE FROM information WHERE field_Name IS NOT 'version';");
    }

    ExportReport(report, exportPath);

    // Only the changed row 2 may remain: the old rows are replaced, not merged.
    EXPECT_EQ(ReadRows(exportPath, kMarksInExport),
              (QList<DbRow>{{I(2), T("снято"), I(0), I(10), I(-1), I(7), I(1)}}));
    EXPECT_EQ(ReadRows(exportPath, kInformationInExport), (QList<DbRow>{{T("version"), T("1")}}));
    EXPECT_EQ(ReadRows(exportPath, "SELECT t FROM notes;"), QList<DbRow>{{T("kept")}});
    EXPECT_TRUE(OtherFiles(dir.path(), Known()).isEmpty());
}

TEST_F(ExportDatabase, ReportWithoutMarksGivesAnEmptyMarksTableAndAllFacts) {
    {
        SqliteConnection db = OpenConnection(report);
        // A report with facts and an empty marks table, without WriteMarkedReport's marks.
        ReportBuilder(db.get())
            .Fact(QStringLiteral("version"), 1)
            .Fact(QStringLiteral("owner"), QStringLiteral("Иван"));
        // The marks table must exist even when empty; a report without it fails the export, as
        // AFailureKeepsThePreviousExportWhole shows.
        Exec(db.get(), kCreateMarksTableSql);
    }
    ExportReport(report, exportPath);
    EXPECT_TRUE(ReadRows(exportPath, kMarksInExport).isEmpty());
    EXPECT_EQ(ReadRows(exportPath, kInformationInExport),
              (QList<DbRow>{{T("version"), T("1")}, {T("owner"), T("Иван")}}));
}

TEST_F(ExportDatabase, PathsWithQuotesAndCyrillicWork) {
#ifdef Q_OS_WIN
    // On Windows the doubled apostrophe takes the place of the double quote.
    const QString quote = QStringLiteral("''");  // a Windows file name takes no '"'
#else
    const QString quote = QStringLiteral("\"");
#endif
    // arg fills both %1 places, so the quote appears twice in the folder and twice in the name.
    const QString folder = QStringLiteral("дело 'семь' %1x%1").arg(quote);
    const QString name = QStringLiteral("it's a %1report%1; DROP TABLE x").arg(quote);
    ASSERT_TRUE(QDir(dir.path()).mkdir(folder));
    report = dir.filePath(folder + u'/' + name + QStringLiteral(".veskrep"));
    exportPath = ExportPathFor(report);
    // The export name must keep the whole base name, quotes and semicolon included, before the
    // _Export.roa suffix.
    ASSERT_TRUE(exportPath.endsWith(u'/' + name + QStringLiteral("_Export.roa")));
    WriteMarkedReport(report);

    ExportReport(report, exportPath);

    EXPECT_EQ(ReadRows(exportPath, kMarksInExport), ExpectedMarks());
    EXPECT_EQ(ReadRows(exportPath, kInformationInExport), ExpectedInformation());
}

// Failures leave the previous export as it was, and no other file behind.
TEST_F(ExportDatabase, AFailureKeepsThePreviousExportWhole) {
    WriteMarkedReport(report);
    ExportReport(report, exportPath);
    // The first export is the baseline that every failing case below must leave byte for byte.
    const QByteArray previous = FileBytes(exportPath);
    ASSERT_FALSE(previous.isEmpty());

    struct Case {
        const char *name;
        // breakIt captures report by reference and damages it after a fresh copy has been written.
        std::function<void()> breakIt;
    };
    const QList<Case> cases = {
        {"the report has no marks table",
         [&] {
             // The report still opens as a database, but the table the copy reads from is missing.
             SqliteConnection r = OpenConnection(report);
             Exec(r.get(), "ALTER TABLE check_and_comment_map RENAME TO gone;");
         }},
        {"the report is not a database", [&] { QFile f(report); f.open(QIODevice::WriteOnly); f.write(QByteArray(4096, 'z')); }},
        {"the report is gone", [&] { QFile::remove(report); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh report, removed first so WriteMarkedReport does not write
        // into the renamed or overwritten file of the previous case.
        QFile::remove(report);
        WriteMarkedReport(report);
        c.breakIt();
        EXPECT_ANY_THROW(ExportReport(report, exportPath));
        EXPECT_EQ(FileBytes(exportPath), previous);
        EXPECT_TRUE(OtherFiles(dir.path(), Known()).isEmpty()) << OtherFiles(dir.path(), Known()).join(u' ').toStdString();
    }
    // The last case removes the report, so this check shows that the failed export did not create
    // it.
    EXPECT_FALSE(QFile::exists(report)) << "a missing report must not be created";
}

// A row the export cannot insert fails the export instead of going missing
// from a file that looks complete.
TEST_F(ExportDatabase, ARowThatCannotBeWrittenFailsTheExport) {
    WriteMarkedReport(report);
    {
        SqliteConnection e = OpenConnection(exportPath);
        // An export file made in advance whose information table refuses the fact named ratio, the
        // fourth of the report's five facts, so the export fails partway through the copy.
        Exec(e.get(), "CREATE TABLE information (field_Name TEXT CONSTRAINT refused CHECK (field_Name <> 'ratio'), "
                      "value);");
    }
    const QByteArray before = FileBytes(exportPath);
    try {
        ExportReport(report, exportPath);
        ADD_FAILURE() << "the export went through";
    } catch (const ESQLite3 &e) {
        // SQLite names the failed constraint in its message, so the text of the thrown error must
        // contain refused.
        EXPECT_TRUE(e.text().contains(QStringLiteral("refused"))) << e.what();
    }
    // The file made in advance stays byte for byte, with none of the rows written before the
    // failure.
    EXPECT_EQ(FileBytes(exportPath), before);
    EXPECT_TRUE(OtherFiles(dir.path(), Known()).isEmpty());
}

TEST_F(ExportDatabase, AnExportFileThatIsNoDatabaseIsLeftAlone) {
    WriteMarkedReport(report);
    // 3000 bytes that carry no SQLite header, so the file is not a database.
    const QByteArray foreign(3000, 'q');
    {
        QFile f(exportPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(foreign);
    }
    EXPECT_ANY_THROW(ExportReport(report, exportPath));
    // The export fails without replacing or altering a file it cannot read as a database.
    EXPECT_EQ(FileBytes(exportPath), foreign);
    EXPECT_TRUE(OtherFiles(dir.path(), Known()).isEmpty());
}

TEST_F(ExportDatabase, AnUnwritableFolderFailsWithoutAFileAndSaysWhy) {
#ifdef Q_OS_WIN
    const QString noSuchFolder = PathNotFoundText();
#else
    const QString noSuchFolder = QStringLiteral("directory");  // "No such file or directory", "Not a directory"
#endif
    WriteMarkedReport(report);
    // A missing folder, and a "folder" that is a file: both fail for root too.
    for (const QString &folder : {QStringLiteral("no such folder"), QStringLiteral("disk7.veskrep")}) {
        SCOPED_TRACE(folder.toStdString());
        const QString target = dir.filePath(folder + QStringLiteral("/disk7_Export.roa"));
        try {
            ExportReport(report, target);
            ADD_FAILURE() << "the export went through";
        } catch (const std::exception &e) {
            const QString why = QString::fromUtf8(e.what());
            // The error must name the target path as well as the system's reason.
            EXPECT_TRUE(why.contains(target)) << e.what();
            EXPECT_TRUE(why.contains(noSuchFolder)) << "the system's reason: " << e.what();
        }
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_TRUE(OtherFiles(dir.path(), Known()).isEmpty());
    }
}

// The export file is the user's as much as the report is: triggers that a
// previous file carries do not run while it is rewritten.
TEST_F(ExportDatabase, TriggersInThePreviousExportFileDoNotRun) {
    WriteMarkedReport(report);
    {
        SqliteConnection e = OpenConnection(exportPath);
        // The previous export carries a trigger logging each insert into seen and one aborting
        // every delete; if either ran while the file is rewritten, seen would gain rows or the
        // export would fail with 'no'.
        Exec(e.get(), "CREATE TABLE information (field_Name TEXT, value); CREATE TABLE seen (what TEXT);"
                      "CREATE TRIGGER on_insert AFTER INSERT ON information BEGIN INSERT INTO seen VALUES ('i'); END;"
                      "CREATE TRIGGER on_delete BEFORE DELETE ON information BEGIN SELECT RAISE(ABORT, 'no'); END;"
                      "INSERT INTO information VALUES ('old', 1);");
    }
    ExportReport(report, exportPath);
    // The old fact is gone and the five new ones are in place, so the content was replaced with
    // the delete trigger not run.
    EXPECT_EQ(ReadRows(exportPath, kInformationInExport), ExpectedInformation());
    EXPECT_EQ(ReadRows(exportPath, "SELECT count(*) FROM seen;"), QList<DbRow>{{I(0)}});
}

} // namespace
