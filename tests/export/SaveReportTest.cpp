// Saving commits the main connection's transaction and begins the next one.
#include "ExportFixture.h"

#include "export/uSaveReport.h"
#include "report/ESQLite3.h"
#include "report/ExecStatements.h"
#include "report/uSQLiteFunc.h"
#include "support/MarkRows.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives -1 when the statement cannot be prepared or stepped, so a failure is not mistaken for an
// empty table.
qint64 MarkCount(sqlite3 *db) {
    SqliteStatement st = Prepare(db, "SELECT count(*) FROM check_and_comment_map;");
    return st && sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : -1;
}

class SaveReportTest : public ::testing::Test {
protected:
    // The marks table is created before the transaction begins, so the other connection sees it
    // committed and empty; the mark put afterwards stays uncommitted until SaveReport.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("r.veskrep"));
        main = OpenConnection(path);
        Exec(main.get(), kCreateMarksTableSql);
        ExecStatements(main.get(), kBeginTransactionSql);
        PutMarks(main.get(), {{.fileID = 10, .checked = 1}});
        other = OpenConnection(path);
    }
    QTemporaryDir dir;
    QString path;
    SqliteConnection main;
    SqliteConnection other;
};

TEST_F(SaveReportTest, MarksBecomeVisibleOnlyAfterSaveAndANewTransactionIsOpen) {
    // The other connection sees only committed rows, so the unsaved mark does not count yet.
    EXPECT_EQ(MarkCount(other.get()), 0);
    SaveReport(main.get());
    EXPECT_EQ(MarkCount(other.get()), 1);
    // Autocommit off means SaveReport has already begun the next transaction.
    EXPECT_FALSE(sqlite3_get_autocommit(main.get())) << "the next marks must wait for the next save";

    PutMarks(main.get(), {{.fileID = 11, .checked = 0}});
    EXPECT_EQ(MarkCount(other.get()), 1);
    SaveReport(main.get());
    EXPECT_EQ(MarkCount(other.get()), 2);
}

TEST_F(SaveReportTest, AFailedCommitRaisesAndKeepsTheMarksForTheNextSave) {
    // A reader in the middle of a statement keeps the commit from writing.
    ExecStatements(other.get(), kBeginTransactionSql);
    // A stepped but unfinished statement inside other's transaction holds a read lock that keeps
    // main's commit from writing.
    SqliteStatement reading = Prepare(other.get(), "SELECT fileID FROM check_and_comment_map;");
    ASSERT_TRUE(reading);
    sqlite3_step(reading.get());

    try {
        SaveReport(main.get());
        ADD_FAILURE() << "the save reported success";
    } catch (const ESQLite3 &e) {
        // Masking with 0xff drops the extended result code and leaves the primary SQLITE_BUSY.
        EXPECT_EQ(e.code() & 0xff, SQLITE_BUSY);
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("SQLite3 Error 5 - "))) << e.what();
    }
    // After the failure main is still inside its transaction, so the unsaved mark is kept.
    EXPECT_FALSE(sqlite3_get_autocommit(main.get()));

    // Releasing the statement and committing ends other's read, so the next save succeeds and the
    // kept mark appears.
    reading.reset();
    ExecStatements(other.get(), kCommitSql);
    SaveReport(main.get());
    EXPECT_EQ(MarkCount(other.get()), 1);
}

TEST(SaveReport, WithoutAConnectionNothingHappens) {
    EXPECT_NO_THROW(SaveReport(nullptr));
}

} // namespace
