#include "BrowseFixture.h"

#include "browse/utExpand.h"
#include "browse/utFreeMemThread.h"

#include <QSet>

// 31 folders below the root, each with one subfolder and one file, all loaded.
class ReleaseTest : public BrowseTest {
protected:
    void SetUp() override {
        BrowseTest::SetUp();
        ExecStatements(db.get(), "BEGIN;");
        for (int i = 0; i < 31; ++i) {
            Row(100 + i, -1, true, QStringLiteral("d%1").arg(i, 2, 10, QChar('0')));
            Row(1000 + i, 100 + i, true, QStringLiteral("sub"));
            Row(2000 + i, 100 + i, false, QStringLiteral("file"));
        }
        ExecStatements(db.get(), "COMMIT;");
        rootNode = MakeRoot();
        LoadFolderChildren(db.get(), folderTree, rootNode, *root);
        for (CheckNode *n = folderTree.FirstChild(rootNode); n; n = folderTree.NextSibling(n)) {
            LoadFolderChildren(db.get(), folderTree, n, *RecordOfNode(folderTree, n));
            folders.push_back(n);
            recent.Touch(n);
        }
    }
    CheckNode *rootNode = nullptr;
    std::vector<CheckNode *> folders;
    TRecentFolders recent;
};

TEST_F(ReleaseTest, APassExaminesLimitMinusNineAndKeepsFoldersInUse) {
    // d01 expanded; the focus in d02's subfolder protects d02 (its ancestor).
    folderTree.SetExpanded(folders[1], true);
    CheckNode *focusedSub = folderTree.FirstChild(folders[2]);
    ASSERT_TRUE(folderTree.SetFocused(focusedSub));
    const int liveBefore = TDirectoryList::LiveCount();

    int limit = 30;
    const TReleaseOutcome outcome = RunReleasePass(folderTree, nullptr, recent, limit);
    EXPECT_EQ(outcome.examined, 21);
    EXPECT_EQ(outcome.released, 19);
    EXPECT_EQ(TDirectoryList::LiveCount(), liveBefore - 19 * 2);
    EXPECT_EQ(limit, 30); // 12 entries left: below the limit, not raised
    EXPECT_FALSE(outcome.trim);

    // Kept folders moved to the end, after the ten never examined.
    const QList<CheckNode *> entries = recent.Entries();
    ASSERT_EQ(entries.size(), 12);
    EXPECT_EQ(entries[10], folders[1]);
    EXPECT_EQ(entries[11], folders[2]);
    EXPECT_EQ(entries[0], folders[21]);

    for (int i = 0; i < 31; ++i) {
        TDirectoryList *record = RecordOfNode(folderTree, folders[i]);
        const bool kept = i == 1 || i == 2 || i > 20;
        EXPECT_EQ(folderTree.ChildCount(folders[i]), kept ? 2 : 0) << i;
        EXPECT_EQ(record->HasChildrenList(), kept) << i;
        // A released folder with a subfolder keeps its expand button.
        EXPECT_TRUE(folderTree.HasChildren(folders[i])) << i;
    }

    // Released folders load again.
    TDirectoryList &d00 = *RecordOfNode(folderTree, folders[0]);
    EXPECT_TRUE(d00.Children().empty());
    EXPECT_EQ(LoadFolderChildren(db.get(), folderTree, folders[0], d00), 2);
}

TEST_F(ReleaseTest, TheLimitGrowsWhileTheListStaysLongAndEntriesBelowAReleasedFolderAreDropped) {
    for (size_t i = 1; i < folders.size(); ++i)
        folderTree.SetExpanded(folders[i], true);
    // A subfolder of d00 was used too; its node goes with d00's children.
    CheckNode *sub = folderTree.FirstChild(folders[0]);
    recent.Touch(sub);
    ASSERT_EQ(recent.Count(), 32);

    int limit = 30;
    TReleaseOutcome outcome = RunReleasePass(folderTree, nullptr, recent, limit);
    EXPECT_EQ(outcome.examined, 21);
    EXPECT_EQ(outcome.released, 1);
    EXPECT_FALSE(recent.Entries().contains(sub));
    EXPECT_EQ(recent.Count(), 30);
    EXPECT_EQ(limit, 35); // still at least limit entries
    EXPECT_FALSE(outcome.trim);

    for (int i = 0; i < 30; ++i)
        recent.Append(folders[1 + i]);
    limit = 60;
    outcome = RunReleasePass(folderTree, nullptr, recent, limit);
    EXPECT_EQ(outcome.examined, 51);
    EXPECT_EQ(outcome.released, 0);
    EXPECT_EQ(limit, 65);
    EXPECT_TRUE(outcome.trim);

    // Entries of nodes that are gone (the report was closed) are dropped.
    folderTree.DeleteChildren(rootNode);
    limit = 30;
    outcome = RunReleasePass(folderTree, nullptr, recent, limit);
    EXPECT_EQ(outcome.released, 0);
    EXPECT_EQ(recent.Count(), 60 - 21);

    // Below ten nothing is examined.
    limit = 9;
    EXPECT_EQ(RunReleasePass(folderTree, nullptr, recent, limit).examined, 0);
}

TEST(RecentFolders, TouchMovesToTheEnd) {
    TRecentFolders recent;
    auto *a = reinterpret_cast<CheckNode *>(0x10);
    auto *b = reinterpret_cast<CheckNode *>(0x20);
    auto *c = reinterpret_cast<CheckNode *>(0x30);
    recent.Touch(a);
    recent.Touch(b);
    recent.Touch(c);
    recent.Touch(c);
    recent.Touch(a);
    recent.Touch(nullptr);
    EXPECT_EQ(recent.Entries(), (QList<CheckNode *>{b, c, a}));
    CheckTree tree;
    EXPECT_FALSE(CanRelease(tree, nullptr));
}
