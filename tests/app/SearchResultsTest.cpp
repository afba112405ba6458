// Search results a user can tell apart and leave: the word when nothing was
// found, each result's folder, going to a result's folder with the result
// selected, a double click on a folder result, and a click on the focused
// folder that brings its contents back; a comment written on a result shows
// in the result's folder loaded before. Pages of results are places in the
// history: Back leads to them again with the marks of now, and a tick in the
// folder tree leaves them listed.
#include "AppTestSupport.h"
#include "WindowFixture.h"

#include "app/Main.h"
#include "app/uLang_Constants.h"
#include "marks/uMarkPropagation.h"
#include "browse/uDirectoryList.h"
#include "platform/CheckTreeView.h"
#include "report/ExecStatements.h"
#include "support/MessageCapture.h"

#include <QApplication>
#include <QDir>
#include <QAction>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

// a (2) / b (3) / c (4) holding "Дети" (5) and "x.txt" (8); "дети" (6) at
// the top; a folder "ДЕТИ" (7) inside a.
QList<FixtureRow> Rows() {
    return {
        {2, -1, true, QStringLiteral("a"), 0},          {3, 2, true, QStringLiteral("b"), 0},
        {4, 3, true, QStringLiteral("c"), 0},           {5, 4, false, QStringLiteral("Дети"), 10},
        {8, 4, false, QStringLiteral("x.txt"), 10},     {6, -1, false, QStringLiteral("дети"), 20},
        {7, 2, true, QStringLiteral("ДЕТИ"), 0},        {9, 7, false, QStringLiteral("inside.doc"), 1},
    };
}

class SearchResults : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenWindow(FreshPath(QStringLiteral("results.veskrep")), Rows()));
        w->show();
        ASSERT_TRUE(WaitFor([&] { return w->isVisible(); }));
    }

    void FastSearch(const QString &text) {
        w->edit_Search->setText(text);
        w->tb_FastSearchClick();
    }
    CheckNode *SelectAllNode() { return w->FilesTree().FirstChild(nullptr); }
    CheckNode *ResultNode(qint64 id) {
        CheckTree &files = w->FilesTree();
        for (CheckNode *n = files.FirstChild(SelectAllNode()); n; n = files.NextSibling(n))
            if (RecordOfNode(files, n)->id == id)
                return n;
        return nullptr;
    }
    qint64 FocusedId(CheckTree &tree) {
        const TDirectoryList *r = RecordOfNode(tree, tree.Focused());
        return r ? r->id : 0;
    }
    QStringList FileListNames() {
        QStringList names;
        CheckTree &files = w->FilesTree();
        for (CheckNode *n = files.FirstChild(nullptr); n; n = files.NextSibling(n))
            names << RecordOfNode(files, n)->Name().toString();
        names.sort();
        return names;
    }
    void SendMouse(CheckTreeView *view, QEvent::Type type, const QPoint &pos, Qt::MouseButton button) {
        QMouseEvent e(type, pos, view->viewport()->mapToGlobal(pos), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &e);
    }
    QPoint NamePoint(CheckTreeView *view, CheckNode *node) {
        view->ScrollIntoView(node);
        const QRect box = view->CheckBoxRect(node);
        return QPoint(box.right() + 24, box.center().y());
    }
    QString Path(std::initializer_list<const char *> folders) {
        QStringList names{w->ReportRoot()->Name().toString()};
        for (const char *f : folders)
            names << QString::fromUtf8(f);
        return names.join(QDir::separator());
    }
};

TEST_F(SearchResults, AnEmptyPageSaysNothingWasFound) {
    FastSearch(QStringLiteral("nothing*"));
    EXPECT_TRUE(w->lbl_NothingFound->isVisibleTo(w->tv_FilesTree));
    EXPECT_EQ(w->lbl_NothingFound->text(), QStringLiteral("Ничего не найдено"));
    ASSERT_NE(SelectAllNode(), nullptr);
    EXPECT_TRUE(w->FilesTree().IsHidden(SelectAllNode())) << "no lone select-all row";
    EXPECT_EQ(w->lbl_ShownCount->text(), QStringLiteral("0 - 0"));

    FastSearch(QStringLiteral("ДЕТИ*"));
    EXPECT_FALSE(w->lbl_NothingFound->isVisibleTo(w->tv_FilesTree));
    EXPECT_FALSE(w->FilesTree().IsHidden(SelectAllNode()));
    EXPECT_EQ(w->FilesTree().ChildCount(SelectAllNode()), 3) << "every letter case";
}

TEST_F(SearchResults, EachResultShowsItsFolder) {
    FastSearch(QStringLiteral("дети"));
    ASSERT_NE(ResultNode(5), nullptr);
    EXPECT_EQ(w->ItemFolderPath(5), Path({"a", "b", "c"}));
    EXPECT_EQ(w->ItemFolderPath(6), Path({}));

    // In the information panel when focused, and as the row's tool tip.
    w->FilesTree().SetFocused(ResultNode(5));
    EXPECT_EQ(w->lbl_FolderPath->text(), QStringLiteral("Папка: ") + Path({"a", "b", "c"}));
    CheckTreeView *view = w->tv_FilesTree;
    const QPoint pos = NamePoint(view, ResultNode(5));
    QHelpEvent help(QEvent::ToolTip, pos, view->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), Path({"a", "b", "c"}));
    QToolTip::hideText();
}

// A new page of results, or closing the report, leaves nothing in focus:
// the panel no longer tells of an item the list does not show, and the
// comment box takes no typing that nothing would store.
TEST_F(SearchResults, ThePanelForgetsAnItemTheListNoLongerShows) {
    const auto expectNothingInFocus = [&](const char *when) {
        EXPECT_EQ(w->CurrentItem(), nullptr) << when;
        EXPECT_TRUE(w->lbl_FolderPath->text().isEmpty()) << when;
        EXPECT_FALSE(w->lbl_sizeLabel->isVisibleTo(w.get())) << when;
        EXPECT_FALSE(w->sb_Panel0->Mark()) << when;
        EXPECT_TRUE(w->mem_Comments->isReadOnly()) << when;
    };
    FastSearch(QStringLiteral("дети"));
    ASSERT_NE(ResultNode(5), nullptr);
    w->FilesTree().SetFocused(ResultNode(5));
    ASSERT_FALSE(w->lbl_FolderPath->text().isEmpty());
    ASSERT_FALSE(w->mem_Comments->isReadOnly());

    FastSearch(QStringLiteral("дети"));
    expectNothingInFocus("after the next search");
    w->FilesTree().SetFocused(ResultNode(5));
    EXPECT_FALSE(w->mem_Comments->isReadOnly()) << "a result in focus takes comments again";

    w->CloseReport();
    expectNothingInFocus("after closing the report");
}

TEST_F(SearchResults, GoToFolderSelectsTheResultInItsFolder) {
    FastSearch(QStringLiteral("x.txt"));
    CheckTreeView *view = w->tv_FilesTree;
    const QPoint pos = NamePoint(view, ResultNode(8));
    SendMouse(view, QEvent::MouseButtonPress, pos, Qt::RightButton);
    SendMouse(view, QEvent::MouseButtonRelease, pos, Qt::RightButton);
    w->mi_GoToFolderClick();

    EXPECT_EQ(FocusedId(w->FolderTree()), 4);
    EXPECT_FALSE(w->SearchMode());
    EXPECT_EQ(FileListNames(), (QStringList{QStringLiteral("x.txt"), QStringLiteral("Дети")}));
    CheckTree &files = w->FilesTree();
    ASSERT_EQ(FocusedId(files), 8) << "the found item, not the first of the folder";
    EXPECT_TRUE(files.IsSelected(files.Focused()));
    EXPECT_TRUE(view->viewport()->rect().intersects(view->NodeRect(files.Focused())));
}

// Items of a damaged report that the folder tree cannot reach: going to
// their folder says why at once, loads nothing and leaves the focus.
TEST_F(SearchResults, GoToFolderOfAnUnreachableItemSaysWhy) {
    ExecStatements(w->MainConnection(),
                   "INSERT INTO struct_drive_table(ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME) VALUES"
                   " (20, 999, 0, 0, 'orphan.txt'), (21, 22, 1, 0, 'ring a'), (22, 21, 1, 0, 'ring b'),"
                   " (23, 8, 0, 0, 'under.txt');");
    const qint64 focused = FocusedId(w->FolderTree());
    const struct {
        qint64 id;
        const char *why;
    } cases[] = {{20, "999"}, {21, "«ring b»"}, {23, "«x.txt»"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        MessageCapture capture;
        BusyWindowWatch busy;
        w->GoToSearchResult(c.id, false);
        ASSERT_EQ(capture.messages.size(), 1);
        const QString text = capture.messages.first().text;
        EXPECT_TRUE(text.startsWith(Lang::MsgGoToNotReached) && text.contains(QString::fromUtf8(c.why)))
            << text.toStdString();
        EXPECT_TRUE(busy.shownTexts.isEmpty());
        EXPECT_EQ(FocusedId(w->FolderTree()), focused);
    }
}

// A result is a record of its own, beside the one its folder loaded: a
// comment written on the result must show when the folder is opened again,
// or the empty box would be typed over the stored comment.
TEST_F(SearchResults, ACommentWrittenOnAResultShowsInItsFolderLoadedBefore) {
    auto goToFolderOf = [&](qint64 id) {
        CheckTreeView *view = w->tv_FilesTree;
        const QPoint pos = NamePoint(view, ResultNode(id));
        SendMouse(view, QEvent::MouseButtonPress, pos, Qt::RightButton);
        SendMouse(view, QEvent::MouseButtonRelease, pos, Qt::RightButton);
        w->mi_GoToFolderClick();
    };
    auto comment = [&](qint64 id, const QString &text) {
        w->FilesTree().SetFocused(ResultNode(id));
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(w->mem_Comments, &in);
        w->mem_Comments->setPlainText(text);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(w->mem_Comments, &out);
    };
    CheckTree &files = w->FilesTree();
    auto listedNode = [&](qint64 id) -> CheckNode * {
        for (CheckNode *n = files.FirstChild(nullptr); n; n = files.NextSibling(n))
            if (RecordOfNode(files, n)->id == id)
                return n;
        return nullptr;
    };
    auto listed = [&](qint64 id) { return RecordOfNode(files, listedNode(id)); };
    // The folder c and its two files are loaded, without comments.
    FastSearch(QStringLiteral("x.txt"));
    goToFolderOf(8);
    ASSERT_EQ(FocusedId(w->FolderTree()), 4);
    ASSERT_TRUE(listed(5) && !listed(5)->HasComment());

    // Commented as results; the folder's own records are not told.
    FastSearch(QStringLiteral("дети*"));
    comment(5, QStringLiteral("about Дети"));
    FastSearch(QStringLiteral("x.txt"));
    comment(8, QStringLiteral("about x"));
    goToFolderOf(8);
    ASSERT_EQ(FocusedId(files), 8);
    EXPECT_EQ(w->mem_Comments->toPlainText(), QStringLiteral("about x"));
    ASSERT_TRUE(listed(5) && listed(8));
    EXPECT_TRUE(listed(8)->HasComment());
    EXPECT_TRUE(listed(5)->HasComment()) << "shown as commented before it is focused";
    files.SetFocused(listedNode(5));
    ASSERT_EQ(FocusedId(files), 5);
    EXPECT_EQ(w->mem_Comments->toPlainText(), QStringLiteral("about Дети"));

    // A comment taken away as a result goes from the folder's record too.
    FastSearch(QStringLiteral("дети*"));
    comment(5, QString());
    FastSearch(QStringLiteral("x.txt"));
    goToFolderOf(8);
    ASSERT_TRUE(listed(5));
    EXPECT_FALSE(listed(5)->HasComment());
}

TEST_F(SearchResults, DoubleClickOnAFolderResultGoesIntoIt) {
    FastSearch(QStringLiteral("дети*"));
    CheckTreeView *view = w->tv_FilesTree;

    // A file result stays where it is.
    SendMouse(view, QEvent::MouseButtonDblClick, NamePoint(view, ResultNode(5)), Qt::LeftButton);
    EXPECT_TRUE(w->SearchMode());

    SendMouse(view, QEvent::MouseButtonDblClick, NamePoint(view, ResultNode(7)), Qt::LeftButton);
    EXPECT_FALSE(w->SearchMode());
    EXPECT_EQ(FocusedId(w->FolderTree()), 7);
    EXPECT_EQ(FileListNames(), QStringList{QStringLiteral("inside.doc")});
}

TEST_F(SearchResults, ClickOnTheFocusedFolderBringsItsContentsBack) {
    CheckTree &folders = w->FolderTree();
    CheckNode *a = nullptr;
    for (CheckNode *n = folders.FirstChild(folders.FirstChild(nullptr)); n; n = folders.NextSibling(n))
        if (RecordOfNode(folders, n)->id == 2)
            a = n;
    ASSERT_NE(a, nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickItem(w->tv_FolderTree, a));
    ASSERT_EQ(FocusedId(folders), 2);
    const QStringList contents = FileListNames();
    ASSERT_EQ(contents, (QStringList{QStringLiteral("b"), QStringLiteral("ДЕТИ")}));

    FastSearch(QStringLiteral("nothing"));
    ASSERT_TRUE(w->SearchMode());
    ASSERT_NO_FATAL_FAILURE(ClickItem(w->tv_FolderTree, a));
    EXPECT_FALSE(w->SearchMode());
    EXPECT_EQ(FileListNames(), contents);
    EXPECT_FALSE(w->lbl_NothingFound->isVisibleTo(w->tv_FilesTree));
}

TEST_F(SearchResults, BackLeadsToTheResultsWithTheMarksOfNow) {
    CheckTree &files = w->FilesTree();
    ASSERT_NO_FATAL_FAILURE(ClickItem(w->tv_FolderTree, w->FolderTree().FirstChild(nullptr)));
    FastSearch(QStringLiteral("дети*"));
    ASSERT_NE(ResultNode(5), nullptr);
    const QStringList results = FileListNames();

    // Go-to-folder, a tick there, Back: the same results, the tick shown.
    CheckTreeView *view = w->tv_FilesTree;
    const QPoint pos = NamePoint(view, ResultNode(5));
    SendMouse(view, QEvent::MouseButtonPress, pos, Qt::RightButton);
    SendMouse(view, QEvent::MouseButtonRelease, pos, Qt::RightButton);
    w->mi_GoToFolderClick();
    ASSERT_EQ(FocusedId(w->FolderTree()), 4);
    CheckNode *inFolder = nullptr;
    for (CheckNode *n = files.FirstChild(nullptr); n; n = files.NextSibling(n))
        if (RecordOfNode(files, n)->id == 5)
            inFolder = n;
    ASSERT_NE(inFolder, nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickCheckBox(view, inFolder));
    ASSERT_TRUE(w->tb_Prev->isEnabled());
    w->tb_PrevClick();
    EXPECT_TRUE(w->SearchMode());
    EXPECT_EQ(FileListNames(), results);
    ASSERT_NE(ResultNode(5), nullptr);
    EXPECT_EQ(files.GetCheckState(ResultNode(5)), CheckState::Ticked);
    EXPECT_EQ(files.GetCheckState(SelectAllNode()), CheckState::PartlyTicked);
    EXPECT_TRUE(w->gb_MoreResults->isVisibleTo(w.get()));

    // Next goes to the folder again; a double click on a folder result and
    // Back come to the results as well.
    ASSERT_TRUE(w->tb_Next->isEnabled());
    w->tb_NextClick();
    EXPECT_FALSE(w->SearchMode());
    EXPECT_EQ(FileListNames(), (QStringList{QStringLiteral("x.txt"), QStringLiteral("Дети")}));
    w->tb_PrevClick();
    ASSERT_TRUE(w->SearchMode());
    SendMouse(view, QEvent::MouseButtonDblClick, NamePoint(view, ResultNode(7)), Qt::LeftButton);
    ASSERT_EQ(FocusedId(w->FolderTree()), 7);
    w->tb_PrevClick();
    EXPECT_TRUE(w->SearchMode());
    EXPECT_EQ(FileListNames(), results);

    // Back once more: the folder the search began in, its contents listed.
    w->tb_PrevClick();
    EXPECT_FALSE(w->SearchMode());
    EXPECT_EQ(FileListNames(), (QStringList{QStringLiteral("a"), QStringLiteral("дети")}));
}

TEST_F(SearchResults, ATickInTheFolderTreeLeavesTheResultsListed) {
    CheckTree &folders = w->FolderTree();
    CheckNode *root = folders.FirstChild(nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickItem(w->tv_FolderTree, root));
    FastSearch(QStringLiteral("дети*"));
    const QStringList results = FileListNames();
    ASSERT_NO_FATAL_FAILURE(ClickCheckBox(w->tv_FolderTree, root));
    EXPECT_TRUE(w->SearchMode());
    EXPECT_EQ(FileListNames(), results);
    ASSERT_NE(ResultNode(7), nullptr);
    EXPECT_EQ(w->FilesTree().GetCheckState(ResultNode(7)), CheckState::Ticked);
    EXPECT_EQ(EffectiveMark(w->MainConnection(), 7), CheckState::Ticked);
}

// More pages than one: Back and "Еще результаты..." walk the pages read,
// the second time without reading them again.
TEST(SearchPages, BackAndMoreResultsWalkThePagesRead) {
    ClearSettings();
    QList<FixtureRow> rows{{2, -1, true, QStringLiteral("d"), 0}};
    for (int i = 0; i < 1100; ++i)
        rows.append({100 + i, 2, false, QStringLiteral("f%1.txt").arg(i, 4, 10, QLatin1Char('0')), 1});
    const QString path = FreshPath(QStringLiteral("pages.veskrep"));
    WriteSqlReport(path, rows);
    TMainForm window(path);
    ASSERT_TRUE(WaitFor([&] { return window.ReportRoot() != nullptr; }));
    window.show();
    ASSERT_NO_FATAL_FAILURE(ClickItem(window.tv_FolderTree, window.FolderTree().FirstChild(nullptr)));
    CheckTree &files = window.FilesTree();
    const auto firstResult = [&] {
        CheckNode *first = files.FirstChild(files.FirstChild(nullptr));
        return first ? RecordOfNode(files, first)->id : 0;
    };
    window.edit_Search->setText(QStringLiteral("f*"));
    window.tb_FastSearchClick();
    ASSERT_EQ(window.lbl_ShownCount->text(), QStringLiteral("1 - 1000"));
    const qint64 pageOne = firstResult();
    window.mi_MoreResultsClick();
    ASSERT_EQ(window.lbl_ShownCount->text(), QStringLiteral("1001 - 1100"));
    EXPECT_FALSE(window.mi_MoreResults->isEnabled());
    const qint64 pageTwo = firstResult();

    window.tb_PrevClick();
    EXPECT_EQ(window.lbl_ShownCount->text(), QStringLiteral("1 - 1000"));
    EXPECT_EQ(firstResult(), pageOne);
    EXPECT_EQ(window.lbl_FoundedCount->text(), QStringLiteral("1100"));
    EXPECT_TRUE(window.mi_MoreResults->isEnabled());
    EXPECT_TRUE(window.btn_MoreResults->isEnabled());

    BusyWindowWatch busy;
    window.mi_MoreResultsClick();
    EXPECT_EQ(window.lbl_ShownCount->text(), QStringLiteral("1001 - 1100"));
    EXPECT_EQ(firstResult(), pageTwo);
    EXPECT_TRUE(busy.shownTexts.isEmpty()) << "a page kept is not read again";
    EXPECT_FALSE(window.tb_Next->isEnabled());

    window.tb_PrevClick();
    window.tb_PrevClick();
    EXPECT_FALSE(window.SearchMode()) << "before the search: the folder it began in";
}

TEST(MainWindowLook, NothingShownBeforeItIsNeeded) {
    ClearSettings();
    TMainForm window{QString()};
    for (QLabel *l : {window.lbl_TxtSize, window.lbl_sizeLabel, window.lbl_KByte})
        EXPECT_FALSE(l->isVisibleTo(window.ts_Information)) << l->objectName().toStdString();
    EXPECT_FALSE(window.mainProgressBar->isVisibleTo(&window));

    window.sb_Panel0->SetMark(true);
    EXPECT_EQ(window.sb_Panel0->toolTip(), QStringLiteral("Объект удален"));
    window.sb_Panel0->SetMark(false);
    EXPECT_TRUE(window.sb_Panel0->toolTip().isEmpty());
}

} // namespace
