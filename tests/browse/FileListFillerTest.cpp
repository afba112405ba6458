/*
 * Tests FillFileList, which copies a loaded folder's records into a separate check tree for the
 * file list, reports progress through a callback and gives each child a check state. The folder
 * tree is filled first with LoadFolderChildren on the root and then on the folder, since the
 * filler works from the folder record's loaded children. Child states come from the mark table,
 * or, when the last argument is true, from the children's folder-tree nodes as the load just
 * before left them.
 */
#include "BrowseFixture.h"

#include "browse/utAddingFiles.h"
#include "browse/utExpand.h"

#include <vector>

TEST_F(BrowseTest, FillerReportsTheRemainingCountEvery500Children) {
    // All 1201 inserts run in one transaction, so the setup commits once.
    ExecStatements(db.get(), "BEGIN;");
    Row(1, -1, true, QStringLiteral("big"));
    for (int i = 0; i < 1200; ++i)
        Row(100 + i, 1, false, QStringLiteral("f%1.txt").arg(i, 4, 10, QChar('0')));
    ExecStatements(db.get(), "COMMIT;");
    CheckNode *rootNode = MakeRoot();
    LoadFolderChildren(db.get(), folderTree, rootNode, *root);
    CheckNode *big = ChildNamed(rootNode, "big");
    TDirectoryList &folder = *RecordOfNode(folderTree, big);
    LoadFolderChildren(db.get(), folderTree, big, folder);

    CheckTree fileList;
    std::vector<qint64> remaining;
    EXPECT_EQ(FillFileList(db.get(), fileList, big, folderTree, folder, [&](qint64 n) { remaining.push_back(n); }), 1200);
    // The callback reports what is left before each run of 500: 1200 at the start, 700 after 500,
    // 200 after 1000, and nothing after the last 200.
    EXPECT_EQ(remaining, (std::vector<qint64>{1200, 700, 200}));
    EXPECT_EQ(fileList.ChildCount(nullptr), 1200);
    // The file list shows the very records of the folder, in load order.
    EXPECT_EQ(RecordOfNode(fileList, fileList.FirstChild(nullptr)), folder.Children()[0].get());
    EXPECT_EQ(RecordOfNode(fileList, fileList.LastChild(nullptr))->Name().toString(), QStringLiteral("f1199.txt"));
    // The progress text puts the remaining count after a carriage return.
    EXPECT_EQ(AddingFilesText(700), QStringLiteral("Добавление файлов. Пожалуйста подождите.\rОсталось: 700"));
}

TEST_F(BrowseTest, FillerGivesTheFolderStateToUnmarkedChildren) {
    Row(1, -1, true, QStringLiteral("F"));
    Row(2, 1, false, QStringLiteral("a"));
    Row(3, 1, true, QStringLiteral("b"));
    Row(4, 1, false, QStringLiteral("c"));
    CheckNode *rootNode = MakeRoot();
    LoadFolderChildren(db.get(), folderTree, rootNode, *root);
    CheckNode *f = ChildNamed(rootNode, "F");
    TDirectoryList &folder = *RecordOfNode(folderTree, f);
    LoadFolderChildren(db.get(), folderTree, f, folder);
    auto states = [&](CheckTree &list) {
        QStringList out;
        for (CheckNode *n = list.FirstChild(nullptr); n; n = list.NextSibling(n))
            out << RecordOfNode(list, n)->Name().toString() + "=" + QString::number(int(list.GetCheckState(n)));
        return out;
    };

    // Children without a row show what the folder passes on, read from the
    // table whatever the folder's node shows; a child's own row wins.
    struct Case {
        const char *what;
        int folderChecked, folderWhole; // -1: no row
        int rootWhole;                  // -1: no row
        QStringList shown;
    };
    // b lists first as the only folder. c's own row, with checked 2, shows as 4 in every case,
    // while a and b, which have no rows, show 0 when no row for them exists anywhere.
    const Case cases[] = {
        {"no rows", -1, -1, -1, {"b=0", "a=0", "c=4"}},
        {"folder ticked", 1, 1, -1, {"b=2", "a=2", "c=4"}},
        {"folder partly, last whole mark unticked", 2, 0, -1, {"b=0", "a=0", "c=4"}},
        {"folder partly, last whole mark ticked", 2, 1, -1, {"b=2", "a=2", "c=4"}},
        {"folder without a row inside a ticked root", -1, -1, 1, {"b=2", "a=2", "c=4"}},
        {"the folder's own row decides before the root's", 2, 0, 1, {"b=0", "a=0", "c=4"}},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.what);
        // Each case starts from an empty mark table, and c's own mark is stored again right after.
        ExecStatements(db.get(), "DELETE FROM check_and_comment_map;");
        PutMarks(db.get(), {{4, 2, 0, 0}});
        if (tc.folderChecked >= 0)
            PutMarks(db.get(), {{1, tc.folderChecked, tc.folderWhole, 0}});
        if (tc.rootWhole >= 0)
            PutMarks(db.get(), {{-1, 2, tc.rootWhole, 0}});
        // The node's own state is no guide.
        folderTree.SetCheckStateDirect(f, CheckState::Ticked);
        CheckTree list;
        FillFileList(db.get(), list, f, folderTree, folder, {});
        EXPECT_EQ(states(list), tc.shown);
        // Right after a load, the children's folder-tree nodes hold those
        // marks, and the list shows them without reading them again.
        folderTree.DeleteChildren(f);
        folder.ReleaseChildren();
        LoadFolderChildren(db.get(), folderTree, f, folder);
        CheckTree justLoaded;
        // The last argument true makes the filler take each child's state from its folder-tree
        // node instead of the table.
        FillFileList(db.get(), justLoaded, f, folderTree, folder, {}, nullptr, true);
        EXPECT_EQ(states(justLoaded), tc.shown);
    }
    // Children()[1] is a, because the folder b loads first. The table gives a 0 in the last case,
    // so ticking its node by hand shows the just-loaded path reads the node.
    folderTree.SetCheckStateDirect(folder.Children()[1]->FolderNode(folderTree), CheckState::Ticked);
    CheckTree justLoaded;
    FillFileList(db.get(), justLoaded, f, folderTree, folder, {}, nullptr, true);
    EXPECT_EQ(states(justLoaded).value(1), QStringLiteral("a=2"));
    EXPECT_EQ(StoredMark(2), -1); // filling stores nothing
}
