// Moving between folders: the history walked by Prev and Next, Up, double
// clicks in the file list, history entries of released folders, the size
// label and the statistics tab.
#include "AppTestSupport.h"
#include "WindowFixture.h"

#include "app/Main.h"
#include "app/NavigationHistory.h"
#include "app/StatisticsPanel.h"
#include "browse/uDirectoryList.h"
#include "platform/CheckTreeView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// K holds L (which holds M and N) and a file; X's stored children size is
// 1536 bytes although its own size is large; T0..T30 are there to be visited.
QList<FixtureRow> Rows() {
    QList<FixtureRow> rows = {
        {1, -1, true, QStringLiteral("K"), 0},
        {2, -1, true, QStringLiteral("X"), 999999, false, 1536},
        {10, 1, true, QStringLiteral("L"), 0},
        {11, 1, false, QStringLiteral("k.txt"), 5},
        {20, 10, true, QStringLiteral("M"), 0},
        {21, 10, true, QStringLiteral("N"), 0},
        {22, 10, false, QStringLiteral("l.txt"), 5},
        {30, 20, false, QStringLiteral("m.txt"), 5},
    };
    for (int i = 0; i <= 30; ++i)
        rows.append({100 + i, -1, true, QStringLiteral("T%1").arg(i), 0});
    return rows;
}

class Navigation : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenWindow(FreshPath(QStringLiteral("navigation.veskrep")), Rows()));
    }

    CheckNode *Node(const QString &name) { return NodeNamed(w->FolderTree(), name); }
    void Focus(const QString &name) {
        CheckNode *node = Node(name);
        ASSERT_NE(node, nullptr) << name.toStdString();
        w->FolderTree().SetFocused(node);
    }
    QString Focused() {
        const TDirectoryList *r = RecordOfNode(w->FolderTree(), w->FolderTree().Focused());
        return r ? r->Name().toString() : QString();
    }
    QStringList History() {
        QStringList names;
        for (const auto &e : w->NavigationHistory().Entries())
            names << (e.set ? NameOf(e.id) : QStringLiteral("-"));
        return names;
    }
    QString NameOf(qint64 id) {
        for (const FixtureRow &row : Rows())
            if (row.id == id)
                return row.name;
        return QStringLiteral("?");
    }
    QStringList FileNames() {
        CheckTree &files = w->FilesTree();
        QStringList names;
        for (CheckNode *n = files.FirstChild(nullptr); n; n = files.NextSibling(n))
            names << RecordOfNode(files, n)->Name().toString();
        return names;
    }
    bool PrevOn() { return w->tb_Prev->isEnabled(); }
    bool NextOn() { return w->tb_Next->isEnabled(); }
};

} // namespace

TEST_F(Navigation, PrevAndNextWalkTheVisitedFolders) {
    EXPECT_FALSE(PrevOn());
    EXPECT_FALSE(NextOn());
    ASSERT_NO_FATAL_FAILURE(Focus(QStringLiteral("K")));
    EXPECT_FALSE(PrevOn()) << "the first visit fills the empty entry";
    ASSERT_NO_FATAL_FAILURE(Focus(QStringLiteral("L")));
    ASSERT_NO_FATAL_FAILURE(Focus(QStringLiteral("M")));
    EXPECT_TRUE(PrevOn());
    EXPECT_FALSE(NextOn());

    w->tb_Prev->click();
    EXPECT_EQ(Focused(), QStringLiteral("L"));
    EXPECT_EQ(FileNames(), (QStringList{QStringLiteral("M"), QStringLiteral("N"), QStringLiteral("l.txt")}));
    EXPECT_TRUE(w->FolderTree().IsSelected(w->FolderTree().Focused()));
    EXPECT_TRUE(NextOn());
    w->tb_Prev->click();
    EXPECT_EQ(Focused(), QStringLiteral("K"));
    EXPECT_FALSE(PrevOn());
    w->tb_Next->click();
    EXPECT_EQ(Focused(), QStringLiteral("L"));
    EXPECT_TRUE(PrevOn());
    EXPECT_TRUE(NextOn());
    EXPECT_EQ(History(), (QStringList{QStringLiteral("K"), QStringLiteral("L"), QStringLiteral("M")}))
        << "Prev and Next add no entries";

    // A visit from L drops M.
    ASSERT_NO_FATAL_FAILURE(Focus(QStringLiteral("N")));
    EXPECT_FALSE(NextOn());
    EXPECT_EQ(History(), (QStringList{QStringLiteral("K"), QStringLiteral("L"), QStringLiteral("N")}));
    w->tb_Prev->click();
    w->tb_Prev->click();
    EXPECT_EQ(Focused(), QStringLiteral("K"));
}

TEST_F(Navigation, UpAndDoubleClickAreVisits) {
    ASSERT_NO_FATAL_FAILURE(Focus(QStringLiteral("K")));
    CheckTree &files = w->FilesTree();

    // A double click on a file does nothing; on a folder it opens it.
    files.SetFocused(files.LastChild(nullptr));
    w->tv_FilesTree->OnDblClick();
    EXPECT_EQ(Focused(), QStringLiteral("K"));
    files.SetFocused(files.FirstChild(nullptr));
    w->tv_FilesTree->OnDblClick();
    EXPECT_EQ(Focused(), QStringLiteral("L"));
    EXPECT_EQ(FileNames(), (QStringList{QStringLiteral("M"), QStringLiteral("N"), QStringLiteral("l.txt")}));
    EXPECT_TRUE(w->FolderTree().IsExpanded(Node(QStringLiteral("K")))) << "the opened folder can be seen";

    // Up leaves the folder it came from as the list's current, selected row.
    auto currentRow = [&] {
        const TDirectoryList *r = RecordOfNode(files, files.Focused());
        return r && files.IsSelected(files.Focused()) ? r->Name().toString() : QString();
    };
    w->tb_Up->click();
    EXPECT_EQ(Focused(), QStringLiteral("K"));
    EXPECT_EQ(currentRow(), QStringLiteral("L"));
    w->tb_Up->click();
    EXPECT_EQ(w->FolderTree().Focused(), w->FolderTree().FirstChild(nullptr));
    EXPECT_EQ(currentRow(), QStringLiteral("K"));
    const QStringList before = History();
    w->tb_Up->click();
    EXPECT_EQ(w->FolderTree().Focused(), w->FolderTree().FirstChild(nullptr)) << "Up on the root does nothing";
    EXPECT_EQ(History(), before);
    EXPECT_EQ(before.mid(0, 3), (QStringList{QStringLiteral("K"), QStringLiteral("L"), QStringLiteral("K")}));
    EXPECT_EQ(before.size(), 4);
    EXPECT_TRUE(PrevOn());
}

// A list of new content, another folder or the next page of results,
// starts at its first row wherever the last one was scrolled to.
TEST(ListScroll, ANewFolderOrPageStartsAtItsFirstRow) {
    ClearSettings();
    const QString path = FreshPath(QStringLiteral("scroll.veskrep"));
    QList<FixtureRow> rows = {{1, -1, true, QStringLiteral("A"), 0}, {2, -1, true, QStringLiteral("B"), 0}};
    for (int i = 0; i < 1100; ++i)
        rows.append({100 + i, 1, false, QStringLiteral("a%1.txt").arg(i), 5});
    for (int i = 0; i < 60; ++i)
        rows.append({2000 + i, 2, false, QStringLiteral("b%1.txt").arg(i), 5});
    WriteSqlReport(path, rows);
    auto w = std::make_unique<TMainForm>(path);
    ASSERT_TRUE(WaitFor([&] { return w->ReportRoot() != nullptr; }));
    w->resize(1430, 815);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    CheckTree &folders = w->FolderTree();
    CheckNode *a = folders.FirstChild(folders.FirstChild(nullptr));
    ASSERT_NE(a, nullptr);
    QScrollBar *bar = w->tv_FilesTree->verticalScrollBar();
    auto scrollToEnd = [&] {
        ASSERT_TRUE(WaitFor([&] { return bar->maximum() > 0; }));
        bar->setValue(bar->maximum());
        ASSERT_GT(bar->value(), 0);
    };

    folders.SetFocused(a);
    ASSERT_NO_FATAL_FAILURE(scrollToEnd());
    folders.SetFocused(folders.NextSibling(a));
    ASSERT_EQ(w->FilesTree().ChildCount(nullptr), 60);
    EXPECT_TRUE(WaitFor([&] { return bar->maximum() > 0; }));
    EXPECT_EQ(bar->value(), 0);

    folders.SetFocused(a);
    ASSERT_NO_FATAL_FAILURE(scrollToEnd());
    w->edit_Search->setText(QStringLiteral("a*.txt"));
    w->tb_FastSearchClick();
    ASSERT_EQ(w->FilesTree().ChildCount(w->FilesTree().FirstChild(nullptr)), 1000);
    EXPECT_EQ(bar->value(), 0);
    ASSERT_NO_FATAL_FAILURE(scrollToEnd());
    w->btn_MoreResults->click();
    ASSERT_EQ(w->FilesTree().ChildCount(w->FilesTree().FirstChild(nullptr)), 100);
    EXPECT_TRUE(WaitFor([&] { return bar->maximum() > 0; }));
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(Navigation, EnterInTheFileListOpensTheFocusedFolder) {
    ASSERT_NO_FATAL_FAILURE(Focus(QStringLiteral("K")));
    CheckTree &files = w->FilesTree();
    files.SetFocused(files.FirstChild(nullptr));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->tv_FilesTree, &enter);
    EXPECT_EQ(Focused(), QStringLiteral("L"));
    EXPECT_EQ(FileNames(), (QStringList{QStringLiteral("M"), QStringLiteral("N"), QStringLiteral("l.txt")}));
}

TEST_F(Navigation, WindowKeysGoBackAndFindTheSearchBox) {
    ASSERT_NO_FATAL_FAILURE(Focus(QStringLiteral("K")));
    ASSERT_NO_FATAL_FAILURE(Focus(QStringLiteral("L")));
    // The built-in size, whatever the test screen: a window fitted to a
    // small screen puts the search box into the tool bar's overflow.
    w->resize(1430, 815);
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->tv_FolderTree->setFocus();
    // Alt+Left is Back, not the tree's move to the parent folder; a button's
    // key clicks it a moment later.
    QTest::keyClick(w->tv_FolderTree, Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return Focused() == QStringLiteral("K"); })) << Focused().toStdString();
    // Each move ran a job behind the busy window; the window is active again
    // afterwards, as a window manager would make it.
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w->tv_FolderTree, Qt::Key_Right, Qt::AltModifier);
    EXPECT_TRUE(WaitFor([&] { return Focused() == QStringLiteral("L"); })) << Focused().toStdString();
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w->tv_FolderTree, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(w->edit_Search->hasFocus());

    // Down from the search box: the list takes the keyboard with its first
    // item, or its first result after a search (not the select-all row).
    CheckTree &files = w->FilesTree();
    QTest::keyClick(w->edit_Search, Qt::Key_Down);
    EXPECT_TRUE(w->tv_FilesTree->hasFocus());
    EXPECT_EQ(files.Focused(), files.FirstChild(nullptr));
    // Backspace in a tree goes up a folder.
    QTest::keyClick(w->tv_FilesTree, Qt::Key_Backspace);
    EXPECT_TRUE(WaitFor([&] { return Focused() == QStringLiteral("K"); })) << Focused().toStdString();
    QApplication::setActiveWindow(w.get());
    w->edit_Search->setText(QStringLiteral("l.txt"));
    w->tb_FastSearchClick();
    QApplication::setActiveWindow(w.get());
    w->edit_Search->setFocus();
    QTest::keyClick(w->edit_Search, Qt::Key_Down);
    ASSERT_NE(files.Focused(), nullptr);
    EXPECT_EQ(files.Parent(files.Focused()), files.FirstChild(nullptr)) << "a result under the select-all row";
}

TEST_F(Navigation, EntriesOfReleasedFoldersAreFoundAgain) {
    ASSERT_NO_FATAL_FAILURE(Focus(QStringLiteral("K")));
    ASSERT_NO_FATAL_FAILURE(Focus(QStringLiteral("L")));
    ASSERT_NO_FATAL_FAILURE(Focus(QStringLiteral("M")));
    // More recently used folders than the release worker keeps: K, the
    // oldest, is released and L and M go with its children.
    for (int i = 0; i <= 30; ++i)
        ASSERT_NO_FATAL_FAILURE(Focus(QStringLiteral("T%1").arg(i)));
    ASSERT_TRUE(WaitFor([&] { return w->FolderTree().ChildCount(Node(QStringLiteral("K"))) == 0; }, 8000))
        << "K was released";
    EXPECT_EQ(w->NavigationHistory().Entries().size(), 34u) << "the history keeps every visit";

    // Walking back reaches the released folders: they are loaded again.
    for (int i = 0; i < 31; ++i)
        w->tb_Prev->click();
    EXPECT_EQ(Focused(), QStringLiteral("M"));
    EXPECT_EQ(FileNames(), QStringList{QStringLiteral("m.txt")});
    w->tb_Prev->click();
    EXPECT_EQ(Focused(), QStringLiteral("L"));
    w->tb_Prev->click();
    EXPECT_EQ(Focused(), QStringLiteral("K"));
    EXPECT_FALSE(PrevOn());
    w->tb_Next->click();
    EXPECT_EQ(Focused(), QStringLiteral("L"));
}

TEST_F(Navigation, FolderSizeAndStatisticsTab) {
    ASSERT_NO_FATAL_FAILURE(Focus(QStringLiteral("X")));
    EXPECT_EQ(w->lbl_sizeLabel->text(), QStringLiteral("2")) << "1536 bytes of children";

    // The statistics tab follows the marks the user makes and the folder in focus.
    w->resize(1430, 815);
    w->show();
    w->pc_Information->setCurrentIndex(1);
    ASSERT_EQ(w->pc_Information->currentIndex(), 1);
    auto text = [&](const char *name) {
        const QLabel *label = w->statisticsPanel->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("?");
    };
    ASSERT_TRUE(WaitFor([&] { return text("lb_ReportFiles") == QStringLiteral("0"); }, 10000))
        << text("lb_ReportFiles").toStdString();
    ASSERT_NO_FATAL_FAILURE(Focus(QStringLiteral("K")));
    ASSERT_NO_FATAL_FAILURE(Focus(QStringLiteral("L")));
    CheckTree &files = w->FilesTree();
    CheckNode *lText = nullptr;
    for (CheckNode *n = files.FirstChild(nullptr); n; n = files.NextSibling(n))
        if (RecordOfNode(files, n)->Name().toString() == QStringLiteral("l.txt"))
            lText = n;
    ASSERT_NE(lText, nullptr);
    QTest::mouseClick(w->tv_FilesTree->viewport(), Qt::LeftButton, {},
                      w->tv_FilesTree->CheckBoxRect(lText).center());
    ASSERT_EQ(files.GetCheckState(lText), CheckState::Ticked);
    // A key while the figures wait holds them back only until the window is quiet.
    ASSERT_TRUE(w->statisticsPanel->Computing());
    QTest::keyClick(w->tv_FolderTree, Qt::Key_Shift);
    EXPECT_FALSE(w->statisticsPanel->Computing()) << "the key stopped the figures";
    EXPECT_TRUE(WaitFor([&] { return text("lb_ReportFiles") == QStringLiteral("1"); }, 10000))
        << text("lb_ReportFiles").toStdString();
    EXPECT_TRUE(WaitFor([&] { return text("lb_FolderFiles") == QStringLiteral("1"); }, 10000))
        << text("lb_FolderFiles").toStdString();
    EXPECT_EQ(text("lb_FolderTitle"), QStringLiteral("Содержимое папки «L»"));
}

// The history itself: entries that cannot be reached are skipped and
// dropped; a repeat left by a drop collapses.
TEST(NavigationHistory, SkipsAndDropsUnreachableEntries) {
    TNavigationHistory h;
    h.Reset(1);
    EXPECT_FALSE(h.RecordVisit(1)) << "the first visit fills the empty entry";
    EXPECT_TRUE(h.RecordVisit(2));
    EXPECT_TRUE(h.RecordVisit(1));
    EXPECT_TRUE(h.RecordVisit(3));

    auto all = [](const TNavigationHistory::Entry &) { return true; };
    // Back from 3 skips the last 1 when it cannot be reached: it goes, and
    // 2 and 3 remain around it.
    const auto *e = h.Back([](const TNavigationHistory::Entry &x) { return x.id != 1; });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id, 2);
    EXPECT_TRUE(h.HasNext());
    EXPECT_EQ(h.Forward(all)->id, 3);

    // 1, 2, 1 with 2 unreachable collapses to one 1.
    TNavigationHistory g;
    g.Reset(1);
    g.RecordVisit(1);
    g.RecordVisit(2);
    g.RecordVisit(1);
    EXPECT_EQ(g.Back([](const TNavigationHistory::Entry &x) { return x.id != 2; }), nullptr);
    ASSERT_EQ(g.Entries().size(), 1u);
    EXPECT_EQ(g.Current()->id, 1);
    EXPECT_FALSE(g.HasPrevious());

    // Nothing reachable: the current entry stays.
    TNavigationHistory n;
    n.Reset(1);
    n.RecordVisit(5);
    n.RecordVisit(6);
    EXPECT_EQ(n.Back([](const TNavigationHistory::Entry &) { return false; }), nullptr);
    ASSERT_EQ(n.Entries().size(), 1u);
    EXPECT_EQ(n.Current()->id, 6);
}
