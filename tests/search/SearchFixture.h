/*
 * Builds a fresh in-memory SQLite report for every test, from the rows in SearchRows plus the
 * marks table, through ReportBuilder. SearchDbTest owns the connection that all its tests share.
 * Tests read a prepared search's result as a set of ids with Ids. They may add rows with Add
 * before searching, and these rows go into the same database.
 */
#pragma once
// A small report in memory for the search statements: the producer's tree
// table with names that need care, dates at the edges of a range, sizes at
// unit boundaries, a deleted file and identifiers above 32 bits.
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"
#include "report/uCheckHelper.h"
#include "support/MarkRows.h"
#include "support/ReportBuilder.h"
#include "report/uSQLiteFunc.h"

#include <QSet>
#include <QString>
#include <gtest/gtest.h>

// Parent -1 marks a top-level row. updated is the modification time that the date searches
// compare.
struct SearchRow {
    qint64 id;
    qint64 parent;
    bool folder;
    QString name;
    qint64 size = 0;
    QString updated = QStringLiteral("2013-01-01 12:00:00");
    bool deleted = false;
    qint64 childrenSize = 0;
};

constexpr qint64 kWideFolder = 5000000001LL; // needs more than 32 bits
constexpr qint64 kWideFile = 5000000002LL;

// 10240 is exactly 10 KB, 2048 and 2049 straddle 2 KB, 1048576 is 1 MB and 11 is 5 GB. 4 and 5 sit
// on the ends of the modified range used by the tests, with 6 and 7 one second outside it. 6 is
// the only deleted row, and 10 has an empty name.
inline QList<SearchRow> SearchRows() {
    return {
        {1, -1, true, QStringLiteral("docs"), 0, QStringLiteral("2013-01-01 12:00:00"), false, 777},
        {2, 1, true, QStringLiteral("sub")},
        {3, 2, true, QStringLiteral("deep")},
        {kWideFolder, 1, true, QStringLiteral("wide")},
        {4, -1, false, QStringLiteral("report.doc"), 10240, QStringLiteral("2013-10-26 00:00:00")},
        {5, 1, false, QStringLiteral("Report.tmp.doc"), 20000, QStringLiteral("2013-11-25 23:59:59")},
        {6, 2, false, QStringLiteral("it's \"quoted\".txt"), 5, QStringLiteral("2013-11-26 00:00:00"), true},
        {7, 3, false, QStringLiteral("100%.txt"), 1048576, QStringLiteral("2013-10-25 23:59:59")},
        {8, 3, false, QStringLiteral("a_b.txt"), 2048},
        {9, 3, false, QStringLiteral("axb.txt"), 2049},
        {10, -1, false, QString(), 0},
        {11, 3, false, QStringLiteral("huge.bin"), 5LL * 1024 * 1024 * 1024},
        {kWideFile, kWideFolder, false, QStringLiteral("inside.doc"), 1},
    };
}

class SearchDbTest : public ::testing::Test {
protected:
    // FreeCheckHelper runs before and after each test. ":memory:" gives every connection its own
    // empty database, so no rows carry over between tests.
    void SetUp() override {
        FreeCheckHelper();
        conn = OpenConnection(QStringLiteral(":memory:"));
        db = conn.get();
        ReportBuilder report(db);
        ExecStatements(db, kCreateMarksTableSql);
        for (const SearchRow &r : SearchRows())
            report.Add(Producer(r));
    }
    void TearDown() override {
        FreeCheckHelper();
        conn.reset();
    }

    void Add(const SearchRow &r) { ReportBuilder::Existing(db).Add(Producer(r)); }
    // Every row gets the same creation and access times and flags 7. The created-range cases
    // depend on that shared creation time.
    static ProducerRow Producer(const SearchRow &r) {
        return {.id = r.id, .parent = r.parent, .folder = r.folder, .name = r.name, .size = r.size,
                .deleted = r.deleted, .childrenSize = r.childrenSize, .created = QStringLiteral("2013-01-01 08:00:00"),
                .updated = r.updated, .accessed = QStringLiteral("2013-01-02 08:00:00"), .flags = 7};
    }

    // The ids a prepared search finds.
    static QSet<qint64> Ids(sqlite3_stmt *st) {
        // Column 0 is ID_FILE, the first in the select list. The loop consumes the rows, and a
        // null statement gives an empty set.
        QSet<qint64> ids;
        while (st && sqlite3_step(st) == SQLITE_ROW)
            ids.insert(sqlite3_column_int64(st, 0));
        return ids;
    }

    // Built from the row list, not the database, so rows added with Add are not in it.
    QSet<qint64> AllIds() const {
        QSet<qint64> ids;
        for (const SearchRow &r : SearchRows())
            ids.insert(r.id);
        return ids;
    }

    SqliteConnection conn;
    sqlite3 *db = nullptr;
};
