#include "MarksFixture.h"

#include "report/ESQLite3.h"
#include "marks/uComments.h"
#include "marks/uMarkPropagation.h"

#include <QRegularExpression>
#include <QStringList>
#include <functional>

namespace {

constexpr qint64 kRoot = -1;

TEST(MarkConversion, SixStatesToThreeMarksAndBack) {
    EXPECT_EQ(CheckStateToMark(CheckState::Unticked), 0);
    EXPECT_EQ(CheckStateToMark(CheckState::UntickedPressed), 0);
    EXPECT_EQ(CheckStateToMark(CheckState::Ticked), 1);
    EXPECT_EQ(CheckStateToMark(CheckState::TickedPressed), 1);
    EXPECT_EQ(CheckStateToMark(CheckState::PartlyTicked), 2);
    EXPECT_EQ(CheckStateToMark(CheckState::PartlyTickedPressed), 2);
    EXPECT_EQ(MarkToCheckState(1), CheckState::Ticked);
    EXPECT_EQ(MarkToCheckState(2), CheckState::PartlyTicked);
    for (int other : {0, 3, -1, 100})
        EXPECT_EQ(MarkToCheckState(other), CheckState::Unticked) << other;
}

class StoreRules : public MarksTest {
protected:
    void Store(CheckState state, qint64 id) { SharedCheckHelper(db).StoreMark(CheckStateToMark(state), id); }
};

TEST_F(StoreRules, OneRowPerItemAndCheckForFolderFollowsWholeMarksOnly) {
    constexpr qint64 F = 1, a = 2;
    AddFolder(F, kRoot);
    AddFile(a, F);
    struct Case {
        std::vector<MarkRow> before;
        CheckState state;
        MarkRow after;
    };
    const Case cases[] = {
        {{}, CheckState::Ticked, {a, 1, 1, F}},
        {{}, CheckState::Unticked, {a, 0, 0, F}},
        {{}, CheckState::PartlyTicked, {a, 2, 0, F}},
        {{{a, 1, 1, F}}, CheckState::PartlyTicked, {a, 2, 1, F}},
        {{{a, 0, 0, F}}, CheckState::PartlyTicked, {a, 2, 0, F}},
        {{{a, 2, 1, F}}, CheckState::Unticked, {a, 0, 0, F}},
        {{{a, 2, 0, F}}, CheckState::Ticked, {a, 1, 1, F}},
        {{{a, 1, 1, F}}, CheckState::Ticked, {a, 1, 1, F}},
        // id_parent is written once, when the row is inserted.
        {{{a, 0, 0, 555}}, CheckState::Ticked, {a, 1, 1, 555}},
        // Pressed states store like their plain ones.
        {{}, CheckState::TickedPressed, {a, 1, 1, F}},
        {{{a, 1, 1, F}}, CheckState::PartlyTickedPressed, {a, 2, 1, F}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &tc = cases[i];
        SCOPED_TRACE(i);
        ExecStatements(db, "DELETE FROM check_and_comment_map;");
        for (const MarkRow &r : tc.before)
            PutMarks(db, {{r.fileID, r.checked, r.checkForFolder, r.idParent}});
        Store(tc.state, a);
        EXPECT_EQ(Rows(), (std::vector<MarkRow>{tc.after}));
    }

    // An item the tree does not hold: id_parent -1, still one row.
    ExecStatements(db, "DELETE FROM check_and_comment_map;");
    Store(CheckState::Ticked, 99);
    Store(CheckState::PartlyTicked, 99);
    Store(CheckState::Unticked, 99);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{99, 0, 0, kRoot}}));
}

TEST_F(StoreRules, WholeMarkReachesEveryStoredRowBelowAndCreatesNone) {
    // F / S / D / x, plus y without a row under S, and G beside F.
    constexpr qint64 F = 1, S = 2, D = 3, x = 4, y = 5, G = 6;
    AddFolder(F, kRoot);
    AddFolder(S, F);
    AddFolder(D, S);
    AddFile(x, D);
    AddFile(y, S);
    AddFolder(G, kRoot);
    PutMarks(db, {{S, 2, 1, F},
                  {D, 0, 0, S},
                  {x, 0, 1, D},
                  {G, 0, 0, kRoot}});

    Store(CheckState::Ticked, F);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{F, 1, 1, kRoot}, {S, 1, 1, F}, {D, 1, 1, S}, {x, 1, 1, D}, {G, 0, 0, kRoot}}));

    // Partly ticked does not flow down.
    Store(CheckState::PartlyTicked, F);
    Store(CheckState::Unticked, S);
    Store(CheckState::PartlyTicked, S);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{F, 2, 1, kRoot}, {S, 2, 0, F}, {D, 0, 0, S}, {x, 0, 0, D}, {G, 0, 0, kRoot}}));
}

TEST_F(StoreRules, WholeMarkReachesRowsBelowItemsWithoutRows) {
    // F / S / D / x: only x has a row, nothing in between; a row under a
    // file whose parent link is damaged is reached through its parent's row,
    // and so is one in a folder (without a row) under such a file.
    constexpr qint64 F = 1, S = 2, D = 3, x = 4, odd = 5, under = 6, odd2 = 7, folderIn = 8, deep = 9;
    AddFolder(F, kRoot);
    AddFolder(S, F);
    AddFolder(D, S);
    AddFile(x, D);
    AddFile(odd, D);
    AddFile(under, odd);
    AddFile(odd2, D);
    AddFolder(folderIn, odd2);
    AddFile(deep, folderIn);
    PutMarks(db, {{x, 0, 0, D},
                  {odd, 0, 0, D},
                  {under, 0, 0, odd},
                  {odd2, 0, 0, D},
                  {deep, 0, 0, folderIn}});
    Store(CheckState::Ticked, F);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{F, 1, 1, kRoot},
                                            {x, 1, 1, D},
                                            {odd, 1, 1, D},
                                            {under, 1, 1, odd},
                                            {odd2, 1, 1, D},
                                            {deep, 1, 1, folderIn}}));
    Store(CheckState::Unticked, S);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{F, 1, 1, kRoot},
                                            {S, 0, 0, F},
                                            {x, 0, 0, D},
                                            {odd, 0, 0, D},
                                            {under, 0, 0, odd},
                                            {odd2, 0, 0, D},
                                            {deep, 0, 0, folderIn}}));
}

TEST_F(MarksTest, DownwardPassOverParentLinksInACycleEnds) {
    // Damaged rows and items: A's parent is B and B's is A; c sits in A.
    constexpr qint64 A = 1, B = 2, c = 3;
    AddFolder(A, B);
    AddFolder(B, A);
    AddFile(c, A);
    PutMarks(db, {{A, 0, 0, B},
                  {B, 0, 0, A},
                  {c, 0, 0, A}});
    SharedCheckHelper(db).PropagateDown(1, A);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{A, 0, 0, B}, {B, 1, 1, A}, {c, 1, 1, A}}));
}

TEST_F(MarksTest, WritesRaiseDatabaseErrors) {
    AddFolder(1, kRoot);
    PutMarks(db, {{1, 0, 0, kRoot}});
    ExecStatements(db, "PRAGMA query_only = ON;");
    TCheck_Helper &helper = SharedCheckHelper(db);
    EXPECT_THROW(helper.PropagateDown(1, kRoot), ESQLite3);
    EXPECT_THROW(helper.PropagateDown(1, 1), ESQLite3);
    EXPECT_THROW(helper.StoreMark(1, 1), ESQLite3);
    EXPECT_THROW(helper.StoreMark(1, 2), ESQLite3) << "insert";
    EXPECT_THROW(helper.StoreComment(1, QStringLiteral("x")), ESQLite3);
    ExecStatements(db, "PRAGMA query_only = OFF;");
    helper.StoreMark(1, 1);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{1, 1, 1, kRoot}}));
}

TEST_F(MarksTest, HelperFollowsTheConnectionItIsAskedFor) {
    TCheck_Helper &first = SharedCheckHelper(db);
    EXPECT_EQ(&SharedCheckHelper(db), &first);
    SqliteConnection other = OpenConnection(QStringLiteral(":memory:"));
    EXPECT_EQ(SharedCheckHelper(other.get()).connection(), other.get());
    FreeCheckHelper();
    EXPECT_EQ(SharedCheckHelper(db).connection(), db);
}

// A mark decided from a question that failed would be silently wrong: the
// questions raise, and only the display's read answers "no row".
TEST_F(MarksTest, QuestionsOnAMissingTableRaise) {
    ExecStatements(db, "DROP TABLE check_and_comment_map;");
    TCheck_Helper &helper = SharedCheckHelper(db);
    int stored = 1, storedWhole = 1;
    EXPECT_THROW(helper.LookupMark(1, stored, storedWhole), ESQLite3);
    CheckState mark = CheckState::Ticked, whole = CheckState::Ticked;
    EXPECT_THROW(helper.HasTickedChild(1), ESQLite3);
    EXPECT_THROW(helper.HasChildWithoutMark(1), ESQLite3);
    EXPECT_THROW(helper.IsTickedAsWhole(1), ESQLite3);
    EXPECT_FALSE(ReadMark(db, 1, mark, whole));
    EXPECT_EQ(mark, CheckState::Unticked);
}

} // namespace

namespace {

// A write that fails half way through an operation takes the whole
// operation back: the item's row is not left without its ancestors'.
TEST_F(MarksTest, AFailedOperationLeavesTheTableAsItWas) {
    constexpr qint64 F = 1, a = 2, b = 3;
    AddFolder(F, kRoot);
    AddFile(a, F);
    AddFile(b, F);
    PutMarks(db, {{b, 1, 1, F}});
    ExecStatements(db, "BEGIN;");
    // The parent's row is refused; the child's write before it went through.
    ExecStatements(db, "CREATE TEMP TRIGGER refuse_parent BEFORE INSERT ON check_and_comment_map "
                       "WHEN NEW.fileID = 1 BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    const std::vector<MarkRow> before = Rows();
    TInt64List changed;
    EXPECT_THROW(ApplyMark(db, CheckState::Ticked, changed, a), ESQLite3);
    EXPECT_EQ(Rows(), before);
    EXPECT_THROW(WriteComment(db, QStringLiteral("x"), F), ESQLite3);
    EXPECT_EQ(Rows(), before);
    EXPECT_FALSE(sqlite3_get_autocommit(db)) << "the user's transaction stays open";

    ExecStatements(db, "DROP TRIGGER refuse_parent;");
    ApplyMark(db, CheckState::Ticked, changed, a);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{kRoot, 1, 1, kRoot}, {F, 1, 1, kRoot}, {a, 1, 1, F}, {b, 1, 1, F}}));
    ExecStatements(db, "COMMIT;");
}

} // namespace
