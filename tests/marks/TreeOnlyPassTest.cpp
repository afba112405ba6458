// A whole mark's pass may follow the tree's folders alone only while that
// reaches exactly the rows the full pass reaches; the connection learns it
// once and must unlearn it on every write that could make the two differ.
#include "MarksFixture.h"

#include "marks/uMarkHistory.h"
#include "marks/uMarkPropagation.h"
#include "marks/uTreeOnlyPass.h"

#include <QTemporaryDir>
#include <random>
#include <string>

namespace {

constexpr qint64 kRoot = -1;

// The rows a pass text writes from id (whatever their marks), by rowid.
SqliteStatement ReachedRows(sqlite3 *db, const char *updateText) {
    std::string sql = updateText;
    sql.erase(sql.find(" UPDATE check_and_comment_map"));
    sql += " SELECT rowid FROM check_and_comment_map WHERE id_parent IN below AND fileID <> ?2 ORDER BY rowid;";
    SqliteStatement st = Prepare(db, sql.c_str());
    EXPECT_TRUE(st) << sqlite3_errmsg(db);
    return st;
}

std::vector<qint64> RowsFrom(sqlite3_stmt *st, qint64 id) {
    std::vector<qint64> rows;
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 2, id);
    while (sqlite3_step(st) == SQLITE_ROW)
        rows.push_back(sqlite3_column_int64(st, 0));
    return rows;
}

// The first of ids from which the two passes reach different rows; 0 when none.
qint64 WhereThePassesDiffer(sqlite3 *db, const QList<qint64> &ids) {
    const SqliteStatement full = ReachedRows(db, TCheck_Helper::kDownwardUpdateText);
    const SqliteStatement treeOnly = ReachedRows(db, TCheck_Helper::kTreeDownwardUpdateText);
    if (!full || !treeOnly)
        return kRoot - 1;
    for (qint64 id : ids)
        if (RowsFrom(full.get(), id) != RowsFrom(treeOnly.get(), id))
            return id;
    return 0;
}

// Top / F / {S / {x, D / y}, a}, G beside F; every id 1 to 8 is an item.
class TreeOnlyPass : public MarksTest {
protected:
    static constexpr qint64 F = 1, S = 2, x = 3, D = 4, y = 5, a = 6, G = 7, Top = 8, Missing = 999;
    void SetUp() override {
        MarksTest::SetUp();
        AddTree();
    }
    void AddTree() {
        AddFolder(Top, kRoot);
        AddFolder(F, Top);
        AddFolder(S, F);
        AddFile(x, S);
        AddFolder(D, S);
        AddFile(y, D);
        AddFile(a, F);
        AddFolder(G, Top);
    }
    // A change of the tree makes the connection learn its rows again.
    void Relearn() {
        AddFile(900, kRoot);
        ExecStatements(db, "DELETE FROM struct_drive_table WHERE ID_FILE = 900;");
    }
    const QList<qint64> items{kRoot, F, S, x, D, y, a, G, Top, Missing, 0};
};

TEST_F(TreeOnlyPass, TheAnswerIsTrueExactlyWhereTheFoldersReachWhatTheRowsReach) {
    struct Case {
        const char *what;
        std::vector<MarkRowValues> rows;
        bool exact;
        qint64 folderUnderFile = 0; // a folder of the tree put under the file a
    };
    const Case cases[] = {
        {"no rows", {}, true},
        {"rows where the tree puts them, the root's own row among them",
         {{F, 1, 1, Top}, {S, 2, 0, F}, {x, 0, 0, S}, {D, 1, 1, S}, {y, 1, 1, D}, {a, 0, 0, F}, {kRoot, 2, 0, kRoot}},
         true},
        {"a row that is its own parent", {{x, 1, 1, x}, {S, 0, 0, F}}, true},
        {"rows without ids or parents", {{std::nullopt, 1, 1, S}, {x, 1, 1, std::nullopt}, {a, 0, 0, F}}, true},
        {"a folder's row under another parent, nothing hanging from it", {{D, 0, 0, G}}, true},
        {"a row for an item the tree does not hold, nothing under it", {{Missing, 1, 1, F}}, true},
        {"a file with a folder of the tree under it, the file without a row", {{y, 0, 0, D}}, true, 50},
        {"a file's row with a row under it", {{a, 0, 0, F}, {60, 0, 0, a}}, false},
        {"a folder's row under another parent, rows below it", {{S, 0, 0, G}, {x, 0, 0, S}}, false},
        {"a folder's row under another parent, a folder below it", {{S, 0, 0, G}, {y, 1, 1, D}}, false},
        {"a row for an item the tree does not hold, a row under it", {{Missing, 0, 0, F}, {y, 0, 0, Missing}}, false},
        {"a file's row with a folder of the tree under it", {{a, 0, 0, F}, {51, 0, 0, 50}}, false, 50},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        ExecStatements(db, "DELETE FROM check_and_comment_map; DELETE FROM struct_drive_table;");
        AddTree();
        if (tc.folderUnderFile)
            AddFolder(tc.folderUnderFile, a);
        PutMarks(db, tc.rows);
        EXPECT_EQ(TreeOnlyPassIsExact(db), tc.exact);
        EXPECT_EQ(WhereThePassesDiffer(db, items + QList<qint64>{tc.folderUnderFile}) == 0, tc.exact);
    }
}

TEST_F(TreeOnlyPass, AWriteOfTheConnectionThatLeadsAsideIsNotedAndARollbackTakesItBack) {
    PutMarks(db, {{a, 0, 0, F}, {S, 0, 0, F}, {x, 0, 0, S}});
    ASSERT_TRUE(TreeOnlyPassIsExact(db));

    struct Case {
        const char *what;
        const char *sql;
    };
    const Case cases[] = {
        {"a row under a file's row", "INSERT INTO check_and_comment_map(fileID, id_parent) VALUES (60, 6);"},
        {"a row under an item without a row, whose own row comes later",
         "INSERT INTO check_and_comment_map(fileID, id_parent) VALUES (61, 62);"
         "INSERT INTO check_and_comment_map(fileID, id_parent) VALUES (62, 1);"},
        {"a folder's row moved under another parent", "UPDATE check_and_comment_map SET id_parent = 7 WHERE fileID = 2;"},
        {"a file's row given the id of a folder with folders below",
         "UPDATE check_and_comment_map SET fileID = 2, id_parent = 7 WHERE fileID = 6;"},
        {"a folder of the tree, with a row in it, put under a file that has a row",
         "INSERT INTO check_and_comment_map(fileID, id_parent) VALUES (51, 50);"
         "INSERT INTO struct_drive_table(ID_FILE, ID_PARENT, IS_FOLDER) VALUES (50, 6, 1);"},
        {"a folder of the tree made a file",
         "UPDATE struct_drive_table SET IS_FOLDER = 0 WHERE ID_FILE = 2;"
         "INSERT INTO check_and_comment_map(fileID, id_parent) VALUES (4, 2);"},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        ExecStatements(db, "SAVEPOINT step;");
        ExecStatements(db, tc.sql);
        EXPECT_FALSE(TreeOnlyPassIsExact(db));
        EXPECT_NE(WhereThePassesDiffer(db, items), 0);
        ExecStatements(db, "ROLLBACK TO step; RELEASE step;");
        EXPECT_TRUE(TreeOnlyPassIsExact(db));
    }

    // Rows where the tree puts them, and marks and comments written, keep it.
    TInt64List changed;
    ApplyMark(db, CheckState::Ticked, changed, y);
    ApplyMark(db, CheckState::Unticked, changed, F);
    ExecStatements(db, "UPDATE check_and_comment_map SET comment = 'c', checked = 2;"
                       "DELETE FROM check_and_comment_map WHERE fileID = 6;");
    EXPECT_TRUE(TreeOnlyPassIsExact(db));
}

TEST_F(TreeOnlyPass, AWholeMarkReachesRowsBelowAFilesRowAndItsUndoTakesThemBack) {
    InstallUndoCapture(db);
    PutMarks(db, {{S, 0, 0, F}, {x, 0, 0, S}, {a, 0, 0, F}});
    ASSERT_TRUE(TreeOnlyPassIsExact(db));
    // Rows a damaged report hangs from the file a and from a folder of the
    // tree under it, written after the connection learned its rows.
    AddFolder(50, a);
    PutMarks(db, {{60, 0, 0, a}, {51, 0, 1, 50}});
    const std::vector<MarkRow> before = Rows();

    TInt64List changed;
    CaptureInto(db, 1);
    ApplyMark(db, CheckState::Ticked, changed, F);
    CaptureInto(db, 0);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{kRoot, 2, 0, kRoot},
                                            {F, 1, 1, Top},
                                            {S, 1, 1, F},
                                            {x, 1, 1, S},
                                            {a, 1, 1, F},
                                            {Top, 2, 0, kRoot},
                                            {51, 1, 1, 50},
                                            {60, 1, 1, a}}));
    RestoreSlot(db, 1);
    EXPECT_EQ(Rows(), before);
}

TEST_F(TreeOnlyPass, ALargeTableIsLearnedASliceAtATime) {
    // Rows for items the tree does not hold, nothing under them: plain.
    constexpr int kRows = 2 * kMarksRowsReadPerCall + 1;
    ExecStatements(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                           QByteArray::number(kRows) +
                           ") INSERT INTO check_and_comment_map(fileID, id_parent) SELECT 1000 + i, 1 FROM n;");
    EXPECT_FALSE(TreeOnlyPassIsExact(db));
    EXPECT_FALSE(TreeOnlyPassIsExact(db));
    EXPECT_TRUE(TreeOnlyPassIsExact(db));

    // A row that leads aside, in a later slice or among rows already read
    // (its rowid taken back from a deleted row).
    for (const bool early : {false, true}) {
        SCOPED_TRACE(early ? "among rows read" : "in a later slice");
        ExecStatements(db, "SAVEPOINT step;");
        Relearn();
        if (!early) // the second slice's first row gets a row under it
            ExecStatements(db, QByteArray("UPDATE check_and_comment_map SET id_parent = ") +
                                   QByteArray::number(1000 + kMarksRowsReadPerCall + 1) + " WHERE fileID = 1002;");
        EXPECT_FALSE(TreeOnlyPassIsExact(db));
        if (early) // the first slice's first row gets a row under it
            ExecStatements(db, "DELETE FROM check_and_comment_map WHERE rowid = 5;"
                               "INSERT INTO check_and_comment_map(id, fileID, id_parent) VALUES (5, 70, 1001);");
        EXPECT_FALSE(TreeOnlyPassIsExact(db));
        EXPECT_FALSE(TreeOnlyPassIsExact(db));
        EXPECT_FALSE(TreeOnlyPassIsExact(db));
        ExecStatements(db, "ROLLBACK TO step; RELEASE step;");
    }
    EXPECT_TRUE(TreeOnlyPassIsExact(db));
}

TEST_F(TreeOnlyPass, WhatTheConnectionCannotWatchIsLearnedAgainOrNotTrusted) {
    PutMarks(db, {{S, 0, 0, F}, {x, 0, 0, S}});
    ASSERT_TRUE(TreeOnlyPassIsExact(db));

    // The marks table made anew: the triggers went with the old one.
    ExecStatements(db, "DROP TABLE check_and_comment_map;");
    ExecStatements(db, kCreateMarksTableSql);
    PutMarks(db, {{S, 0, 0, F}, {x, 0, 0, S}});
    EXPECT_TRUE(TreeOnlyPassIsExact(db));
    PutMarks(db, {{S, 0, 0, G}});
    EXPECT_FALSE(TreeOnlyPassIsExact(db));
    ExecStatements(db, "DELETE FROM check_and_comment_map WHERE id_parent = 7;");
    Relearn();
    ASSERT_TRUE(TreeOnlyPassIsExact(db));

    // A temporary table that the pass would read or write instead of the report's.
    for (const QByteArray table : {"check_and_comment_map", "struct_drive_table"}) {
        SCOPED_TRACE(table.constData());
        ExecStatements(db, "CREATE TEMP TABLE " + table + " AS SELECT * FROM main." + table + ";");
        EXPECT_FALSE(TreeOnlyPassIsExact(db));
        ExecStatements(db, "DROP TABLE temp." + table + ";");
        EXPECT_TRUE(TreeOnlyPassIsExact(db));
    }

    // The view that stands in for a tree table without some shown columns
    // passes the report's rows through: the answer holds for the pass over it.
    ExecStatements(db, "CREATE TEMP VIEW struct_drive_table AS SELECT rowid AS rowid, *, NULL AS F_MORE"
                       " FROM main.struct_drive_table;");
    EXPECT_TRUE(TreeOnlyPassIsExact(db));
    EXPECT_EQ(WhereThePassesDiffer(db, items), 0);
    PutMarks(db, {{S, 0, 0, G}});
    EXPECT_FALSE(TreeOnlyPassIsExact(db));
    EXPECT_NE(WhereThePassesDiffer(db, items), 0);
    ExecStatements(db, "DROP VIEW temp.struct_drive_table;");

    // A connection that may not write even its temporary schema learns nothing.
    SqliteConnection other = OpenConnection(QStringLiteral(":memory:"));
    ReportBuilder{other.get()}.Add({.id = F, .parent = kRoot, .folder = true, .name = QStringLiteral("F")});
    ExecStatements(other.get(), kCreateMarksTableSql);
    ExecStatements(other.get(), "PRAGMA query_only = 1;");
    EXPECT_FALSE(TreeOnlyPassIsExact(other.get()));
}

TEST(TreeOnlyPassOnAFile, ACommitOfAnotherConnectionStartsTheLearningOver) {
    FreeCheckHelper();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("report.veskrep"));
    SqliteConnection viewer = OpenConnection(path);
    ReportBuilder{viewer.get()}
        .Add({.id = 1, .parent = kRoot, .folder = true, .name = QStringLiteral("F")})
        .Add({.id = 2, .parent = 1, .folder = true, .name = QStringLiteral("S")})
        .Add({.id = 3, .parent = 2, .folder = false, .name = QStringLiteral("x")})
        .Add({.id = 4, .parent = kRoot, .folder = true, .name = QStringLiteral("G")});
    ExecStatements(viewer.get(), kCreateMarksTableSql);
    PutMarks(viewer.get(), {{2, 0, 0, 1}, {3, 0, 0, 2}});
    ASSERT_TRUE(TreeOnlyPassIsExact(viewer.get()));

    SqliteConnection other = OpenConnection(path);
    ExecStatements(other.get(), "UPDATE check_and_comment_map SET id_parent = 4 WHERE fileID = 2;");
    EXPECT_FALSE(TreeOnlyPassIsExact(viewer.get()));
    ExecStatements(other.get(), "UPDATE check_and_comment_map SET id_parent = 1 WHERE fileID = 2;");
    EXPECT_TRUE(TreeOnlyPassIsExact(viewer.get()));
    FreeCheckHelper();
}

// Random reports, some damaged, under random operations and writes: whenever
// the answer is true, the two passes reach the same rows from every item.
TEST_F(MarksTest, OnRandomReportsTheAnswerNeverLetsThePassesDiffer) {
    for (const char *sql : kIndexSql)
        ExecStatements(db, sql);
    std::mt19937 random(20261214);
    const auto pick = [&random](const QList<qint64> &from) {
        return from[static_cast<int>(random() % from.size())];
    };
    int trueAnswers = 0, falseAnswers = 0;
    for (int report = 0; report < 60; ++report) {
        SCOPED_TRACE(report);
        FreeCheckHelper();
        ExecStatements(db, "DELETE FROM check_and_comment_map; DELETE FROM struct_drive_table;");
        const bool damaged = report % 2 == 1;
        QList<qint64> items, folders{kRoot}, files;
        QHash<qint64, qint64> parentOf;
        const int count = 5 + static_cast<int>(random() % 20);
        for (qint64 id = 1; id <= count; ++id) {
            // A damaged report hangs some items from files or from no item.
            qint64 parent = pick(folders);
            if (damaged && random() % 6 == 0)
                parent = random() % 2 == 0 && !files.isEmpty() ? pick(files) : 100 + id;
            const bool folder = random() % 3 == 0;
            AddItem(id, parent, folder);
            (folder ? folders : files).append(id);
            items.append(id);
            parentOf[id] = parent;
        }
        const QList<qint64> ids = items + QList<qint64>{kRoot, 100 + count / 2};
        // A row for the item under its parent, or, in a damaged report,
        // sometimes under another one, or for no item.
        const auto putRow = [&] {
            qint64 id = pick(ids);
            qint64 parent = parentOf.value(id, kRoot);
            if (damaged && random() % 3 == 0)
                parent = pick(ids);
            PutMarks(db, {{id, static_cast<qint64>(random() % 3), static_cast<qint64>(random() % 2), parent}});
        };
        for (int i = static_cast<int>(random() % 8); i > 0; --i)
            putRow();
        for (int step = 0; step < 10; ++step) {
            switch (random() % 5) {
            case 0:
                putRow();
                break;
            case 1:
                ExecStatements(db, "DELETE FROM check_and_comment_map WHERE rowid = (SELECT rowid FROM"
                                   " check_and_comment_map ORDER BY rowid LIMIT 1 OFFSET " +
                                       QByteArray::number(static_cast<int>(random() % 4)) + ");");
                break;
            case 2:
                ExecStatements(db, "SAVEPOINT step;");
                putRow();
                putRow();
                ExecStatements(db, "ROLLBACK TO step; RELEASE step;");
                break;
            default: {
                TInt64List changed;
                const CheckState states[] = {CheckState::Ticked, CheckState::Unticked, CheckState::PartlyTicked};
                try {
                    ApplyMark(db, states[random() % 3], changed, pick(ids));
                } catch (const EMissingItem &) {
                }
            }
            }
            if (TreeOnlyPassIsExact(db)) {
                ++trueAnswers;
                ASSERT_EQ(WhereThePassesDiffer(db, ids), 0) << "step " << step;
            } else {
                ++falseAnswers;
            }
        }
    }
    // Both answers were given, so both kinds of report were met.
    EXPECT_GT(trueAnswers, 100);
    EXPECT_GT(falseAnswers, 50);
}

} // namespace
