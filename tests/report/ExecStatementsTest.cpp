/*
 * Checks the SQLite helpers on in-memory databases. ExecStatements runs a string of statements in
 * order and throws ESQLite3 at the first failure. CheckResult passes only OK, ROW and DONE. The
 * text helpers move strings between QString and SQLite without losing characters.
 */
#include "report/ESQLite3.h"
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"

#include <gtest/gtest.h>

namespace {

SqliteConnection MemoryDb() { return OpenConnection(QStringLiteral(":memory:")); }

int CountRows(sqlite3 *db, const char *sql) {
    SqliteStatement st = Prepare(db, sql);
    // Gives the first column of the first row, or -1 when the query returns no row.
    return sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int(st.get(), 0) : -1;
}

TEST(ExecStatements, RunsEveryStatementAndRaisesOnTheFirstError) {
    auto db = MemoryDb();
    ExecStatements(db.get(), "CREATE TABLE t(a); INSERT INTO t VALUES(1);  ");
    EXPECT_EQ(CountRows(db.get(), "SELECT count(*) FROM t"), 1);

    try {
        // Each statement takes effect on its own, so the first insert stays even though the second
        // statement fails.
        ExecStatements(db.get(), "INSERT INTO t VALUES(2); INSERT INTO missing VALUES(3);");
        FAIL() << "no exception";
    } catch (const ESQLite3 &e) {
        EXPECT_EQ(e.code(), SQLITE_ERROR);
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("SQLite3 Error 1 - no such table")))
            << e.what();
    }
    // The first statement took effect before the second failed.
    EXPECT_EQ(CountRows(db.get(), "SELECT count(*) FROM t"), 2);
}

TEST(ExecStatements, WithoutConnectionDoesNothing) {
    // With no connection, the text is never parsed and nothing is thrown.
    EXPECT_NO_THROW(ExecStatements(nullptr, "this is not sql"));
}

TEST(CheckResult, PassesOkRowDoneOnly) {
    EXPECT_NO_THROW(CheckResult(SQLITE_OK, nullptr));
    EXPECT_NO_THROW(CheckResult(SQLITE_ROW, nullptr));
    EXPECT_NO_THROW(CheckResult(SQLITE_DONE, nullptr));
    try {
        CheckResult(SQLITE_MISUSE, nullptr);
        FAIL() << "no exception";
    } catch (const ESQLite3 &e) {
        // With no connection, the text holds only the code, 21 here, and no message.
        EXPECT_EQ(e.text(), QStringLiteral("SQLite3 Error 21"));
    }
}

TEST(TextConvert, RoundTripsOutsideTheBasicPlaneAndReplacesMalformedBytes) {
    auto db = MemoryDb();
    ExecStatements(db.get(), "CREATE TABLE t(s TEXT);");
    // The emoji lies outside the basic plane, so it is stored as a surrogate pair in QString and
    // must survive the trip through UTF-8.
    const QString name = QStringLiteral("Отчёт ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(".txt");
    SqliteStatement ins = Prepare(db.get(), "INSERT INTO t VALUES(?)");
    BindText(ins.get(), 1, name);
    ASSERT_EQ(sqlite3_step(ins.get()), SQLITE_DONE);
    // The byte 0xff is invalid UTF-8 between A and B, and ColumnText must read it back as U+FFFD.
    ExecStatements(db.get(), "INSERT INTO t VALUES(CAST(x'41ff42' AS TEXT));");

    SqliteStatement sel = Prepare(db.get(), "SELECT s FROM t ORDER BY rowid");
    ASSERT_EQ(sqlite3_step(sel.get()), SQLITE_ROW);
    EXPECT_EQ(ColumnText(sel.get(), 0), name);
    ASSERT_EQ(sqlite3_step(sel.get()), SQLITE_ROW);
    EXPECT_EQ(ColumnText(sel.get(), 0), QStringLiteral("A\uFFFDB"));
}

} // namespace
