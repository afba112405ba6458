// Browsing an opened report: expanding and focusing folders fills the file
// list; column texts; sorting by header clicks.
#include "AppTestSupport.h"
#include "WindowFixture.h"

#include "app/Main.h"
#include "browse/uDirectoryList.h"
#include "platform/CheckTreeView.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Folder "docs" (id 1) with files of the sizes of interest and a subfolder;
// folder "empty" (id 2) with files only; one deleted file at the top.
QList<FixtureRow> Rows() {
    // Each row gives id, parent, folder flag, name, size, deleted flag and children size; parent
    // -1 puts a row at the top level. big.bin is 5 GiB, a size beyond 32 bits.
    return {
        {1, -1, true, QStringLiteral("docs"), 0, false, 5000},
        {2, -1, true, QStringLiteral("Media"), 0, false, 1536},
        {3, -1, false, QStringLiteral("gone.txt"), 10, true},
        {10, 1, false, QStringLiteral("zero.txt"), 0},
        {11, 1, false, QStringLiteral("one.png"), 1},
        {12, 1, false, QStringLiteral("kilo.txt"), 1024},
        {13, 1, false, QStringLiteral("Above.pdf"), 1025},
        {14, 1, true, QStringLiteral("sub"), 0, false, 0},
        {15, 1, false, QStringLiteral("big.bin"), 5LL * 1024 * 1024 * 1024},
        {20, 2, false, QStringLiteral("clip.txt"), 3},
        {30, 14, true, QStringLiteral("deeper"), 0},
    };
}

// Each test opens a window on a freshly written report in its own case folder, so no test sees
// another's marks or layout.
class Browse : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenWindow(FreshPath(QStringLiteral("browse.veskrep")), Rows()));
    }

    CheckNode *FolderNode(const QString &name) { return NodeNamed(w->FolderTree(), name); }

    // The texts of one column for the file list's top-level nodes, in display order, as the view's
    // text callback gives them.
    QStringList FileColumn(int column) {
        CheckTree &files = w->FilesTree();
        QStringList texts;
        for (CheckNode *n = files.FirstChild(nullptr); n; n = files.NextSibling(n))
            texts << w->tv_FilesTree->OnGetText(n, column);
        return texts;
    }
};

} // namespace

// The root node has three children: the two folders, then the deleted file, which is present but
// hidden. HasChildren follows subfolders only, so Media, holding one file, has no expand button.
TEST_F(Browse, RootLevelIsLoadedWithFoldersFirstAndHiddenFiles) {
    CheckTree &tree = w->FolderTree();
    CheckNode *root = tree.FirstChild(nullptr);
    ASSERT_EQ(tree.ChildCount(root), 3);
    CheckNode *first = tree.FirstChild(root);
    CheckNode *second = tree.NextSibling(first);
    CheckNode *third = tree.NextSibling(second);
    EXPECT_EQ(RecordOfNode(tree, first)->Name().toString(), QStringLiteral("docs"));
    EXPECT_EQ(RecordOfNode(tree, second)->Name().toString(), QStringLiteral("Media"));
    EXPECT_EQ(RecordOfNode(tree, third)->Name().toString(), QStringLiteral("gone.txt"));
    EXPECT_FALSE(tree.IsHidden(first));
    EXPECT_TRUE(tree.IsHidden(third));
    EXPECT_TRUE(tree.HasChildren(first)) << "docs has a subfolder";
    EXPECT_FALSE(tree.HasChildren(second)) << "Media holds files only";
}

// Folders load lazily: docs has no child nodes until it gets the focus, then six, its five files
// and sub.
TEST_F(Browse, FocusingAFolderLoadsItAndFillsTheFileList) {
    CheckTree &tree = w->FolderTree();
    CheckNode *docs = FolderNode(QStringLiteral("docs"));
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(tree.ChildCount(docs), 0);
    BusyWindowWatch busy;
    tree.SetFocused(docs);
    EXPECT_EQ(tree.ChildCount(docs), 6) << "loaded on focus";
    // Folders come first, then files by name without regard to case, which puts Above.pdf before
    // big.bin.
    EXPECT_EQ(FileColumn(0), (QStringList{QStringLiteral("sub"), QStringLiteral("Above.pdf"),
                                          QStringLiteral("big.bin"), QStringLiteral("kilo.txt"),
                                          QStringLiteral("one.png"), QStringLiteral("zero.txt")}));
    EXPECT_EQ(w->CurrentItem(), RecordOfNode(tree, docs));
    // A folder's size label shows its children size: 5000 bytes -> 5.
    EXPECT_EQ(w->lbl_sizeLabel->text(), QStringLiteral("5"));
    EXPECT_EQ(busy.shownTexts.size(), 2) << "load, then fill";

    // Focusing the same folder again does nothing.
    busy.shownTexts.clear();
    tree.SetFocused(docs);
    EXPECT_TRUE(busy.shownTexts.isEmpty());

    // A folder of files only: loaded, file list refilled, no expand button.
    CheckNode *media = FolderNode(QStringLiteral("Media"));
    // Focusing another folder reloads the list with that folder's files only.
    tree.SetFocused(media);
    EXPECT_EQ(FileColumn(0), QStringList{QStringLiteral("clip.txt")});
    EXPECT_FALSE(tree.HasChildren(media));
    EXPECT_EQ(w->lbl_sizeLabel->text(), QStringLiteral("2")) << "1536 bytes";
}

// Expanding loads docs the first time; after collapsing, a second expansion reads nothing, so no
// busy window is shown.
TEST_F(Browse, ExpandingALoadedFolderShowsNoBusyWindow) {
    CheckTree &tree = w->FolderTree();
    CheckNode *docs = FolderNode(QStringLiteral("docs"));
    tree.SetExpanded(docs, true);
    EXPECT_EQ(tree.ChildCount(docs), 6);
    tree.SetExpanded(docs, false);
    BusyWindowWatch busy;
    tree.SetExpanded(docs, true);
    EXPECT_TRUE(busy.shownTexts.isEmpty());
    EXPECT_TRUE(tree.IsExpanded(docs));
}

// Sizes are shown in kilobytes rounded up: 1 byte gives 1 KB, 1024 bytes 1 KB, 1025 bytes 2 KB,
// and 5 GiB 5242880 KB; the folder sub shows 0 KB.
TEST_F(Browse, ColumnTextsOfTheFileList) {
    CheckTree &tree = w->FolderTree();
    tree.SetFocused(FolderNode(QStringLiteral("docs")));
    EXPECT_EQ(FileColumn(1), (QStringList{QStringLiteral("0 KB"), QStringLiteral("2 KB"),
                                          QStringLiteral("5242880 KB"), QStringLiteral("1 KB"),
                                          QStringLiteral("1 KB"), QStringLiteral("0 KB")}));
    // Column 5 holds the type: the word folder for sub, and some non-empty type name for
    // Above.pdf.
    const QStringList types = FileColumn(5);
    EXPECT_EQ(types.value(0), QStringLiteral("folder"));
    EXPECT_FALSE(types.value(1).isEmpty());
    // The three times, in the user's locale; the access time is at midnight.
    const QStringList created = FileColumn(2);
    const QStringList updated = FileColumn(3);
    const QStringList accessed = FileColumn(4);
    EXPECT_EQ(created.value(1), updated.value(1)) << "both date forms read alike";
    EXPECT_FALSE(accessed.value(1).contains(QLatin1Char(':'))) << "no time part at midnight";
    // The folder tree shows names; an item's image comes from the icon cache.
    CheckNode *docs = FolderNode(QStringLiteral("docs"));
    EXPECT_EQ(w->tv_FolderTree->OnGetText(docs, 0), QStringLiteral("docs"));
    // docs gets image 1 and the root node image 0, from the view's image callback.
    EXPECT_EQ(w->tv_FolderTree->OnGetImageIndex(docs, 0), 1);
    EXPECT_EQ(w->tv_FolderTree->OnGetImageIndex(tree.FirstChild(nullptr), 0), 0);
    CheckNode *firstFile = w->FilesTree().FirstChild(nullptr);
    EXPECT_EQ(w->tv_FilesTree->OnGetImageIndex(firstFile, 1), -1) << "images in column 0 only";
}

// A first click on a header sorts ascending by that column; a second click on the same column
// turns the order around.
TEST_F(Browse, TypeSortBothWaysByHeaderClicks) {
    CheckTree &tree = w->FolderTree();
    tree.SetFocused(FolderNode(QStringLiteral("docs")));
    auto click = [&](int column, Qt::MouseButton button = Qt::LeftButton) {
        w->tv_FilesTree->OnHeaderClick(column, button);
    };
    click(5);
    EXPECT_EQ(w->SortColumn(), 5);
    EXPECT_TRUE(w->SortAscending());
    QStringList names = FileColumn(0);
    // In ascending type order files come before folders, so sub ends the list; the loop checks
    // that every name before the last is in non-decreasing type order, without regard to case.
    EXPECT_EQ(names.last(), QStringLiteral("sub")) << "files before folders ascending";
    const QStringList types = FileColumn(5);
    for (int i = 1; i + 1 < types.size(); ++i)
        EXPECT_LE(types[i - 1].compare(types[i], Qt::CaseInsensitive), 0) << "grouped by type name";

    click(5);
    EXPECT_FALSE(w->SortAscending());
    EXPECT_EQ(FileColumn(0).first(), QStringLiteral("sub")) << "folders first descending";

    // Only the left button sorts.
    click(1, Qt::RightButton);
    EXPECT_EQ(w->SortColumn(), 5);

    // A new column starts ascending again: by size, after the folder, zero.txt (0) to big.bin (5
    // GiB).
    click(1);
    EXPECT_EQ(FileColumn(0), (QStringList{QStringLiteral("sub"), QStringLiteral("zero.txt"),
                                          QStringLiteral("one.png"), QStringLiteral("kilo.txt"),
                                          QStringLiteral("Above.pdf"), QStringLiteral("big.bin")}))
        << "by size ascending; equal sizes keep their order";
}

// gone.txt is at the top level, so focusing the root node lists it in the file list. Focusing it
// sets the status panel's deleted mark, and the size label shows its 10 bytes as 1; focusing the
// first row, the docs folder, clears the mark.
TEST_F(Browse, FocusInTheFileListShowsTheItemAndItsDeletedMark) {
    CheckTree &tree = w->FolderTree();
    CheckNode *root = tree.FirstChild(nullptr);
    tree.SetFocused(root);
    CheckTree &files = w->FilesTree();
    CheckNode *gone = nullptr;
    for (CheckNode *n = files.FirstChild(nullptr); n; n = files.NextSibling(n))
        if (RecordOfNode(files, n)->Name().toString() == QStringLiteral("gone.txt"))
            gone = n;
    ASSERT_NE(gone, nullptr);
    files.SetFocused(gone);
    EXPECT_EQ(w->CurrentItem(), RecordOfNode(files, gone));
    EXPECT_TRUE(w->sb_Panel0->Mark());
    EXPECT_EQ(w->lbl_sizeLabel->text(), QStringLiteral("1"));
    files.SetFocused(files.FirstChild(nullptr));
    EXPECT_FALSE(w->sb_Panel0->Mark());
}
