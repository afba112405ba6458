/*
 * Tests the file list's helpers, mostly without a window: column texts, stable sorting through
 * TFileListSort, time comparison by text, the icon cache and where the deleted cross and comment
 * mark are painted. FileList owns records in a vector and nodes over them in its CheckTree; the
 * tree, declared later, is destroyed first, so no node outlives its record.
 */
#include "browse/uExtraFunctions.h"
#include "platform/CheckTree.h"
#include "platform/CheckTreeView.h"
#include "platform/ImageList.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Each record gets the same id 1, so the tests tell records apart by name; the one day value fills
// all three time fields.
std::unique_ptr<TDirectoryList> File(const QString &name, qint64 size = 0, bool folder = false, double day = 0) {
    return TDirectoryList::Make(nullptr, name, 1, 0, size, folder, false, 0, day, day, day);
}

// A file list over owned records, in the order given.
struct FileList {
    std::vector<std::unique_ptr<TDirectoryList>> records;
    CheckTree tree;
    // AddNode gets the raw pointer before ownership moves into the vector; moving a unique_ptr
    // does not move the record, so the pointer stays valid.
    void Add(std::unique_ptr<TDirectoryList> r) {
        AddNode(tree, nullptr, r.get());
        records.push_back(std::move(r));
    }
    QStringList Names() const {
        QStringList out;
        for (CheckNode *n = tree.FirstChild(nullptr); n; n = tree.NextSibling(n))
            out << RecordOfNode(tree, n)->Name().toString();
        return out;
    }
};

} // namespace

TEST(FileListColumns, TextsByColumn) {
    // The size column shows kilobytes rounded up: 1 byte reads 1 KB, 1024 reads 1 KB, 1025 reads 2
    // KB, and 0 stays 0 KB.
    struct Case { qint64 bytes; const char *text; } sizes[] = {{0, "0 KB"}, {1, "1 KB"}, {1024, "1 KB"}, {1025, "2 KB"}};
    for (const Case &c : sizes)
        EXPECT_EQ(FileListText(File("x.txt", c.bytes).get(), 1), QString::fromUtf8(c.text)) << c.bytes;

    const double day = ParseReportDate("2013-10-21 14:05:09");
    auto file = File("notes.txt", 10, false, day);
    EXPECT_EQ(FileListText(file.get(), 0), "notes.txt");
    EXPECT_EQ(FileListText(file.get(), 2), DateTimeText(day));
    EXPECT_EQ(FileListText(file.get(), 4), DateTimeText(day));
    EXPECT_EQ(FileListText(file.get(), 5), TypeNameOf(".txt"));
    EXPECT_FALSE(TypeNameOf(".txt").isEmpty());
    EXPECT_EQ(FileListText(File("dir", 0, true).get(), 5), "folder");
    EXPECT_EQ(FileListText(nullptr, 1), "Error");
    EXPECT_EQ(FolderTreeText(nullptr), "Error");
    EXPECT_EQ(FileListCaptions(), (QStringList{"Name", "Size", "Create", "Update", "Access", "Type"}));

    // Without a known type the text still says something. On Windows it is
    // the shell's, whose words and letter case differ between versions.
#ifdef Q_OS_WIN
    EXPECT_TRUE(TypeNameOf(".qqzzx").contains("QQZZX", Qt::CaseInsensitive)) << TypeNameOf(".qqzzx").toStdString();
    EXPECT_EQ(TypeNameOf("qqzzxname").toLower(), "file");
#else
    // An unknown extension reads as its upper-case letters without the dot plus "file"; a name
    // with no dot reads just "file".
    EXPECT_EQ(TypeNameOf(".qqzzx"), "QQZZX file");
    EXPECT_EQ(TypeNameOf("qqzzxname"), "file");
#endif
}

TEST(FileListSort, TypeColumnGroupsFilesBeforeFoldersAscendingAndAfterDescending) {
    FileList list;
    list.Add(File("dirB", 0, true));
    list.Add(File("b.txt"));
    list.Add(File("a.png"));
    list.Add(File("dirA", 0, true));
    list.Add(File("c.txt"));
    // The order of the two file types depends on the type names the platform gives, so the
    // expected file order is derived from this comparison instead of being fixed.
    const bool textFirst = CompareNames(TypeNameOf(".txt"), TypeNameOf(".png")) < 0;

    // Ascending by type puts the files before the folders; b.txt and c.txt, equal in type, stay in
    // insertion order.
    TFileListSort::SortFileList(list.tree, 5, true);
    const QStringList files = textFirst ? QStringList{"b.txt", "c.txt", "a.png"} : QStringList{"a.png", "b.txt", "c.txt"};
    EXPECT_EQ(list.Names(), files + QStringList({"dirB", "dirA"})); // equal folders keep their order

    TFileListSort::SortFileList(list.tree, 5, false);
    QStringList reversed = textFirst ? QStringList{"a.png", "b.txt", "c.txt"} : QStringList{"b.txt", "c.txt", "a.png"};
    // Descending puts folders first and swaps the two file groups, but b.txt still precedes c.txt
    // and dirB still precedes dirA: ties keep insertion order rather than being reversed.
    EXPECT_EQ(list.Names(), QStringList({"dirB", "dirA"}) + reversed);
}

TEST(FileListSort, HeaderClicksFlipTheDirectionAndSortsAreStable) {
    FileList list;
    list.Add(File("big", 5LL * 1024 * 1024 * 1024));
    list.Add(File("one", 1));
    list.Add(File("Zero-a", 0));
    list.Add(File("zero-b", 0));
    list.Add(File("mid", 4096));
    TFileListSort sort;

    // A right click is ignored: it returns false and leaves no sort column, shown as -1.
    EXPECT_FALSE(sort.HeaderClick(1, Qt::RightButton, list.tree, {}));
    EXPECT_EQ(sort.SortColumn(), -1);

    // The first left click sorts ascending; the two zero-byte files keep their insertion order, as
    // they do after the flip below.
    EXPECT_TRUE(sort.HeaderClick(1, Qt::LeftButton, list.tree, {}));
    EXPECT_TRUE(sort.Ascending());
    EXPECT_EQ(list.Names(), (QStringList{"Zero-a", "zero-b", "one", "mid", "big"}));
    sort.HeaderClick(1, Qt::LeftButton, list.tree, {});
    EXPECT_FALSE(sort.Ascending());
    EXPECT_EQ(list.Names(), (QStringList{"big", "mid", "one", "Zero-a", "zero-b"}));

    // A click on another column restarts ascending there; by name, ignoring case, big, mid, one,
    // Zero-a, zero-b is already ascending, so nothing moves.
    sort.HeaderClick(0, Qt::LeftButton, list.tree, {});
    EXPECT_EQ(sort.SortColumn(), 0);
    EXPECT_TRUE(sort.Ascending());
    EXPECT_EQ(list.Names(), (QStringList{"big", "mid", "one", "Zero-a", "zero-b"}));
    // Names equal after folding keep their order in both directions.
    sort.HeaderClick(0, Qt::LeftButton, list.tree, {});
    EXPECT_EQ(list.Names(), (QStringList{"zero-b", "Zero-a", "one", "mid", "big"}));
}

TEST(FileListSort, TimesCompareByTheirDecimalText) {
    auto a = File("a", 0, false, 41568.5);
    auto b = File("b", 0, false, 41568.25);
    auto c = File("c", 0, false, 41569);
    // Times compare as text: 41568.5 against 41568.25 compares '5' with '2', so a sorts after b,
    // matching the numbers while day numbers have five digits.
    EXPECT_GT(CompareRecords(a.get(), b.get(), 2), 0);
    EXPECT_LT(CompareRecords(a.get(), c.get(), 3), 0);
    EXPECT_EQ(CompareRecords(a.get(), a.get(), 4), 0);
    EXPECT_EQ(DayNumberSortText(41568.5868055556), "41568.5868055556");
    // Text order outside five-digit day numbers, as the comparison is by text.
    auto early = File("e", 0, false, 9999);
    // Day 9999 against 41569 compares '9' with '4', so the earlier day sorts as greater.
    EXPECT_GT(CompareRecords(early.get(), c.get(), 2), 0);
    EXPECT_EQ(CompareRecords(nullptr, c.get(), 1), 0);
}

TEST(IconCache, ExtensionsShareEntriesWithoutRegardToCase) {
    ImageList images;
    TIconCache cache;
    cache.Build(images);
    ASSERT_EQ(images.Count(), 2);
    EXPECT_EQ(cache.KeyAt(kDriveImage), "drive");
    EXPECT_EQ(cache.KeyAt(kFolderImage), "folder");
    EXPECT_FALSE(images.At(0).isNull());
    EXPECT_FALSE(images.At(1).isNull());

    // Each new extension appends one image, so the first gets index 2, and report.TXT and
    // notes.txt share it.
    const int txt = cache.IconOfExtension(ExtensionOf("report.TXT"), images);
    EXPECT_EQ(txt, 2);
    EXPECT_EQ(cache.IconOfExtension(ExtensionOf("notes.txt"), images), txt);
    // A name without a dot still gets its own entry, index 3, keyed "archive", and the upper-case
    // key finds the same entry.
    const int archive = cache.IconOfExtension(ExtensionOf("archive"), images);
    EXPECT_EQ(archive, 3);
    EXPECT_EQ(cache.KeyAt(archive), "archive");
    EXPECT_EQ(cache.IconOfExtension("ARCHIVE", images), archive);
    EXPECT_EQ(cache.Count(), images.Count());
    EXPECT_FALSE(images.At(archive).isNull()); // the built-in picture when the theme has none

    // Rebuilding for another report starts over.
    cache.Build(images);
    EXPECT_EQ(images.Count(), 2);
    EXPECT_EQ(cache.Count(), 2);
}

TEST(IconCache, RecordsCacheTheirImageIndex) {
    ImageList images;
    BuildIconCache(images);
    auto folder = File("dir", 0, true);
    auto root = TDirectoryList::Make(nullptr, u"r", kReportRootId, 0, 0, true, false, 0, 0, 0, 0);
    auto file = File("x.veskrepunknown");
    // Folders and the record with kReportRootId take the fixed pictures; a file's first request in
    // column 0 appends an image and stores its index in im_ind, and a second request reuses it, so
    // the image count stays 3.
    EXPECT_EQ(NodeImageIndex(folder.get(), 0, images), kFolderImage);
    EXPECT_EQ(NodeImageIndex(root.get(), 0, images), kDriveImage);
    EXPECT_EQ(NodeImageIndex(file.get(), 1, images), -1); // the file list has images in column 0 only
    const int index = NodeImageIndex(file.get(), 0, images);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(file->im_ind, index);
    EXPECT_EQ(images.Count(), 3);
    EXPECT_EQ(NodeImageIndex(file.get(), 0, images), index);
    EXPECT_EQ(images.Count(), 3);
}

TEST(ItemDecoration, CrossAndCommentMarkArePaintedWhereExpected) {
    const QRect row(0, 0, 200, 18);
    // Level 2 lands 36 pixels right of level 0 here (29 to 65).
    EXPECT_EQ(DecorationX(row, {0, 18, true, false}), 29);  // folder tree, top level
    EXPECT_EQ(DecorationX(row, {2, 18, true, false}), 65);
    EXPECT_EQ(DecorationX(row, {2, 18, false, false}), 11);
    EXPECT_EQ(DecorationX(row, {0, 0, true, true}), 15);    // file list
    // Moving the row 5 right moves the mark 5 right (15 to 20); moving it 36 down leaves x as it
    // was.
    EXPECT_EQ(DecorationX(row.translated(5, 36), {0, 0, true, true}), 20);

    auto paint = [&](bool deleted, bool comment) {
        QImage image(200, 18, QImage::Format_ARGB32);
        image.fill(Qt::white);
        const auto r = TDirectoryList::Make(nullptr, u"x", 1, 0, 0, false, deleted, 0, 0, 0, 0);
        r->SetHasComment(comment);
        QPainter painter(&image);
        PaintItemDecoration(painter, row, r.get(), {0, 0, true, true});
        return image;
    };
    const QImage plain = paint(false, false);
    const QImage deleted = paint(true, false);
    const QImage commented = paint(false, true);
    const int x = 15;
    auto isRed = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; };
    // The point 19 right of the file list's decoration x, mid-row, is red only for a deleted
    // record.
    EXPECT_FALSE(isRed(plain.pixel(x + 19, 9)));
    EXPECT_TRUE(isRed(deleted.pixel(x + 19, 9)));  // where the two strokes cross
    EXPECT_TRUE(isRed(deleted.pixel(x + 15, 5)));
    // The comment mark changes at least one pixel of the 16 by 16 square starting 12 right of x.
    bool marked = false;
    for (int dx = 0; dx < 16; ++dx)
        for (int dy = 0; dy < 16; ++dy)
            marked |= commented.pixel(x + 12 + dx, 1 + dy) != plain.pixel(x + 12 + dx, 1 + dy);
    EXPECT_TRUE(marked);
    EXPECT_EQ(commented.pixel(x + 11, 9), plain.pixel(x + 11, 9)); // nothing left of the mark
}

TEST(FileListSort, TheSortColumnIsPaintedLightGreyAndGivesTheColourBack) {
    FileList list;
    list.Add(File("b", 2));
    list.Add(File("a", 1));
    CheckTreeView view;
    view.SetTree(&list.tree);
    view.SetColumns(FileListCaptions(), {100, 60, 80, 80, 80, 80});
    TFileListSort sort;
    const ColumnPainter paint = [&view](int column, const QColor &color) { view.SetColumnColor(column, color); };
    sort.HeaderClick(1, Qt::LeftButton, list.tree, paint);
    // The sort column is painted 0xF7F7F7 and stays so when the direction flips.
    EXPECT_EQ(view.ColumnColor(1), QColor(0xF7, 0xF7, 0xF7));
    sort.HeaderClick(1, Qt::LeftButton, list.tree, paint);
    EXPECT_EQ(view.ColumnColor(1), QColor(0xF7, 0xF7, 0xF7));
    sort.HeaderClick(0, Qt::LeftButton, list.tree, paint);
    // Moving to another column resets the old one to an invalid QColor.
    EXPECT_FALSE(view.ColumnColor(1).isValid());
    EXPECT_EQ(view.ColumnColor(0), QColor(0xF7, 0xF7, 0xF7));
    EXPECT_EQ(list.Names(), (QStringList{"a", "b"}));
    sort.Reset(paint);
    EXPECT_FALSE(view.ColumnColor(0).isValid());
    EXPECT_EQ(sort.SortColumn(), -1);
    view.SetTree(nullptr);
}
