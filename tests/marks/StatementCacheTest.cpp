// The helper keeps its statements compiled between calls: no use may leave
// one mid-step (it would hold a read lock), none may outlive its connection,
// and a failure must not spoil later uses.
#include "MarksFixture.h"

#include "marks/uComments.h"
#include "marks/uMarkPropagation.h"
#include "report/ESQLite3.h"

#include <functional>
#include <string>

namespace {

constexpr qint64 kRoot = -1;

// Statements of the connection that were stepped and not reset.
int StatementsMidStep(sqlite3 *db) {
    int busy = 0;
    for (sqlite3_stmt *st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        busy += sqlite3_stmt_busy(st) ? 1 : 0;
    return busy;
}

int Statements(sqlite3 *db) {
    int count = 0;
    for (sqlite3_stmt *st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        ++count;
    return count;
}

class StatementCache : public MarksTest {
protected:
    // F / S / D / x, with y beside D and G beside F; every item has a row.
    static constexpr qint64 F = 1, S = 2, D = 3, x = 4, y = 5, G = 6;
    void SetUp() override {
        MarksTest::SetUp();
        AddFolder(F, kRoot);
        AddFolder(S, F);
        AddFolder(D, S);
        AddFile(x, D);
        AddFile(y, S);
        AddFolder(G, kRoot);
        PutMarks(db, {{F, 0, 0, kRoot},
                      {S, 0, 0, F},
                      {D, 0, 0, S},
                      {x, 0, 0, D},
                      {y, 0, 0, S},
                      {G, 0, 0, kRoot}});
    }

    // F's whole mark on F and every row below it.
    std::vector<MarkRow> AllRows(int mark) const {
        return {{F, mark, mark, kRoot}, {S, mark, mark, F}, {D, mark, mark, S},
                {x, mark, mark, D},     {y, mark, mark, S}, {G, 0, 0, kRoot}};
    }
};

TEST_F(StatementCache, EveryUseLeavesNoStatementMidStep) {
    CheckState mark, whole;
    QString comment;
    TCheck_Helper &helper = SharedCheckHelper(db);
    // Questions that find a row stop after their first step: the reset must
    // come from the helper, not from stepping to the end.
    const std::pair<const char *, std::function<bool()>> uses[] = {
        {"ReadMark, row", [&] { return ReadMark(db, x, mark, whole); }},
        {"ReadMark, no row", [&] { return !ReadMark(db, 999, mark, whole); }},
        {"ParentOf", [&] { return helper.ParentOf(x) == D; }},
        {"HasUntickedChild", [&] { return helper.HasUntickedChild(S); }},
        {"HasChildWithoutMark", [&] { return !helper.HasChildWithoutMark(S); }},
        {"WriteComment", [&] { WriteComment(db, QStringLiteral("note"), y); return true; }},
        {"ReadComment, row", [&] { return ReadComment(db, y, comment) && comment == QStringLiteral("note"); }},
        {"ReadComment, no row", [&] { return !ReadComment(db, 999, comment); }},
        {"ApplyMark", [&] { TInt64List changed; ApplyMark(db, CheckState::Ticked, changed, x); return true; }},
        {"HasTickedChild", [&] { return helper.HasTickedChild(D); }},
        {"IsTickedAsWhole", [&] { return helper.IsTickedAsWhole(x); }},
        {"StoreMark, nested pass", [&] { helper.StoreMark(1, F); return true; }},
        {"StoreMark, unticked", [&] { helper.StoreMark(0, F); return true; }},
    };
    for (const auto &[name, use] : uses) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(use());
        EXPECT_EQ(StatementsMidStep(db), 0);
    }
    // The tick of x went up to the root; the folder's later whole marks
    // reached every row below it.
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{kRoot, 2, 0, kRoot}, {F, 0, 0, kRoot}, {S, 0, 0, F}, {D, 0, 0, S},
                                            {x, 0, 0, D}, {y, 0, 0, S}, {G, 0, 0, kRoot}}));
    // Kept, not compiled once per use.
    const int kept = Statements(db);
    EXPECT_GT(kept, 0);
    for (int i = 0; i < 3; ++i)
        for (const auto &[name, use] : uses)
            use();
    EXPECT_EQ(Statements(db), kept);
}

TEST_F(StatementCache, AFailedDownwardPassRaisesAndLaterPassesWork) {
    // The pass fails part way: nothing is left mid-step and later passes work.
    // A temporary trigger: the triggers stored in a report never run.
    ExecStatements(db, "CREATE TEMP TRIGGER refuse_x BEFORE UPDATE ON check_and_comment_map WHEN NEW.fileID = 4 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    TCheck_Helper &helper = SharedCheckHelper(db);
    try {
        helper.StoreMark(1, F);
        ADD_FAILURE() << "no error raised";
    } catch (const ESQLite3 &e) {
        EXPECT_NE(e.text().indexOf(QStringLiteral("refused")), -1) << e.text().toStdString();
    }
    EXPECT_EQ(StatementsMidStep(db), 0);
    EXPECT_THROW(helper.PropagateDown(1, D), ESQLite3);
    EXPECT_EQ(StatementsMidStep(db), 0);

    ExecStatements(db, "DROP TRIGGER refuse_x;");
    helper.StoreMark(1, F);
    EXPECT_EQ(Rows(), AllRows(1));
    helper.StoreMark(0, F);
    EXPECT_EQ(Rows(), AllRows(0));
    EXPECT_EQ(StatementsMidStep(db), 0);
}

TEST_F(StatementCache, TheMarksTableReplacedUnderKeptStatements) {
    CheckState mark, whole;
    QString comment;
    WriteComment(db, QStringLiteral("old"), x);
    ASSERT_TRUE(ReadMark(db, x, mark, whole));
    ASSERT_TRUE(ReadComment(db, x, comment));

    ExecStatements(db, "DROP TABLE check_and_comment_map;");
    EXPECT_FALSE(ReadMark(db, x, mark, whole));
    EXPECT_FALSE(ReadComment(db, x, comment));
    EXPECT_THROW(SharedCheckHelper(db).HasUntickedChild(S), ESQLite3);
    EXPECT_THROW(SharedCheckHelper(db).PropagateDown(1, F), ESQLite3);

    // Another layout of the same table: the columns are read by name again.
    ExecStatements(db, "CREATE TABLE check_and_comment_map(checkForFolder INTEGER, id_parent INTEGER, "
                       "fileID INTEGER, checked INTEGER, comment TEXT, flag INTEGER, id INTEGER PRIMARY KEY);");
    PutMarks(db, {{x, 2, 1, D},
                  {D, 0, 0, S}});
    ExecStatements(db, "UPDATE check_and_comment_map SET comment = 'new' WHERE fileID = 4;");
    ASSERT_TRUE(ReadMark(db, x, mark, whole));
    EXPECT_EQ(mark, CheckState::PartlyTicked);
    EXPECT_EQ(whole, CheckState::Ticked);
    EXPECT_TRUE(ReadComment(db, x, comment));
    EXPECT_EQ(comment, QStringLiteral("new"));
    SharedCheckHelper(db).StoreMark(1, D);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{D, 1, 1, S}, {x, 1, 1, D}}));
    EXPECT_EQ(StatementsMidStep(db), 0);
}

TEST_F(StatementCache, BoundToOneConnectionAndFinalizedWhenReboundOrFreed) {
    SqliteConnection otherConn = OpenConnection(QStringLiteral(":memory:"));
    sqlite3 *other = otherConn.get();
    ReportBuilder(other).Add({.id = 4, .parent = 77});
    ExecStatements(other, kCreateMarksTableSql);
    PutMarks(other, {{4, 2, 0, 77, "other"}});
    ExecStatements(db, "UPDATE check_and_comment_map SET checked = 1, comment = 'this' WHERE fileID = 4;");

    CheckState mark, whole;
    QString comment;
    const auto expectAnswers = [&](sqlite3 *conn, CheckState wantMark, const char *wantComment, qint64 wantParent) {
        EXPECT_TRUE(ReadMark(conn, x, mark, whole));
        EXPECT_EQ(mark, wantMark);
        EXPECT_TRUE(ReadComment(conn, x, comment));
        EXPECT_EQ(comment, QString::fromLatin1(wantComment));
        EXPECT_EQ(GetParentId(conn, x), wantParent);
    };
    expectAnswers(db, CheckState::Ticked, "this", D);
    EXPECT_GT(Statements(db), 0);
    expectAnswers(other, CheckState::PartlyTicked, "other", 77);
    EXPECT_EQ(Statements(db), 0) << "rebinding finalizes the statements of the old connection";
    expectAnswers(db, CheckState::Ticked, "this", D);
    EXPECT_EQ(Statements(other), 0);

    // Asked without a connection, the comment read leaves the helper alone.
    EXPECT_FALSE(ReadComment(nullptr, x, comment));
    EXPECT_EQ(&SharedCheckHelper(db), &SharedCheckHelper(db));
    EXPECT_GT(Statements(db), 0);

    FreeCheckHelper();
    EXPECT_EQ(Statements(db), 0);
    // Nothing of the helper keeps the connection from closing at once.
    EXPECT_EQ(sqlite3_close(otherConn.release()), SQLITE_OK);
}

// Marks rows of a tree: a long chain, each link with a file row beside it, and at the top a folder with three sub-folders of
// three files each, so a level resumes stepping after the levels below it
// have used their own statements.
constexpr std::size_t kChainLength = 300;

class DeepPass : public MarksTest {
protected:
    void SetUp() override {
        MarksTest::SetUp();
        ExecStatements(db, "BEGIN;");
        qint64 next = 1000;
        std::vector<MarkRowValues> marks{{kTop, 0, 0, kRoot}};
        qint64 parent = kTop;
        for (std::size_t depth = 0; depth < kChainLength + 40; ++depth) {
            const qint64 link = next++;
            marks.push_back({link, 0, 0, parent});
            marks.push_back({next++, 0, 0, parent});
            parent = link;
        }
        for (qint64 sub = 0; sub < 3; ++sub) {
            const qint64 folder = next++;
            marks.push_back({folder, 0, 0, kTop});
            for (int file = 0; file < 3; ++file)
                marks.push_back({next++, 0, 0, folder});
        }
        PutMarks(db, marks);
        ExecStatements(db, "COMMIT;");
        rows = static_cast<int>(next - 1000) + 1;
    }

    int RowsWith(int checked) const {
        int n = 0;
        for (const MarkRow &r : Rows())
            n += r.checked == checked ? 1 : 0;
        return n;
    }

    static constexpr qint64 kTop = 1;
    int rows = 0;
};

TEST_F(DeepPass, EveryRowAtAnyDepthIsReachedPassAfterPass) {
    TCheck_Helper &helper = SharedCheckHelper(db);
    for (CheckState state : {CheckState::Ticked, CheckState::Unticked, CheckState::Ticked}) {
        helper.StoreMark(CheckStateToMark(state), kTop);
        EXPECT_EQ(RowsWith(CheckStateToMark(state)), rows);
        EXPECT_EQ(StatementsMidStep(db), 0);
    }
    // A pass from a level inside the chain reaches only what is below it.
    helper.PropagateDown(0, 1000 + 2 * 100);
    const int below = 2 * (static_cast<int>(kChainLength) + 40 - 101);
    EXPECT_EQ(RowsWith(0), below);
    EXPECT_EQ(StatementsMidStep(db), 0);
}

} // namespace
