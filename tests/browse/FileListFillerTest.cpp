#include "BrowseFixture.h"

#include "browse/utAddingFiles.h"
#include "browse/utExpand.h"

#include <vector>

TEST_F(BrowseTest, FillerReportsTheRemainingCountEvery500Children) {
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
    EXPECT_EQ(remaining, (std::vector<qint64>{1200, 700, 200}));
    EXPECT_EQ(fileList.ChildCount(nullptr), 1200);
    // The file list shows the very records of the folder, in load order.
    EXPECT_EQ(RecordOfNode(fileList, fileList.FirstChild(nullptr)), folder.Children()[0].get());
    EXPECT_EQ(RecordOfNode(fileList, fileList.LastChild(nullptr))->name, "f1199.txt");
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
            out << RecordOfNode(list, n)->name + "=" + QString::number(int(list.GetCheckState(n)));
        return out;
    };

    // Unticked folder without marks: all unticked; a child's own mark wins.
    Mark(4, 2, 0);
    CheckTree list1;
    FillFileList(db.get(), list1, f, folderTree, folder, {});
    EXPECT_EQ(states(list1), (QStringList{"b=0", "a=0", "c=4"}));

    // A ticked folder node ticks the unmarked ones.
    folderTree.SetCheckStateDirect(f, CheckState::Ticked);
    CheckTree list2;
    FillFileList(db.get(), list2, f, folderTree, folder, {});
    EXPECT_EQ(states(list2), (QStringList{"b=2", "a=2", "c=4"}));

    // Partly ticked: only when the folder was last ticked as a whole.
    folderTree.SetCheckStateDirect(f, CheckState::PartlyTicked);
    CheckTree list3;
    FillFileList(db.get(), list3, f, folderTree, folder, {});
    EXPECT_EQ(states(list3), (QStringList{"b=0", "a=0", "c=4"}));
    Mark(1, 2, 1);
    CheckTree list4;
    FillFileList(db.get(), list4, f, folderTree, folder, {});
    EXPECT_EQ(states(list4), (QStringList{"b=2", "a=2", "c=4"}));
    EXPECT_EQ(StoredMark(2), -1); // filling stores nothing
}
