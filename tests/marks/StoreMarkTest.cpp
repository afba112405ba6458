#include "MarksFixture.h"

#include "report/ESQLite3.h"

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

// Both stores, the statement one of TCheck_Helper and the formatted one used
// by the folder expansion, must follow the same rules.
using StoreFn = std::function<void(sqlite3 *, CheckState, qint64)>;

class StoreRules : public MarksTest, public ::testing::WithParamInterface<const char *> {
protected:
    void Store(CheckState state, qint64 id) {
        if (std::string(GetParam()) == "StoreMark")
            SharedCheckHelper(db).StoreMark(state, id);
        else
            SetItemMark(db, state, id);
    }
};

TEST_P(StoreRules, OneRowPerItemAndCheckForFolderFollowsWholeMarksOnly) {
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
            PutRow(r.fileID, r.checked, r.checkForFolder, r.idParent);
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

TEST_P(StoreRules, WholeMarkReachesEveryStoredRowBelowAndCreatesNone) {
    // F / S / D / x, plus y without a row under S, and G beside F.
    constexpr qint64 F = 1, S = 2, D = 3, x = 4, y = 5, G = 6;
    AddFolder(F, kRoot);
    AddFolder(S, F);
    AddFolder(D, S);
    AddFile(x, D);
    AddFile(y, S);
    AddFolder(G, kRoot);
    PutRow(S, 2, 1, F);
    PutRow(D, 0, 0, S);
    PutRow(x, 0, 1, D);
    PutRow(G, 0, 0, kRoot);

    Store(CheckState::Ticked, F);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{F, 1, 1, kRoot}, {S, 1, 1, F}, {D, 1, 0, S}, {x, 1, 1, D}, {G, 0, 0, kRoot}}));

    // Partly ticked does not flow down.
    Store(CheckState::PartlyTicked, F);
    Store(CheckState::Unticked, S);
    Store(CheckState::PartlyTicked, S);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{F, 2, 1, kRoot}, {S, 2, 0, F}, {D, 0, 0, S}, {x, 0, 1, D}, {G, 0, 0, kRoot}}));
}

INSTANTIATE_TEST_SUITE_P(BothStores, StoreRules, ::testing::Values("StoreMark", "SetItemMark"));

// Counts the downward updates the connection runs, by the parent they name.
class DownwardPass : public MarksTest {
protected:
    void SetUp() override {
        MarksTest::SetUp();
        sqlite3_trace_v2(
            db, SQLITE_TRACE_STMT,
            [](unsigned, void *ctx, void *stmt, void *) {
                static const QRegularExpression downward(
                    QStringLiteral("^UPDATE check_and_comment_map SET checked = \\d+ WHERE \\(id_parent = (-?\\d+)\\);"));
                // With its bound values, so each update names its parent.
                char *expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(stmt));
                const QString sql = QString::fromUtf8(expanded);
                sqlite3_free(expanded);
                const QRegularExpressionMatch m = downward.match(sql);
                if (m.hasMatch())
                    static_cast<QStringList *>(ctx)->append(m.captured(1));
                return 0;
            },
            &updates);
    }
    QStringList updates;
};

TEST_F(DownwardPass, RootRowIsEnteredOnce) {
    constexpr qint64 F = 1, a = 2;
    AddFolder(F, kRoot);
    AddFile(a, F);
    PutRow(kRoot, 2, 0, kRoot);
    PutRow(F, 2, 0, kRoot);
    PutRow(a, 0, 0, F);

    SharedCheckHelper(db).StoreMark(CheckState::Ticked, kRoot);
    EXPECT_EQ(updates, (QStringList{"-1", "1", "2"}));
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{kRoot, 1, 1, kRoot}, {F, 1, 0, kRoot}, {a, 1, 0, F}}));
}

TEST_F(DownwardPass, MarksRowsLinkedInACycleAreEnteredOnce) {
    // Damaged rows: A's id_parent is B and B's is A.
    constexpr qint64 A = 10, B = 11, c = 12;
    PutRow(A, 0, 0, B);
    PutRow(B, 0, 0, A);
    PutRow(c, 0, 0, B);
    SharedCheckHelper(db).PropagateDown(CheckState::Ticked, A);
    EXPECT_EQ(updates.size(), 3); // A, B, c
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{A, 1, 0, B}, {B, 1, 0, A}, {c, 1, 0, B}}));
}

TEST_F(MarksTest, DownwardPassRaisesDatabaseErrors) {
    PutRow(1, 0, 0, kRoot);
    // A temporary trigger: the triggers stored in a report never run.
    ExecStatements(db, "CREATE TEMP TRIGGER no_marks BEFORE UPDATE ON check_and_comment_map "
                       "BEGIN SELECT RAISE(ABORT, 'read only'); END;");
    EXPECT_THROW(SharedCheckHelper(db).PropagateDown(CheckState::Ticked, kRoot), ESQLite3);
    EXPECT_THROW(SetItemMark(db, CheckState::Ticked, 1), ESQLite3);
}

TEST_F(MarksTest, HelperFollowsTheConnectionItIsAskedFor) {
    TCheck_Helper &first = SharedCheckHelper(db);
    EXPECT_EQ(&SharedCheckHelper(db), &first);
    SqliteConnection other = OpenConnection(QStringLiteral(":memory:"));
    EXPECT_EQ(SharedCheckHelper(other.get()).connection(), other.get());
    FreeCheckHelper();
    EXPECT_EQ(SharedCheckHelper(db).connection(), db);
}

TEST_F(MarksTest, QuestionsOnAMissingTableAnswerNoRow) {
    ExecStatements(db, "DROP TABLE check_and_comment_map;");
    TCheck_Helper &helper = SharedCheckHelper(db);
    CheckState mark = CheckState::Ticked, whole = CheckState::Ticked;
    EXPECT_FALSE(helper.LookupMark(1, mark, whole));
    EXPECT_EQ(mark, CheckState::Unticked);
    EXPECT_FALSE(helper.HasTickedChild(1));
    EXPECT_FALSE(helper.HasChildWithoutMark(1));
    EXPECT_FALSE(helper.IsTickedAsWhole(1));
    EXPECT_FALSE(ReadMark(db, 1, mark, whole));
}

} // namespace
