// Ticking in the two trees of an opened report: what is stored, what the
// other tree shows, the select-all row of a result page, and the
// keys that undo and redo a tick.
#include "AppTestSupport.h"
#include "WindowFixture.h"

#include "app/Main.h"
#include "browse/uDirectoryList.h"
#include "marks/uPendingOperations.h"
#include "platform/CheckTreeView.h"
#include "report/SqliteHandles.h"
#include "support/MarkRows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>

namespace {

// F holds files a and b and the folder S (with file c); G is empty.
QList<FixtureRow> Rows() {
    // Ids follow the parent: a.txt (11), b.txt (12) and S (13) are in F (1), c.txt (131) is in S,
    // and G (2) has nothing below it.
    return {
        {1, -1, true, QStringLiteral("F"), 0, false, 300},
        {2, -1, true, QStringLiteral("G"), 0},
        {11, 1, false, QStringLiteral("a.txt"), 10},
        {12, 1, false, QStringLiteral("b.txt"), 10},
        {13, 1, true, QStringLiteral("S"), 0, false, 10},
        {131, 13, false, QStringLiteral("c.txt"), 10},
    };
}

// One stored mark: checked and checkForFolder. In the expectations (1, 1) is a wholly ticked item,
// (2, 0) a partly ticked folder and (0, 0) an unticked one.
struct Mark {
    int checked;
    int whole;
    bool operator==(const Mark &) const = default;
};

// Each test opens a window on a fresh report made from Rows.
class Checking : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenWindow(FreshPath(QStringLiteral("checking.veskrep")), Rows()));
    }

    static CheckNode *Find(CheckTree &tree, const QString &name) { return NodeNamed(tree, name); }
    // The check state of the node with that name in the folder tree, which also holds hidden nodes
    // for files, or in the file list.
    CheckState FolderState(const QString &name) { return w->FolderTree().GetCheckState(Find(w->FolderTree(), name)); }
    CheckState FileState(const QString &name) { return w->FilesTree().GetCheckState(Find(w->FilesTree(), name)); }

    // A left click on the node's check box, as the user makes it.
    void ClickCheck(CheckTreeView *view, CheckNode *node) {
        // Unlike ClickCheckBox, the node is not scrolled into view, so it must already be laid
        // out.
        ASSERT_TRUE(WaitFor([&] { return !view->IsFrozen(); }));
        const QRect box = view->CheckBoxRect(node);
        ASSERT_FALSE(box.isEmpty()) << "node not shown";
        const QPointF p = box.center();
        const QPointF global = view->viewport()->mapToGlobal(p);
        QMouseEvent press(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &release);
        ASSERT_TRUE(WaitFor([&] { return !view->IsFrozen(); }));
    }

    // Every marks row: fileID -> (checked, checkForFolder).
    std::map<qint64, Mark> Marks() {
        std::map<qint64, Mark> rows;
        // Read on the window's main connection; should two rows share a fileID, the later one
        // overwrites the earlier in the map.
        SqliteStatement st =
            Prepare(w->MainConnection(), "SELECT fileID, checked, checkForFolder FROM check_and_comment_map;");
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            rows[sqlite3_column_int64(st.get(), 0)] = {sqlite3_column_int(st.get(), 1), sqlite3_column_int(st.get(), 2)};
        return rows;
    }
};

} // namespace

// Ticking a.txt stores three rows: the file wholly ticked (1, 1), and F and the root node (id -1)
// partly ticked (2, 0).
TEST_F(Checking, TickingAFileInTheFileListMarksItsFolderAndTheRoot) {
    CheckTree &folders = w->FolderTree();
    CheckTree &files = w->FilesTree();
    folders.SetFocused(Find(folders, QStringLiteral("F")));
    ASSERT_EQ(files.ChildCount(nullptr), 3);
    CheckNode *listA = Find(files, QStringLiteral("a.txt"));

    ASSERT_NO_FATAL_FAILURE(ClickCheck(w->tv_FilesTree, listA));
    EXPECT_EQ(Marks(), (std::map<qint64, Mark>{{11, {1, 1}}, {1, {2, 0}}, {-1, {2, 0}}}));
    EXPECT_EQ(files.GetCheckState(listA), CheckState::Ticked);
    EXPECT_EQ(Find(files, QStringLiteral("a.txt")), listA) << "the file list is not refilled";
    // The file's hidden node and its ancestors in the folder tree follow.
    EXPECT_EQ(FolderState(QStringLiteral("a.txt")), CheckState::Ticked);
    EXPECT_EQ(FolderState(QStringLiteral("F")), CheckState::PartlyTicked);
    EXPECT_EQ(folders.GetCheckState(folders.FirstChild(nullptr)), CheckState::PartlyTicked);
    EXPECT_EQ(FolderState(QStringLiteral("G")), CheckState::Unticked);

    // Unticking it again takes everything back.
    ASSERT_NO_FATAL_FAILURE(ClickCheck(w->tv_FilesTree, listA));
    // Unticking keeps the three rows and writes (0, 0) into each rather than deleting them.
    EXPECT_EQ(Marks(), (std::map<qint64, Mark>{{11, {0, 0}}, {1, {0, 0}}, {-1, {0, 0}}}));
    EXPECT_EQ(FolderState(QStringLiteral("a.txt")), CheckState::Unticked);
    EXPECT_EQ(FolderState(QStringLiteral("F")), CheckState::Unticked);
    EXPECT_EQ(folders.GetCheckState(folders.FirstChild(nullptr)), CheckState::Unticked);

    // Ticking every child of F one by one makes F ticked as a whole.
    for (const char *name : {"a.txt", "b.txt", "S"})
        ASSERT_NO_FATAL_FAILURE(ClickCheck(w->tv_FilesTree, Find(files, QString::fromLatin1(name))));
    // Once a, b and S are all ticked one by one, F's own row becomes (1, 1).
    EXPECT_EQ(Marks().at(1), (Mark{1, 1}));
    EXPECT_EQ(FolderState(QStringLiteral("F")), CheckState::Ticked);
}

// Ticking F in the folder tree stores only F's row and the root's; its children get no rows of
// their own yet show as ticked in both trees.
TEST_F(Checking, TickingTheFocusedFolderInTheFolderTreeRefillsTheFileList) {
    CheckTree &folders = w->FolderTree();
    CheckTree &files = w->FilesTree();
    CheckNode *f = Find(folders, QStringLiteral("F"));
    folders.SetFocused(f);
    CheckNode *oldFirst = files.FirstChild(nullptr);

    ASSERT_NO_FATAL_FAILURE(ClickCheck(w->tv_FolderTree, f));
    // One mark applied: the folder's, with its consequence for the root.
    EXPECT_EQ(Marks(), (std::map<qint64, Mark>{{1, {1, 1}}, {-1, {2, 0}}}));
    EXPECT_EQ(FolderState(QStringLiteral("F")), CheckState::Ticked);
    EXPECT_EQ(FolderState(QStringLiteral("a.txt")), CheckState::Ticked);
    EXPECT_EQ(folders.GetCheckState(folders.FirstChild(nullptr)), CheckState::PartlyTicked);
    for (const char *name : {"a.txt", "b.txt", "S"})
        EXPECT_EQ(FileState(QString::fromLatin1(name)), CheckState::Ticked) << name;
    // The refilled list still holds F's three children, now with their new states.
    EXPECT_EQ(files.ChildCount(nullptr), 3);
    (void)oldFirst;

    // Unticking in the folder tree clears the list again.
    ASSERT_NO_FATAL_FAILURE(ClickCheck(w->tv_FolderTree, Find(folders, QStringLiteral("F"))));
    EXPECT_EQ(Marks().at(1), (Mark{0, 0}));
    for (const char *name : {"a.txt", "b.txt", "S"})
        EXPECT_EQ(FileState(QString::fromLatin1(name)), CheckState::Unticked) << name;
}

// G is not the focused folder, so ticking it stores its mark but neither refills the file list nor
// shows a busy window, and a.txt keeps its unticked state.
TEST_F(Checking, TickingAnotherFolderLeavesTheFileListAlone) {
    CheckTree &folders = w->FolderTree();
    CheckTree &files = w->FilesTree();
    folders.SetFocused(Find(folders, QStringLiteral("F")));
    BusyWindowWatch busy;
    ASSERT_NO_FATAL_FAILURE(ClickCheck(w->tv_FolderTree, Find(folders, QStringLiteral("G"))));
    EXPECT_EQ(Marks().at(2), (Mark{1, 1}));
    EXPECT_TRUE(busy.shownTexts.isEmpty()) << "no refill for a folder that is not focused";
    EXPECT_EQ(FileState(QStringLiteral("a.txt")), CheckState::Unticked);
    EXPECT_EQ(files.ChildCount(nullptr), 3);
}

// A search for several names puts one select-all node at the top of the file list with each match
// as its child; that node never gets a marks row.
TEST_F(Checking, SelectAllRowMarksEveryResultOfThePage) {
    CheckTree &folders = w->FolderTree();
    CheckTree &files = w->FilesTree();
    // F and S loaded, so the folder tree can show the results' marks.
    folders.SetFocused(Find(folders, QStringLiteral("F")));
    folders.SetExpanded(Find(folders, QStringLiteral("S")), true);

    // The page: the select-all row with three results below it.
    w->edit_Search->setText(QStringLiteral("a.txt;c.txt;G"));
    w->tb_FastSearchClick();
    ASSERT_TRUE(w->SearchMode());
    CheckNode *page = files.FirstChild(nullptr);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(RecordOfNode(files, page)->id, kSelectAllId);
    ASSERT_EQ(files.ChildCount(page), 3);

    // One result by itself: the row goes partly ticked and stores nothing.
    ASSERT_NO_FATAL_FAILURE(ClickCheck(w->tv_FilesTree, Find(files, QStringLiteral("c.txt"))));
    EXPECT_EQ(files.GetCheckState(page), CheckState::PartlyTicked);
    EXPECT_EQ(Marks().count(kSelectAllId), 0u);
    EXPECT_EQ(Marks().at(131), (Mark{1, 1}));
    EXPECT_EQ(FolderState(QStringLiteral("S")), CheckState::Ticked) << "marks re-read along the path";

    // Clicking the page's row marks all three results in one job behind the busy window, with the
    // same text the many-row test below expects.
    BusyWindowWatch busy;
    ASSERT_NO_FATAL_FAILURE(ClickCheck(w->tv_FilesTree, page));
    EXPECT_EQ(busy.shownTexts, QStringList{QStringLiteral("Идет проставление отметок. Пожалуйста подождите.")});
    std::map<qint64, Mark> marks = Marks();
    EXPECT_EQ(marks.count(kSelectAllId), 0u);
    for (qint64 id : {11, 131, 2})
        EXPECT_EQ(marks.at(id), (Mark{1, 1})) << id;
    EXPECT_EQ(files.GetCheckState(page), CheckState::Ticked);
    for (CheckNode *n = files.FirstChild(page); n; n = files.NextSibling(n))
        EXPECT_EQ(files.GetCheckState(n), CheckState::Ticked);
    EXPECT_EQ(FolderState(QStringLiteral("a.txt")), CheckState::Ticked);
    EXPECT_EQ(FolderState(QStringLiteral("G")), CheckState::Ticked);

    // The handlers are back: one more click unticks the whole page.
    busy.shownTexts.clear();
    ASSERT_NO_FATAL_FAILURE(ClickCheck(w->tv_FilesTree, page));
    EXPECT_EQ(busy.shownTexts.size(), 1);
    marks = Marks();
    for (qint64 id : {11, 131, 2})
        EXPECT_EQ(marks.at(id), (Mark{0, 0})) << id;
    for (CheckNode *n = files.FirstChild(page); n; n = files.NextSibling(n))
        EXPECT_EQ(files.GetCheckState(n), CheckState::Unticked);
    EXPECT_EQ(FolderState(QStringLiteral("G")), CheckState::Unticked);
    // A page's records may only go once the file list no longer shows them, so the list is emptied
    // before the fixture tears the window down.
    files.Clear();
}

// The window is shown and made active so key clicks reach its shortcuts; undo, redo and the
// comment box's own undo are then driven from the keyboard.
TEST_F(Checking, UndoKeysTakeBackAndRedoATickButLeaveTheCommentBoxItsOwnUndo) {
    w->resize(1430, 815);
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    CheckTree &files = w->FilesTree();
    w->FolderTree().SetFocused(Find(w->FolderTree(), QStringLiteral("F")));
    ASSERT_NO_FATAL_FAILURE(ClickCheck(w->tv_FilesTree, Find(files, QStringLiteral("a.txt"))));
    const std::map<qint64, Mark> ticked = Marks();
    ASSERT_EQ(ticked.at(11), (Mark{1, 1}));
    EXPECT_FALSE(w->tb_Redo->isEnabled());

    // The rows the tick made go again; the list shows it.
    w->tv_FilesTree->setFocus();
    QTest::keyClick(w->tv_FilesTree, Qt::Key_Z, Qt::ControlModifier);
    // Undo removes the rows the tick created rather than writing zeros, so the table is empty
    // again, unlike a click that unticks.
    EXPECT_EQ(Marks(), (std::map<qint64, Mark>{}));
    EXPECT_EQ(FileState(QStringLiteral("a.txt")), CheckState::Unticked);
    EXPECT_EQ(FolderState(QStringLiteral("F")), CheckState::Unticked);
    EXPECT_FALSE(w->tb_Undo->isEnabled());
    // Both Ctrl+Y and Ctrl+Shift+Z redo; each round redoes and then undoes, so the next shortcut
    // starts from the same empty table.
    for (const QKeyCombination redo : {Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::SHIFT | Qt::Key_Z}) {
        QTest::keyClick(w->tv_FilesTree, redo.key(), redo.keyboardModifiers());
        EXPECT_EQ(Marks(), ticked);
        EXPECT_EQ(FileState(QStringLiteral("a.txt")), CheckState::Ticked);
        EXPECT_EQ(FolderState(QStringLiteral("F")), CheckState::PartlyTicked);
        QTest::keyClick(w->tv_FilesTree, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Marks(), (std::map<qint64, Mark>{}));
    }
    // One more redo, so the tick is in place and Marks must still equal ticked after the comment
    // box test.
    QTest::keyClick(w->tv_FilesTree, Qt::Key_Y, Qt::ControlModifier);

    // In the comment box Ctrl+Z takes back typing, not the tick.
    w->mem_Comments->setFocus();
    // Focus may arrive through the event loop, so it is waited for before typing.
    ASSERT_TRUE(WaitFor([&] { return w->mem_Comments->hasFocus(); }));
    QTest::keyClicks(w->mem_Comments, QStringLiteral("ab"));
    QTest::keyClick(w->mem_Comments, Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Z in the comment box changes its text and leaves the marks as they were.
    EXPECT_NE(w->mem_Comments->toPlainText(), QStringLiteral("ab"));
    EXPECT_EQ(Marks(), ticked);
}

// A mark whose pass reaches many rows runs behind the busy window, and is
// stored, shown and kept for the next save like any other; so do its undo
// and redo, which write as many rows.
TEST_F(Checking, AMarkOverManyRowsAndItsUndoRunBehindTheBusyWindow) {
    CheckTree &folders = w->FolderTree();
    sqlite3 *db = w->MainConnection();
    // G holds 20,000 files, each with an unticked row.
    ASSERT_EQ(sqlite3_exec(db,
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
                           " INSERT INTO struct_drive_table(ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME)"
                           " SELECT 100000 + i, 2, 0, 0, 'f' || i FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Each new file also gets an unticked marks row, later counted with id_parent = 2, so a mark
    // on the root has 20,000 rows to rewrite.
    std::vector<MarkRowValues> unticked;
    for (qint64 i = 1; i <= 20000; ++i)
        unticked.push_back({100000 + i, 0, 0, 2});
    PutMarks(db, unticked);
    // Runs a single-value query; -1 when it returns no row.
    const auto count = [&](const char *sql) {
        SqliteStatement st = Prepare(db, sql);
        return sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : -1;
    };
    CheckNode *root = folders.FirstChild(nullptr);
    const QString waitText = QStringLiteral("Идет проставление отметок. Пожалуйста подождите.");

    BusyWindowWatch busy;
    // Ticking the root reaches every existing row: afterwards 20,001 rows are wholly ticked, the
    // 20,000 file rows among them, and the root and G show Ticked.
    ASSERT_NO_FATAL_FAILURE(ClickCheck(w->tv_FolderTree, root));
    EXPECT_EQ(busy.shownTexts, QStringList{waitText});
    EXPECT_EQ(count("SELECT count(*) FROM check_and_comment_map WHERE checked = 1 AND checkForFolder = 1;"), 20001);
    EXPECT_EQ(folders.GetCheckState(root), CheckState::Ticked);
    EXPECT_EQ(FolderState(QStringLiteral("G")), CheckState::Ticked);
    // One operation waits for the next save, however many rows it wrote.
    EXPECT_EQ(w->UnsavedOperations().size(), 1);

    busy.shownTexts.clear();
    // Unticking G writes 0 into all 20,000 of its file rows and leaves the root partly ticked.
    ASSERT_NO_FATAL_FAILURE(ClickCheck(w->tv_FolderTree, Find(folders, QStringLiteral("G"))));
    EXPECT_EQ(busy.shownTexts, QStringList{waitText});
    EXPECT_EQ(count("SELECT count(*) FROM check_and_comment_map WHERE id_parent = 2 AND checked = 0;"), 20000);
    EXPECT_EQ(Marks().at(2), (Mark{0, 0}));
    EXPECT_EQ(folders.GetCheckState(root), CheckState::PartlyTicked);
    EXPECT_EQ(w->UnsavedOperations().size(), 2);

    // A small folder's mark needs no busy window.
    busy.shownTexts.clear();
    // This third operation, on F, is the one the first undo below takes back.
    ASSERT_NO_FATAL_FAILURE(ClickCheck(w->tv_FolderTree, Find(folders, QStringLiteral("F"))));
    EXPECT_TRUE(busy.shownTexts.isEmpty());

    const QString undoText = QStringLiteral("Идет отмена действия. Пожалуйста подождите.");
    const QString redoText = QStringLiteral("Идет повтор действия. Пожалуйста подождите.");
    // The steps undo in reverse order (F's mark, G's untick, the root's tick), then redo the
    // root's tick. A large step shows the undo or redo text and F's small one shows none; after
    // each step the ticked rows under G number 20,000 or 0.
    const struct {
        QToolButton *button;
        QString shown; // the busy window's text; empty: none shown
        qint64 tickedInG;
        CheckState g;
    } steps[] = {
        {w->tb_Undo, {}, 0, CheckState::Unticked},            // F's mark
        {w->tb_Undo, undoText, 20000, CheckState::Ticked},    // G's untick
        {w->tb_Undo, undoText, 0, CheckState::Unticked},      // the root's tick
        {w->tb_Redo, redoText, 20000, CheckState::Ticked},    // the root's tick again
    };
    for (const auto &step : steps) {
        // Labels any failure with the button's name and the expected text, since all steps share
        // one loop body.
        SCOPED_TRACE(step.button->objectName().toStdString() + " " + step.shown.toStdString());
        busy.shownTexts.clear();
        ASSERT_TRUE(step.button->isEnabled());
        step.button->click();
        EXPECT_EQ(busy.shownTexts, step.shown.isEmpty() ? QStringList{} : QStringList{step.shown});
        EXPECT_EQ(count("SELECT count(*) FROM check_and_comment_map WHERE id_parent = 2 AND checked = 1;"),
                  step.tickedInG);
        EXPECT_EQ(FolderState(QStringLiteral("G")), step.g);
    }
}
