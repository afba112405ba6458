/*
 * Checks mark propagation over a small tree that the fixture builds. ApplyMark stores one item's
 * state, rewrites stored rows below and above it, and lists the ids it reports as changed. Each
 * case compares that list and the whole table read back by Rows. A row reads {id, checked, whole,
 * parent}: checked is 0 unticked, 1 ticked or 2 partly ticked, and whole set to 1 means the tick
 * passes on to children that have no row. Other cases cover the missing-item error, the parent
 * decision table, the root's child queries, CollectAncestorPath and GetEffectiveMark.
 */
#include "MarksFixture.h"

#include "marks/uMarkPropagation.h"

namespace {

// The root's id is -1, and -1 is also the parent stored for the root row itself and for every
// top-level item.
constexpr qint64 kRoot = -1;
constexpr CheckState kUnticked = CheckState::Unticked;
constexpr CheckState kTicked = CheckState::Ticked;
constexpr CheckState kPartly = CheckState::PartlyTicked;

// Root with folders F and G; F holds files a and b.
class ApplyMarkTest : public MarksTest {
protected:
    static constexpr qint64 F = 1, G = 2, a = 3, b = 4;

    void SetUp() override {
        MarksTest::SetUp();
        AddFolder(F, kRoot);
        AddFolder(G, kRoot);
        AddFile(a, F);
        AddFile(b, F);
    }

    // A fresh list for each call, so each report is compared on its own and not on top of earlier
    // calls.
    TInt64List Apply(CheckState state, qint64 id) {
        TInt64List changed;
        ApplyMark(db, state, changed, id);
        return changed;
    }
};

TEST_F(ApplyMarkTest, WorkedSequenceRowByRow) {
    struct Step {
        const char *what;
        CheckState state;
        qint64 id;
        TInt64List changed;
        std::vector<MarkRow> rows;
    };
    // The steps run in order on one table, so each expected table is the state so far. The root is
    // left out of the report when its row does not change, as in the tick b step. Ticking a a
    // second time still reports a and F even though no row changes. Unticking F sets F and both
    // files to 0, while the root drops to 2 and keeps whole at 1.
    const Step steps[] = {
        {"tick a", kTicked, a, {a, F, kRoot},
         {{kRoot, 2, 0, kRoot}, {F, 2, 0, kRoot}, {a, 1, 1, F}}},
        {"tick b: F becomes ticked, the root keeps its partly tick", kTicked, b, {b, F},
         {{kRoot, 2, 0, kRoot}, {F, 1, 1, kRoot}, {a, 1, 1, F}, {b, 1, 1, F}}},
        {"tick the root", kTicked, kRoot, {kRoot},
         {{kRoot, 1, 1, kRoot}, {F, 1, 1, kRoot}, {a, 1, 1, F}, {b, 1, 1, F}}},
        // G has no row and still counts as ticked, so the root is partly
        // ticked and keeps passing the tick on.
        {"untick F", kUnticked, F, {F, kRoot},
         {{kRoot, 2, 1, kRoot}, {F, 0, 0, kRoot}, {a, 0, 0, F}, {b, 0, 0, F}}},
        {"tick a again", kTicked, a, {a, F},
         {{kRoot, 2, 1, kRoot}, {F, 2, 0, kRoot}, {a, 1, 1, F}, {b, 0, 0, F}}},
        {"tick a a second time: nothing above changes", kTicked, a, {a, F},
         {{kRoot, 2, 1, kRoot}, {F, 2, 0, kRoot}, {a, 1, 1, F}, {b, 0, 0, F}}},
        {"untick the root", kUnticked, kRoot, {kRoot},
         {{kRoot, 0, 0, kRoot}, {F, 0, 0, kRoot}, {a, 0, 0, F}, {b, 0, 0, F}}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // Reported ids run from the item upward, so the order is part of the expectation.
        EXPECT_EQ(Apply(step.state, step.id), step.changed);
        EXPECT_EQ(Rows(), step.rows);
    }
}

TEST_F(ApplyMarkTest, UntickingAFileWithoutRowInsideATickedFolderMakesItPartlyTicked) {
    // Ticking F as a whole gives F a row {F, 1, 1} but writes no rows for a or b.
    Apply(kTicked, F);
    EXPECT_EQ(Apply(kUnticked, a), (TInt64List{a, F}));
    // F keeps passing its tick on to b, which has no row.
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{kRoot, 2, 0, kRoot}, {F, 2, 1, kRoot}, {a, 0, 0, F}}));
}

TEST_F(ApplyMarkTest, ItemMissingFromTheTreeGetsNoRow) {
    TInt64List changed;
    // Both calls throw before anything is written, so the list and the table stay empty.
    EXPECT_THROW(ApplyMark(db, kTicked, changed, 77), EMissingItem);
    EXPECT_THROW(EnsureMarkRow(db, 77), EMissingItem);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(Rows().empty());
}

// The parent's state after a child's row was stored: each row of the decision
// table in turn, with F's and its children's rows set up beforehand.
TEST_F(ApplyMarkTest, DecisionTableForTheParent) {
    constexpr qint64 c = 5;
    AddFile(c, F);
    struct Case {
        const char *rule;
        std::vector<MarkRow> before;
        CheckState state; // applied to a
        int parentChecked;
        int parentWhole;
    };
    // Rule 4: F is partly ticked but whole, with a unticked. Ticking a makes every child count as
    // ticked through F's whole flag, so F becomes 1, 1. Rule 7: F is whole and a is ticked.
    // Unticking a leaves b and c without rows, still inheriting the tick, so F becomes 2 and keeps
    // whole at 1. Rule 8: a was the only ticked row, so F becomes 0, 0.
    const Case cases[] = {
        {"1: the child is partly ticked", {}, kPartly, 2, 0},
        {"2: a child row is partly ticked", {{b, 2, 0, F}}, kTicked, 2, 0},
        {"3: ticked and unticked child rows", {{b, 0, 0, F}}, kTicked, 2, 0},
        {"4: ticked child, parent ticked as a whole", {{F, 2, 1, kRoot}, {a, 0, 0, F}}, kTicked, 1, 1},
        {"5: ticked child, children without a row", {}, kTicked, 2, 0},
        {"6: every child ticked", {{b, 1, 1, F}, {c, 1, 1, F}}, kTicked, 1, 1},
        {"7: ticked as a whole, children without a row", {{F, 2, 1, kRoot}, {a, 1, 1, F}}, kUnticked, 2, 1},
        {"8: nothing ticked", {{F, 2, 0, kRoot}, {a, 1, 1, F}}, kUnticked, 0, 0},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.rule);
        // Only the marks table is cleared, so the tree stays and each rule starts from its own
        // before rows alone.
        ExecStatements(db, "DELETE FROM check_and_comment_map;");
        for (const MarkRow &r : tc.before)
            PutMarks(db, {{r.fileID, r.checked, r.checkForFolder, r.idParent}});
        Apply(tc.state, a);
        int mark = 0, whole = 0;
        // ASSERT, because after propagation F must have a row to compare.
        ASSERT_TRUE(SharedCheckHelper(db).LookupMark(F, mark, whole));
        EXPECT_EQ(mark, tc.parentChecked);
        EXPECT_EQ(whole, tc.parentWhole);
    }
}

// The root row has id_parent -1 like the top-level items; it must not count
// as one of the root's own children.
class SingleTopLevelFolder : public MarksTest {
protected:
    static constexpr qint64 F = 1, a = 2;
    void SetUp() override {
        MarksTest::SetUp();
        AddFolder(F, kRoot);
        AddFile(a, F);
    }
};

TEST_F(SingleTopLevelFolder, RootFollowsItsOnlyChildWhateverItsOwnRowSays) {
    TInt64List changed;
    // The root's own row is stored as 0 first. Ticking F, the root's only child, then sets the
    // root to 1, 1. The result has no row for a.
    ApplyMark(db, kUnticked, changed, kRoot);
    ApplyMark(db, kTicked, changed, F);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{kRoot, 1, 1, kRoot}, {F, 1, 1, kRoot}}));

    ApplyMark(db, kUnticked, changed, F);
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{kRoot, 0, 0, kRoot}, {F, 0, 0, kRoot}}));
}

TEST_F(SingleTopLevelFolder, RootChildQuestionsNeverSeeTheRootRow) {
    const TCheck_Helper &helper = SharedCheckHelper(db);
    // With only the root row present, every child query on the root answers false for checked 0, 1
    // and 2. The root row's parent -1 equals the root's own id, yet it does not count as a child.
    for (int checked : {0, 1, 2}) {
        SCOPED_TRACE(checked);
        ExecStatements(db, "DELETE FROM check_and_comment_map;");
        PutMarks(db, {{kRoot, checked, 0, kRoot}});
        EXPECT_FALSE(helper.HasUntickedChild(kRoot));
        EXPECT_FALSE(helper.HasTickedChild(kRoot));
        EXPECT_FALSE(helper.HasPartlyTickedChild(kRoot));
    }
    PutMarks(db, {{F, 2, 0, kRoot}});
    EXPECT_TRUE(helper.HasPartlyTickedChild(kRoot));
}

TEST_F(ApplyMarkTest, CollectAncestorPath) {
    struct Case {
        qint64 id;
        TInt64List path;
    };
    // An item's path runs upward and stops short of the root. The root alone gives an empty path,
    // and the unknown id 99 still lists itself.
    for (const Case &tc : {Case{a, {a, F}}, Case{G, {G}}, Case{kRoot, {}}, Case{99, {99}}}) {
        SCOPED_TRACE(tc.id);
        // The leading 42 shows that the call appends to the list rather than replacing it.
        TInt64List list{42}; // the list is not cleared
        CollectAncestorPath(db, list, tc.id);
        EXPECT_EQ(list, TInt64List{42} + tc.path);
    }
}

TEST_F(ApplyMarkTest, EffectiveMarkStoredOrInherited) {
    constexpr qint64 H = 10, x = 11;
    AddFolder(H, F); // F / H / x
    AddFile(x, H);
    struct Case {
        const char *what;
        std::vector<MarkRow> rows;
        qint64 id;
        bool answer;
        CheckState mark;
    };
    // A row on the item itself decides by its checked value alone, so {2, 1} reads as partly
    // ticked. With no own row, the nearest ancestor row decides. A whole flag there yields Ticked
    // and true, while a partly ticked row without it yields PartlyTicked and false. With no row
    // all the way up, the answer is false and Unticked.
    const Case cases[] = {
        {"own row", {{a, 2, 1, F}}, a, true, kPartly},
        {"own unticked row", {{a, 0, 1, F}}, a, true, kUnticked},
        {"parent partly ticked but ticked as a whole", {{F, 2, 1, kRoot}}, a, true, kTicked},
        {"grandparent ticked as a whole", {{F, 1, 1, kRoot}}, x, true, kTicked},
        {"nearest row decides, not a higher one", {{F, 1, 1, kRoot}, {H, 2, 0, F}}, x, false, kPartly},
        {"root ticked as a whole", {{kRoot, 2, 1, kRoot}}, x, true, kTicked},
        {"no row up to the root", {}, x, false, kUnticked},
        {"root without a row", {}, kRoot, false, kUnticked},
        {"root with a row", {{kRoot, 2, 0, kRoot}}, kRoot, true, kPartly},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        ExecStatements(db, "DELETE FROM check_and_comment_map;");
        for (const MarkRow &r : tc.rows)
            PutMarks(db, {{r.fileID, r.checked, r.checkForFolder, r.idParent}});
        // TickedPressed starts as a sentinel, so each case proves that mark is written even when
        // the answer is false.
        CheckState mark = CheckState::TickedPressed, whole = CheckState::TickedPressed;
        EXPECT_EQ(GetEffectiveMark(db, tc.id, mark, whole), tc.answer);
        EXPECT_EQ(mark, tc.mark);
    }
}

} // namespace
