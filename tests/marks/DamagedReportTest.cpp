// Reports from damaged drives: identifiers beyond 32 bits and parent links
// that lead in a circle.
#include "MarksFixture.h"

#include "marks/uComments.h"
#include "marks/uMarkPropagation.h"

namespace {

constexpr qint64 kRoot = -1;

TEST_F(MarksTest, LookupsInTheTree) {
    AddItem(1, kRoot, true, 5000);
    AddFolder(2, 1);
    AddFolder(3, 2);
    AddFolder(4, 1);
    AddFile(5, 1);
    AddFolder(6, 3);

    QList<qint64> list{100}; // not cleared
    CollectSubFolders(db, list, 1);
    EXPECT_EQ(list, (QList<qint64>{100, 2, 3, 6, 4}));
    list.clear();
    CollectSubFolders(db, list, 4);
    EXPECT_TRUE(list.isEmpty());

    EXPECT_EQ(GetChildrenSize(db, 1), 5000);
    EXPECT_EQ(GetChildrenSize(db, 999), 0);
    EXPECT_EQ(GetParentId(db, 3), 2);
    EXPECT_EQ(GetParentId(db, 1), kRoot);
    EXPECT_EQ(GetParentId(db, 999), kRoot);
    EXPECT_EQ(GetParentId(db, kRoot), kRoot);
}

// Items whose identifiers share their low 32 bits with another item's.
class WideIds : public MarksTest {
protected:
    static constexpr qint64 kLow = 5;
    static constexpr qint64 kHigh = (qint64(1) << 32) + 5;         // low 32 bits: 5
    static constexpr qint64 kSignBit = (qint64(1) << 31) + 5;      // narrowed: -2147483643
    static constexpr qint64 kNarrowed = -2147483643;
    static constexpr qint64 kFolder = qint64(1) << 40;             // low 32 bits: 0
    static constexpr qint64 kZero = 0;

    void SetUp() override {
        MarksTest::SetUp();
        AddFolder(kZero, kRoot);
        AddFile(kLow, kZero);
        AddFolder(kNarrowed, kRoot);
        AddFolder(kFolder, kRoot);
        AddFolder(kSignBit, kFolder);
        AddFile(kHigh, kSignBit);
    }
};

TEST_F(WideIds, MarksAndCommentsReachTheRightItem) {
    TInt64List changed;
    ApplyMark(db, CheckState::Ticked, changed, kHigh);
    EXPECT_EQ(changed, (TInt64List{kHigh, kSignBit, kFolder, kRoot}));
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{kRoot, 2, 0, kRoot},
                                            {kSignBit, 1, 1, kFolder},
                                            {kHigh, 1, 1, kSignBit},
                                            {kFolder, 1, 1, kRoot}}));

    CheckState mark, whole;
    EXPECT_TRUE(ReadMark(db, kHigh, mark, whole));
    EXPECT_FALSE(ReadMark(db, kLow, mark, whole));
    EXPECT_FALSE(ReadMark(db, kNarrowed, mark, whole));
    EXPECT_FALSE(ReadMark(db, kZero, mark, whole));

    SharedCheckHelper(db).StoreMark(2, kSignBit);
    EXPECT_TRUE(ReadMark(db, kSignBit, mark, whole));
    EXPECT_EQ(mark, CheckState::PartlyTicked);
    EXPECT_FALSE(ReadMark(db, kNarrowed, mark, whole));

    WriteComment(db, QStringLiteral("wide"), kHigh);
    QString text;
    EXPECT_TRUE(ReadComment(db, kHigh, text));
    EXPECT_EQ(text, QStringLiteral("wide"));
    text = QStringLiteral("none");
    EXPECT_FALSE(ReadComment(db, kLow, text));
    EXPECT_EQ(text, QStringLiteral("none"));
}

TEST_F(WideIds, InheritedMarksAndSubFoldersUseTheFullIdentifier) {
    // kFolder ticked as a whole; kZero, which the narrowed parent would name, is not.
    PutMarks(db, {{kFolder, 1, 1, kRoot},
                  {kZero, 0, 0, kRoot}});
    CheckState mark, whole;
    EXPECT_TRUE(GetEffectiveMark(db, kHigh, mark, whole));
    EXPECT_EQ(mark, CheckState::Ticked);
    EXPECT_FALSE(GetEffectiveMark(db, kLow, mark, whole));

    QList<qint64> list;
    CollectSubFolders(db, list, kFolder);
    EXPECT_EQ(list, QList<qint64>{kSignBit});
    EXPECT_EQ(GetParentId(db, kHigh), kSignBit);

    TInt64List path;
    CollectAncestorPath(db, path, kHigh);
    EXPECT_EQ(path, (TInt64List{kHigh, kSignBit, kFolder}));
}

// A and B name each other as parent; c sits in A.
class ParentCycle : public MarksTest {
protected:
    static constexpr qint64 A = 100, B = 101, c = 102, Self = 103;
    void SetUp() override {
        MarksTest::SetUp();
        AddFolder(A, B);
        AddFolder(B, A);
        AddFile(c, A);
        AddFolder(Self, Self);
    }
};

TEST_F(ParentCycle, UpwardWalksStop) {
    TInt64List path;
    CollectAncestorPath(db, path, c);
    EXPECT_EQ(path, (TInt64List{c, A, B}));

    CheckState mark, whole;
    EXPECT_FALSE(GetEffectiveMark(db, c, mark, whole));

    TInt64List changed;
    ApplyMark(db, CheckState::Ticked, changed, c);
    EXPECT_EQ(changed, (TInt64List{c, A, B}));
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{A, 2, 0, B}, {B, 2, 0, A}, {c, 1, 1, A}}));

    // B keeps its mark, so the walk ends there with the path up from B,
    // which leads back to A; A is listed once.
    ExecStatements(db, "DELETE FROM check_and_comment_map;");
    PutMarks(db, {{B, 1, 1, A}});
    changed.clear();
    ApplyMark(db, CheckState::Ticked, changed, A);
    EXPECT_EQ(changed, (TInt64List{A, B}));

    changed.clear();
    ApplyMark(db, CheckState::Ticked, changed, Self);
    EXPECT_EQ(changed, TInt64List{Self});
    path.clear();
    CollectAncestorPath(db, path, Self);
    EXPECT_EQ(path, TInt64List{Self});
}

TEST_F(ParentCycle, SubFoldersAreListedOnce) {
    QList<qint64> list;
    CollectSubFolders(db, list, A);
    EXPECT_EQ(list, QList<qint64>{B});
    list.clear();
    CollectSubFolders(db, list, Self);
    EXPECT_TRUE(list.isEmpty());
}

// Items whose parent is no item, and an item whose id the producer stored
// as a real number.
class Orphans : public MarksTest {
protected:
    static constexpr qint64 F = 1, a = 2, O = 3, o = 4, Missing = 999;
    void SetUp() override {
        MarksTest::SetUp();
        AddFolder(F, kRoot);
        AddFile(a, F);
        AddFolder(O, Missing);
        AddFile(o, O);
        ExecStatements(db, "INSERT INTO struct_drive_table(ID_FILE, ID_PARENT, IS_FOLDER, F_NAME)"
                           " VALUES (610011.5, 3, 0, 'real');");
    }
};

TEST_F(Orphans, MarksAreStoredForItemsOnly) {
    TInt64List changed;
    ApplyMark(db, CheckState::Ticked, changed, o);
    EXPECT_EQ(changed, (TInt64List{o, O}));
    changed.clear();
    ApplyMark(db, CheckState::Ticked, changed, O);
    EXPECT_EQ(changed, TInt64List{O});
    // No row for the missing parent, and the root, which neither reaches, has none.
    EXPECT_EQ(Rows(), (std::vector<MarkRow>{{O, 1, 1, Missing}, {o, 1, 1, O}}));

    // The tree holds 610011.5, not 610011: nothing is stored for the latter.
    changed.clear();
    EXPECT_THROW(ApplyMark(db, CheckState::Ticked, changed, 610011), EMissingItem);
    EXPECT_EQ(Rows().size(), 2u);

    // The root follows what is ticked among the items it reaches.
    changed.clear();
    ApplyMark(db, CheckState::Ticked, changed, a);
    EXPECT_EQ(changed, (TInt64List{a, F, kRoot}));
    CheckState mark, whole;
    ASSERT_TRUE(ReadMark(db, kRoot, mark, whole));
    EXPECT_EQ(mark, CheckState::Ticked);
}

} // namespace
