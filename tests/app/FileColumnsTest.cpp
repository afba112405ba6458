// The file list's columns: fitted to their contents within the list at the
// sizes of common screens, and the user's widths kept once set.
#include "AppTestSupport.h"

#include "app/FileColumns.h"
#include "app/Main.h"
#include "platform/CheckTreeView.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <gtest/gtest.h>

TEST(FileColumns, TheNameTakesTheRestAndTheLastColumnGivesWayFirst) {
    const QList<int> wanted{200, 80, 130, 130, 130, 150};
    struct Case {
        const char *what;
        int room;
        QList<int> expected;
    } cases[] = {
        {"room to spare: the name takes it", 1000, {380, 80, 130, 130, 130, 150}},
        {"the name at its minimum", 780, {160, 80, 130, 130, 130, 150}},
        {"narrower: the last column gives up the rest", 720, {160, 80, 130, 130, 130, 90}},
        {"narrower still: the last column at its minimum", 500, {160, 80, 130, 130, 130, 80}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FitColumnWidths(wanted, c.room, 80), c.expected) << c.what;
    EXPECT_EQ(FitColumnWidths({100, 50}, 120, 80), (QList<int>{100, 50}))
        << "a short name keeps what it wants, a narrow last column all of its own";
}

namespace {

QList<FixtureRow> Rows() {
    return {
        {1, -1, true, QStringLiteral("docs"), 0},
        {2, -1, false, QStringLiteral("a rather long file name of a report.xlsx"), 123456789},
        {3, -1, false, QStringLiteral("notes.txt"), 10},
    };
}

#ifdef Q_OS_WIN
// Under Wine the dates follow its US English locale and its stand-in fonts,
// which together need more room than Windows' own fonts: the whole columns
// fit only a wider window there.
constexpr int kWide = 2200;
#else
constexpr int kWide = 1600;
#endif

} // namespace

TEST(FileColumns, FitTheirContentsWithinCommonWindowsAndKeepTheUsersWidths) {
    ClearSettings();
    const QString path = FreshPath(QStringLiteral("columns.veskrep"));
    WriteSqlReport(path, Rows());
#ifdef Q_OS_WIN
    const QList<QSize> sizes = {QSize(kWide, 1000)};
#else
    const QList<QSize> sizes = {QSize(1366, 768), QSize(kWide, 1000)};
#endif
    for (const QSize size : sizes) {
        TMainForm window(path);
        ASSERT_TRUE(WaitFor([&] { return window.ReportRoot() != nullptr; }));
        window.resize(size);
        window.show();
        CheckTreeView *list = window.tv_FilesTree;
        ASSERT_NO_FATAL_FAILURE(ClickItem(window.tv_FolderTree, window.FolderTree().FirstChild(nullptr)));
        ASSERT_TRUE(WaitFor([&] { return list->VisibleRowCount() == 3; }));
        QHeaderView *header = list->Header();
        const QFontMetrics metrics(list->font());
        QString cut;
        const auto everyTextFits = [&] {
            for (int column = 1; column < header->count(); ++column) {
                for (int row = 0; row < 3; ++row) {
                    const QString text = list->OnGetText(list->NodeAtRow(row), column);
                    if (header->sectionSize(column) - 8 < metrics.horizontalAdvance(text)) {
                        cut = text;
                        return false;
                    }
                }
            }
            return true;
        };
        EXPECT_TRUE(WaitFor(everyTextFits)) << size.width() << ": " << cut.toStdString();
        EXPECT_LE(header->length(), list->viewport()->width()) << size.width();
        window.close();
    }

    // A width the user set comes back at the next start, whatever the contents.
    {
        TMainForm window(path);
        ASSERT_TRUE(WaitFor([&] { return window.ReportRoot() != nullptr; }));
        window.resize(1366, 768);
        window.show();
        ASSERT_NO_FATAL_FAILURE(ClickItem(window.tv_FolderTree, window.FolderTree().FirstChild(nullptr)));
        ASSERT_TRUE(WaitFor([&] { return window.tv_FilesTree->VisibleRowCount() == 3; }));
        window.tv_FilesTree->Header()->resizeSection(5, 333);
        window.close();
    }
    TMainForm window(path);
    ASSERT_TRUE(WaitFor([&] { return window.ReportRoot() != nullptr; }));
    window.resize(1600, 1000);
    window.show();
    ASSERT_NO_FATAL_FAILURE(ClickItem(window.tv_FolderTree, window.FolderTree().FirstChild(nullptr)));
    ASSERT_TRUE(WaitFor([&] { return window.tv_FilesTree->VisibleRowCount() == 3; }));
    EXPECT_EQ(window.tv_FilesTree->Header()->sectionSize(5), 333);
}

// Until the user sizes a column the columns follow the list's width, and the
// fit never cuts what a column usually holds: neither an empty list nor the
// first rows of a small folder decide the widths for a big one.
TEST(FileColumns, FollowTheWindowAndNeverCutWhatAColumnUsuallyHolds) {
    ClearSettings();
    const QString path = FreshPath(QStringLiteral("growing.veskrep"));
    WriteSqlReport(path, Rows());
    TMainForm window(path);
    ASSERT_TRUE(WaitFor([&] { return window.ReportRoot() != nullptr; }));
    window.resize(700, 600);
    window.show();
    CheckTreeView *list = window.tv_FilesTree;
    QHeaderView *header = list->Header();
    const QFontMetrics metrics(list->font());
    const struct {
        int column;
        QString usual;
    } usual[] = {
        {1, QStringLiteral("9999999999 KB")},
        {2, QStringLiteral("28.12.2099 23:58:58")},
        {3, QStringLiteral("28.12.2099 23:58:58")},
        {4, QStringLiteral("28.12.2099 23:58:58")},
        {5, QStringLiteral("Изображение")},
    };
    const auto expectWhole = [&](const char *when) {
        for (const auto &u : usual)
            EXPECT_GE(header->sectionSize(u.column) - 8, metrics.horizontalAdvance(u.usual))
                << when << ": column " << u.column;
    };
    ASSERT_TRUE(WaitFor([&] { return list->width() > 0 && header->sectionSize(0) > 0; }));
    QApplication::processEvents();
    expectWhole("nothing shown yet");
    ASSERT_NO_FATAL_FAILURE(ClickItem(window.tv_FolderTree, window.FolderTree().FirstChild(nullptr)));
    ASSERT_TRUE(WaitFor([&] { return list->VisibleRowCount() == 3; }));
    QApplication::processEvents();
    expectWhole("small folder at 700");

    const int nameAt700 = header->sectionSize(0);
    window.resize(kWide, 1000);
    EXPECT_TRUE(WaitFor([&] { return header->sectionSize(0) > nameAt700 + 300; }))
        << "the name takes the new room: " << nameAt700 << " -> " << header->sectionSize(0);
    EXPECT_LE(header->length(), list->viewport()->width());
    expectWhole("grown");

    // Once the user sized a column the widths stay as they are.
    header->resizeSection(5, 222);
    const int nameWide = header->sectionSize(0);
    window.resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(5), 222);
    EXPECT_EQ(header->sectionSize(0), nameWide);
}
