// Searching in the main window: fast search pages, the extended search
// dialog's outcome, the select-all row's state and going to a result's folder.
#include "AppTestSupport.h"
#include "WindowFixture.h"
#include "marks/uMarkPropagation.h"

#include "app/Main.h"
#include "browse/uDirectoryList.h"
#include "platform/CheckTreeView.h"
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/uCheckHelper.h"
#include "search/uNameIndex.h"
#include "search/ufSearchForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Number of generated text files. The fast search shows them 1000 to a page, so 2500 gives the
// pages 1 - 1000, 1001 - 2000 and 2001 - 2500 that the first test walks through.
constexpr int kMatches = 2500;

// Folder "many" (1) with 2500 text files; a chain a (2) / b (3) / c (4)
// holding "deep.doc" (5); "top.doc" (6) at the top.
QList<FixtureRow> Rows() {
    // Each row gives its id, its parent id (-1 for the top level), whether it is a folder, and its
    // name. Ids from 100 up are left free for AddManyFiles.
    QList<FixtureRow> rows{
        {1, -1, true, QStringLiteral("many")},
        {2, -1, true, QStringLiteral("a")},
        {3, 2, true, QStringLiteral("b")},
        {4, 3, true, QStringLiteral("c")},
        {5, 4, false, QStringLiteral("deep.doc"), 10},
        {6, -1, false, QStringLiteral("top.doc"), 20},
    };
    return rows;
}

// The 2500 text files of "many", written in one statement.
void AddManyFiles(const QString &path) {
    // The recursive CTE counts i from 0 to kMatches - 1, so one INSERT writes ids 100..2599 under
    // folder 1. For example, i = 7 gives id 107 named f0007.txt. The zero padding makes names and
    // ids follow the same order, so f1000.txt is the 1001st result whichever of the two sorts the
    // list.
    SqliteConnection db = OpenConnection(path);
    ExecStatements(db.get(), QByteArray("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                                 QByteArray::number(kMatches - 1) +
                                 ") INSERT INTO struct_drive_table SELECT 100 + i, 1, 0, 0, printf('f%04d.txt', i), "
                                 "i, 32, '2013-10-21 14:05:09', '2013-10-21 14:05:09', '2013-10-22 00:00:00', 0, 0 "
                                 "FROM n;");
}

// Every test here starts from a fresh report holding Rows() plus the 2500 files, opened in the
// window w that WindowTest provides.
class Search : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        WriteReport(FreshPath(QStringLiteral("search.veskrep")), Rows());
        // The files must be written before OpenWindow, so the window sees the folder "many"
        // already full.
        AddManyFiles(m_path);
        ASSERT_NO_FATAL_FAILURE(OpenWindow());
    }

    // Sets the search text and calls the button's handler directly. Each call runs a new search,
    // which starts again from the first page.
    void FastSearch(const QString &text) {
        w->edit_Search->setText(text);
        w->tb_FastSearchClick();
    }
    // All results hang under one top-level row, so the first child of the root is that row.
    CheckNode *SelectAllNode() { return w->FilesTree().FirstChild(nullptr); }
    // Counts only the page now shown, because each page replaces the rows of the one before.
    int Results() { return w->FilesTree().ChildCount(SelectAllNode()); }
    QString Shown() { return w->lbl_ShownCount->text(); }
    // Walks the siblings of the current page and returns nullptr when the id is not on it.
    CheckNode *ResultNode(qint64 id) {
        CheckTree &files = w->FilesTree();
        for (CheckNode *n = files.FirstChild(SelectAllNode()); n; n = files.NextSibling(n))
            if (RecordOfNode(files, n)->id == id)
                return n;
        return nullptr;
    }
    // The extended search with the dialog's settings made by setUp.
    void ExtendedSearch(const std::function<void(TSearchForm &)> &setUp) {
        // The ASSERT leaves only this helper on failure, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        TSearchForm *form = w->SearchForm();
        ASSERT_NE(form, nullptr);
        // Replacing RunModal avoids a modal loop. setUp edits the dialog, OK is clicked, and the
        // dialog's result goes back to tb_FullSearchClick as if the user had accepted.
        form->RunModal = [setUp](TSearchForm &f) {
            setUp(f);
            f.bb_OkBitBtn->click();
            return f.result();
        };
        w->tb_FullSearchClick();
    }
    void RightPress(CheckNode *node) {
        CheckTreeView *view = w->tv_FilesTree;
        // Scrolling first keeps NodeRect inside the viewport, so the click lands on the node
        // itself.
        view->ScrollIntoView(node);
        // Without a node the point sits 5 pixels from the left edge and 3 above the bottom of the
        // viewport, where no row is expected.
        const QPoint pos = node ? view->NodeRect(node).center() : QPoint(5, view->viewport()->height() - 3);
        // Both press and release are sent, so the view sees a complete right click.
        QMouseEvent press(QEvent::MouseButtonPress, pos, view->viewport()->mapToGlobal(pos), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, view->viewport()->mapToGlobal(pos), Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &release);
    }

    // Collects message boxes instead of letting them block, so tests can check their text and
    // kind.
    MessageCapture m_dialogs;
};

TEST_F(Search, FastSearchShowsPagesOfResultsUnderTheSelectAllRow) {
    // Records the texts of the busy window while it lives.
    BusyWindowWatch busy;
    FastSearch(QStringLiteral("*.txt"));
    EXPECT_TRUE(w->SearchMode());
    EXPECT_EQ(w->lbl_FoundedCount->text(), QStringLiteral("2500"));
    EXPECT_EQ(Shown(), QStringLiteral("1 - 1000"));
    ASSERT_NE(SelectAllNode(), nullptr);
    const TDirectoryList *selectAll = RecordOfNode(w->FilesTree(), SelectAllNode());
    // The select-all row carries a fixed id above every id this report holds.
    EXPECT_EQ(selectAll->id, 4294963199LL);
    EXPECT_EQ(selectAll->Name().toString(), QStringLiteral("Выделить все"));
    EXPECT_EQ(w->FilesTree().ChildCount(nullptr), 1);
    EXPECT_TRUE(w->FilesTree().IsExpanded(SelectAllNode()));
    // The row is locked expanded, so the attempt to collapse it is ignored.
    w->FilesTree().SetExpanded(SelectAllNode(), false);
    EXPECT_TRUE(w->FilesTree().IsExpanded(SelectAllNode())) << "locked expanded";
    EXPECT_EQ(Results(), 1000);
    EXPECT_TRUE(w->gb_MoreResults->isVisibleTo(w.get()));
    EXPECT_TRUE(w->mi_MoreResults->isEnabled());
    EXPECT_TRUE(w->btn_MoreResults->isEnabled());
    EXPECT_EQ(busy.shownTexts, QStringList{QStringLiteral("Поиск")});

    // The button and the menu item both load the next page.
    w->btn_MoreResults->click();
    EXPECT_EQ(Shown(), QStringLiteral("1001 - 2000"));
    EXPECT_EQ(RecordOfNode(w->FilesTree(), w->FilesTree().FirstChild(SelectAllNode()))->Name().toString(),
              QStringLiteral("f1000.txt"));
    w->mi_MoreResults->trigger();
    EXPECT_EQ(Shown(), QStringLiteral("2001 - 2500"));
    // The last page holds the remainder: 2500 - 2000 = 500.
    EXPECT_EQ(Results(), 500);
    EXPECT_FALSE(w->mi_MoreResults->isEnabled());
    EXPECT_FALSE(w->btn_MoreResults->isEnabled());
    EXPECT_EQ(w->PendingSearchStatement(), nullptr) << "finalized at the end of the results";
    EXPECT_TRUE(m_dialogs.messages.isEmpty()) << "the fast search shows no message";

    // A new search starts again from the first page; nothing found is no message either.
    FastSearch(QStringLiteral("nothing"));
    // An empty result shows the range as "0 - 0", not "1 - 0".
    EXPECT_EQ(w->lbl_FoundedCount->text(), QStringLiteral("0"));
    EXPECT_EQ(Shown(), QStringLiteral("0 - 0"));
    EXPECT_EQ(Results(), 0);
    EXPECT_TRUE(m_dialogs.messages.isEmpty());
}

TEST_F(Search, SelectAllRowFollowsTheMarksOfThePage) {
    sqlite3 *db = w->MainConnection();
    TInt64List changed;
    // The mark is set in the database before the search, so the results must read marks already
    // stored.
    ApplyMark(db, CheckState::Ticked, changed, 6); // top.doc
    // The semicolon separates two patterns. One match is ticked and one is not, so the select-all
    // row is partly ticked.
    FastSearch(QStringLiteral("top.doc;deep.doc"));
    ASSERT_EQ(Results(), 2);
    EXPECT_EQ(w->FilesTree().GetCheckState(ResultNode(6)), CheckState::Ticked);
    EXPECT_EQ(w->FilesTree().GetCheckState(SelectAllNode()), CheckState::PartlyTicked);

    // The select-all row reflects only the page's rows: one ticked result gives Ticked, and one
    // unticked result gives Unticked.
    FastSearch(QStringLiteral("top.doc"));
    EXPECT_EQ(w->FilesTree().GetCheckState(SelectAllNode()), CheckState::Ticked);
    FastSearch(QStringLiteral("deep.doc"));
    EXPECT_EQ(w->FilesTree().GetCheckState(SelectAllNode()), CheckState::Unticked);
}

TEST_F(Search, ExtendedSearchUsesItsLimitAndSaysWhenNothingIsFound) {
    // Only with chb_UseName checked does the name take part. Unlike the fast search, an empty
    // extended search reports with an information box.
    ASSERT_NO_FATAL_FAILURE(ExtendedSearch([](TSearchForm &f) {
        f.edit_AddName->setText(QStringLiteral("no such name"));
        f.chb_UseName->setChecked(true);
    }));
    ASSERT_EQ(m_dialogs.messages.size(), 1);
    EXPECT_EQ(m_dialogs.messages.first().text, QStringLiteral("Файлов с данными характеристиками не найдено"));
    EXPECT_EQ(m_dialogs.messages.first().kind, mtInformation);
    EXPECT_EQ(w->lbl_FoundedCount->text(), QStringLiteral("0"));
    EXPECT_EQ(Shown(), QStringLiteral("0 - 0"));
    EXPECT_EQ(Results(), 0);

    m_dialogs.messages.clear();
    ASSERT_NO_FATAL_FAILURE(ExtendedSearch([](TSearchForm &f) {
        // The list is cleared so the name from the first search no longer applies. The limit of 1
        // then brings the two .doc files one per page.
        f.lb_AddName->clear();
        f.edit_AddName->setText(QStringLiteral("*.doc"));
        f.edit_SearchLimit->setText(QStringLiteral("1"));
    }));
    EXPECT_TRUE(m_dialogs.messages.isEmpty());
    EXPECT_EQ(w->lbl_FoundedCount->text(), QStringLiteral("2"));
    EXPECT_EQ(Shown(), QStringLiteral("1 - 1"));
    EXPECT_EQ(w->ResultPageLimit(), 1);
    w->mi_MoreResultsClick();
    EXPECT_EQ(Shown(), QStringLiteral("2 - 2"));
    // The second page is full at its limit of 1, so the window cannot yet know it is the last one.
    EXPECT_TRUE(w->mi_MoreResults->isEnabled()) << "the end shows only with the next, empty page";
    w->mi_MoreResultsClick();
    EXPECT_EQ(Shown(), QStringLiteral("0 - 0"));
    EXPECT_FALSE(w->mi_MoreResults->isEnabled());

    // The fast search keeps the limit of the last extended search.
    FastSearch(QStringLiteral("*.txt"));
    EXPECT_EQ(Shown(), QStringLiteral("1 - 1"));

    // Cancelling changes nothing.
    w->SearchForm()->RunModal = [](TSearchForm &) { return int(QDialog::Rejected); };
    w->tb_FullSearchClick();
    EXPECT_EQ(w->lbl_FoundedCount->text(), QStringLiteral("2500"));
}

TEST_F(Search, ScopeFollowsTheFocusedFolder) {
    CheckTree &tree = w->FolderTree();
    CheckNode *many = nullptr;
    // Searches the children of the folder tree's root row for "many", which is id 1.
    for (CheckNode *n = tree.FirstChild(tree.FirstChild(nullptr)); n; n = tree.NextSibling(n))
        if (RecordOfNode(tree, n)->Name().toString() == QStringLiteral("many"))
            many = n;
    ASSERT_NE(many, nullptr);
    tree.SetFocused(many);
    ASSERT_NO_FATAL_FAILURE(ExtendedSearch([](TSearchForm &f) {
        // As the assertions below check, index 1 scopes the search to the focused folder. All 2500
        // files lie inside it, and both .doc files lie outside.
        f.cb_Folder->setCurrentIndex(1);
        f.edit_SearchLimit->setText(QStringLiteral("10"));
    }));
    EXPECT_EQ(w->SearchForm()->lbl_FolderName->text(), QStringLiteral("many"));
    EXPECT_EQ(w->SearchForm()->ScopeFolderId, 1);
    EXPECT_EQ(w->lbl_FoundedCount->text(), QStringLiteral("2500"));
}

TEST_F(Search, GoToFolderOpensThePathAndFocusesTheResultsFolder) {
    FastSearch(QStringLiteral("deep.doc"));
    // deep.doc sits in the chain a / b / c, none of which is loaded yet.
    CheckNode *result = ResultNode(5);
    ASSERT_NE(result, nullptr);

    // A press on empty space forgets the point: nothing happens.
    RightPress(nullptr);
    CheckNode *focusedBefore = w->FolderTree().Focused();
    // The action uses the node under the last right press, so with no node remembered nothing
    // moves.
    w->mi_GoToFolderClick();
    EXPECT_EQ(w->FolderTree().Focused(), focusedBefore);

    // On the select-all row, whose id is no row of the report: the focus stays.
    RightPress(SelectAllNode());
    w->mi_GoToFolderClick();
    EXPECT_EQ(w->FolderTree().Focused(), focusedBefore);

    RightPress(ResultNode(5));
    BusyWindowWatch busy;
    w->mi_GoToFolderClick();
    CheckTree &tree = w->FolderTree();
    CheckNode *focused = tree.Focused();
    ASSERT_NE(focused, nullptr);
    // Id 4 is c, the direct parent of deep.doc (id 5).
    EXPECT_EQ(RecordOfNode(tree, focused)->id, 4) << "the folder that holds deep.doc";
    EXPECT_TRUE(tree.IsSelected(focused));
    // b is expanded, so c is visible in the tree.
    EXPECT_TRUE(tree.IsExpanded(tree.Parent(focused)));
    // Loading a, b and c (a file's own node has nothing to load), then
    // filling the file list.
    EXPECT_EQ(busy.shownTexts.count(busy.shownTexts.value(0)), 3) << busy.shownTexts.join(u'|').toStdString();
    EXPECT_FALSE(w->SearchMode()) << "the folder's content replaced the results";
}

TEST_F(Search, TheNameIndexIsBuiltInTheBackgroundAndAnswersLikeTheScan) {
    // Patterns of three literal characters go to the index once it is
    // built; shorter ones are scanned. Both count and page alike.
    const QString indexPath = NameIndexPathFor(m_path);
    // WaitFor polls until the background build has written the index file, then until the status
    // label has been hidden.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(indexPath); }));
    ASSERT_TRUE(WaitFor([&] {
        auto *status = w->findChild<QLabel *>(QStringLiteral("sb_IndexStatus"));
        return status && status->isHidden();
    })) << "the status bar no longer tells of the build";
    // Each case holds the pattern, whether the index is expected to answer, the count text shown,
    // and the first name on the page, or nullptr when nothing is found.
    const struct {
        const char *text;
        bool indexed;
        const char *found;
        const char *first;
    } cases[] = {
        {"F01*.TXT", true, "100", "f0100.txt"},
        {"*.doc", true, "2", "deep.doc"},
        {"f0_", false, "0", nullptr},
        {"*9", false, "0", nullptr},
        {"*.t*", false, "2500", "f0000.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        FastSearch(QString::fromUtf8(c.text));
        EXPECT_EQ(w->SearchUsedNameIndex(), c.indexed);
        EXPECT_EQ(w->lbl_FoundedCount->text(), QString::fromUtf8(c.found));
        if (c.first) {
            ASSERT_GT(Results(), 0);
            CheckTree &files = w->FilesTree();
            EXPECT_EQ(RecordOfNode(files, files.FirstChild(SelectAllNode()))->Name().toString(),
                      QString::fromUtf8(c.first));
        } else {
            EXPECT_EQ(Results(), 0);
        }
    }
}

TEST_F(Search, ClosingTheReportEndsThePendingSearch) {
    // The limit of 3 leaves rows unread, so the search statement stays pending for further pages.
    ASSERT_NO_FATAL_FAILURE(
        ExtendedSearch([](TSearchForm &f) { f.edit_SearchLimit->setText(QStringLiteral("3")); }));
    ASSERT_NE(w->PendingSearchStatement(), nullptr);
    // Closing the report must end the pending statement and empty the results tree.
    w->CloseReport();
    EXPECT_EQ(w->PendingSearchStatement(), nullptr);
    EXPECT_EQ(w->FilesTree().TotalCount(), 0);
    // Without a statement a further page holds only the select-all row.
    w->mi_MoreResultsClick();
    EXPECT_EQ(Shown(), QStringLiteral("0 - 0"));
    EXPECT_TRUE(w->mi_MoreResults->isEnabled());
}

// A report whose pages cannot be read stops the search with the reason said,
// never as a search that found nothing, and no further page is offered.
class SearchUnreadable : public WindowTest {
protected:
    // Alive until the window is closed: the broken file may refuse its commit.
    MessageCapture m_dialogs;
};

TEST_F(SearchUnreadable, ABrokenPageStopsTheSearchAndSaysWhy) {
    // The report is written and filled before the window opens, while its size can still be
    // measured.
    WriteReport(FreshPath(QStringLiteral("unreadable.veskrep")), Rows());
    AddManyFiles(m_path);
    // The rows are written before the viewer adds its indexes: a page three
    // quarters into the file as it is now holds rows of "many".
    const qint64 before = QFileInfo(m_path).size();
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A SQLite file stores its page size as a big-endian 16-bit value at bytes 16 and 17 of its
    // header.
    const QByteArray header = file.read(18);
    file.close();
    const int pageSize = (uchar(header[16]) << 8) | uchar(header[17]);
    // More than 8 pages are needed so that three quarters of the file falls well past the first
    // pages.
    ASSERT_GT(before / pageSize, 8);
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Rounds down to a page boundary. For example, before = 40960 and pageSize = 4096 give 30720 /
    // 4096 = 7, so the offset is 28672. The zeros are written after the window opened, so the
    // damage is only met when the scan reads that page.
    ASSERT_TRUE(file.seek(before * 3 / 4 / pageSize * pageSize));
    file.write(QByteArray(pageSize, '\0'));
    file.close();

    // No name holds a q, so on sound data this scan would find nothing, not stop with an error.
    w->edit_Search->setText(QStringLiteral("*q*")); // a scan of every row
    w->tb_FastSearchClick();
    ASSERT_EQ(m_dialogs.messages.size(), 1);
    EXPECT_TRUE(m_dialogs.messages[0].text.startsWith(QStringLiteral("Поиск прерван: отчет не удалось прочитать.\r")))
        << m_dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(m_dialogs.messages[0].text.contains(QStringLiteral("База данных в файле повреждена.")));
    EXPECT_EQ(m_dialogs.messages[0].kind, mtError);
    // A broken search shows a dash as its count, never 0.
    EXPECT_EQ(w->lbl_FoundedCount->text(), QStringLiteral("—"));
    EXPECT_EQ(w->lbl_NothingFound->text(), QStringLiteral("Поиск прерван"));
    EXPECT_FALSE(w->mi_MoreResults->isEnabled());
}

// Esc pressed while a scan runs stops it: the list says the search was
// stopped, and the next search runs on the same connection as usual.
TEST(SearchStopped, EscInTheBusyWindowStopsTheScanAndTheNextSearchRuns) {
    // Not a fixture test: it builds its own report and window with 300000 generated rows.
    ClearSettings();
    const QString path = FreshPath(QStringLiteral("stopped.veskrep"));
    WriteSqlReport(path, Rows());
    // Enough rows that the scan is still running when Esc arrives.
    AddGeneratedFiles(path, 1, 300000, "g");
    TMainForm window(path);
    // The report loads asynchronously; searching before the root exists would find nothing.
    ASSERT_TRUE(WaitFor([&] { return window.ReportRoot() != nullptr; }));
    MessageCapture dialogs;

    class PressEscOnShow : public QObject {
    public:
        // The Esc is posted, not sent. The busy window's event loop delivers it while the scan is
        // still running. Returning false lets the Show event go on as usual.
        bool eventFilter(QObject *o, QEvent *e) override {
            if (e->type() == QEvent::Show && o->objectName() == QStringLiteral("WaitForm"))
                QCoreApplication::postEvent(o, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            return false;
        }
    } pressEsc;
    qApp->installEventFilter(&pressEsc);
    window.edit_Search->setText(QStringLiteral("*q*")); // too short for the name index: a scan
    window.tb_FastSearchClick();
    // The filter is removed so the next search's busy window receives no Esc.
    qApp->removeEventFilter(&pressEsc);

    EXPECT_EQ(window.lbl_NothingFound->text(), QStringLiteral("Поиск прерван"));
    EXPECT_TRUE(window.lbl_NothingFound->isVisibleTo(&window));
    EXPECT_FALSE(window.mi_MoreResults->isEnabled()) << "a stopped search has no further page";

    // While it runs, the stopped search's count is not shown as its own.
    class CountOnShow : public QObject {
    public:
        QLabel *count = nullptr;
        QString seen = QStringLiteral("not shown");
        // Takes the count label's text at the moment the busy window of the second search appears.
        bool eventFilter(QObject *o, QEvent *e) override {
            if (e->type() == QEvent::Show && o->objectName() == QStringLiteral("WaitForm"))
                seen = count->text();
            return false;
        }
    } countOnShow;
    countOnShow.count = window.lbl_FoundedCount;
    // After the stopped search the count shows a dash.
    ASSERT_EQ(window.lbl_FoundedCount->text(), QStringLiteral("—"));
    qApp->installEventFilter(&countOnShow);
    window.edit_Search->setText(QStringLiteral("*.doc"));
    window.tb_FastSearchClick();
    qApp->removeEventFilter(&countOnShow);
    // The old dash is cleared before the busy window shows, so the new search never displays the
    // stopped search's count as its own.
    EXPECT_EQ(countOnShow.seen, QString());
    EXPECT_EQ(window.lbl_FoundedCount->text(), QStringLiteral("2"));
    EXPECT_FALSE(window.lbl_NothingFound->isVisibleTo(&window));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

} // namespace
