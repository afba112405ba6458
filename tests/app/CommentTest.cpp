// The comment box: entering and leaving it stores the comment of the item
// in focus; the editing keys of both boxes; the developer link.
#include "AppTestSupport.h"
#include "WindowFixture.h"

#include "app/EditKeys.h"
#include "app/Main.h"
#include "app/uLang_Constants.h"
#include "browse/uDirectoryList.h"
#include "marks/uPendingOperations.h"
#include "platform/CheckTreeView.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

namespace {

class Comments : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenWindow(FreshPath(QStringLiteral("comments.veskrep")),
                                           {{1, -1, true, QStringLiteral("D"), 0},
                                            {11, 1, false, QStringLiteral("a.txt"), 5},
                                            {12, 1, false, QStringLiteral("b.txt"), 5}}));
        CheckTree &folders = w->FolderTree();
        folders.SetFocused(folders.FirstChild(folders.FirstChild(nullptr)));
        ASSERT_EQ(w->FilesTree().ChildCount(nullptr), 2);
    }

    void FocusFile(int index) {
        CheckTree &files = w->FilesTree();
        CheckNode *n = files.FirstChild(nullptr);
        for (int i = 0; i < index; ++i)
            n = files.NextSibling(n);
        files.SetFocused(n);
    }
    void Enter() {
        QFocusEvent e(QEvent::FocusIn);
        QCoreApplication::sendEvent(w->mem_Comments, &e);
    }
    void Leave() {
        QFocusEvent e(QEvent::FocusOut);
        QCoreApplication::sendEvent(w->mem_Comments, &e);
    }
    // The stored comment of id; none when it has no marks row.
    std::optional<QString> Stored(qint64 id) {
        SqliteStatement st = Prepare(w->MainConnection(), "SELECT comment FROM check_and_comment_map WHERE fileID = ?;");
        sqlite3_bind_int64(st.get(), 1, id);
        if (sqlite3_step(st.get()) != SQLITE_ROW)
            return std::nullopt;
        return ColumnText(st.get(), 0);
    }
    bool Grey() { return w->mem_Comments->palette().color(QPalette::Text) == QColor(128, 128, 128); }
    QString Box() { return w->mem_Comments->toPlainText(); }
};

} // namespace

TEST_F(Comments, EnterAndLeaveTheCommentBox) {
    FocusFile(0);
    TDirectoryList *a = w->CurrentItem();
    ASSERT_EQ(a->id, 11);
    EXPECT_EQ(Box(), Lang::CommentPlaceholder);
    EXPECT_TRUE(Grey());

    // Without typing: an empty comment is stored, the placeholder returns.
    Enter();
    EXPECT_EQ(Box(), QString());
    EXPECT_FALSE(Grey());
    Leave();
    EXPECT_EQ(Stored(11), QString());
    EXPECT_FALSE(a->HasComment());
    EXPECT_EQ(Box(), Lang::CommentPlaceholder);
    EXPECT_TRUE(Grey());

    // Blanks only: stored as typed, the item counts as commented.
    Enter();
    w->mem_Comments->setPlainText(QStringLiteral("  \t "));
    Leave();
    EXPECT_EQ(Stored(11), QStringLiteral("  \t "));
    EXPECT_TRUE(a->HasComment());
    EXPECT_EQ(Box(), Lang::CommentPlaceholder);

    // A real comment stays in the box and comes back with the item.
    Enter();
    EXPECT_EQ(Box(), QString()) << "the placeholder goes on entering";
    w->mem_Comments->setPlainText(QStringLiteral("keep\nthis"));
    Leave();
    EXPECT_EQ(Stored(11), QStringLiteral("keep\nthis"));
    EXPECT_EQ(Box(), QStringLiteral("keep\nthis"));
    FocusFile(1);
    EXPECT_EQ(Box(), Lang::CommentPlaceholder);
    FocusFile(0);
    EXPECT_EQ(Box(), QStringLiteral("keep\nthis"));
    EXPECT_FALSE(Grey());
    Enter();
    EXPECT_EQ(Box(), QStringLiteral("keep\nthis")) << "a real comment is not cleared";
}

TEST_F(Comments, ThePlaceholderIsNeverStored) {
    FocusFile(1);
    // The box shows the placeholder of an item it was refilled for while it
    // had the focus; leaving it stores nothing.
    Leave();
    EXPECT_EQ(Stored(12), std::nullopt);
    EXPECT_FALSE(w->CurrentItem()->HasComment());
}

// Save, export and closing come while the cursor may still be in the box:
// what was typed reaches the report, the export and the next opening.
TEST_F(Comments, TypedTextIsKeptBySaveExportAndClosingWithoutLeavingTheBox) {
    auto onDisk = [&](const QString &path, qint64 id) {
        SqliteConnection db = OpenExistingConnection(path);
        SqliteStatement st = Prepare(db.get(), "SELECT comment FROM check_and_comment_map WHERE fileID = ?;");
        sqlite3_bind_int64(st.get(), 1, id);
        return sqlite3_step(st.get()) == SQLITE_ROW ? ColumnText(st.get(), 0) : QStringLiteral("<none>");
    };
    FocusFile(0);
    Enter();
    w->mem_Comments->insertPlainText(QStringLiteral("by Save"));
    w->tb_SaveButton->click();
    EXPECT_EQ(onDisk(m_path, 11), QStringLiteral("by Save"));
    EXPECT_TRUE(w->CurrentItem()->HasComment());

    w->mem_Comments->insertPlainText(QStringLiteral(", by Export"));
    MessageCapture messages;
    messages.answers << mrNo;
    w->tb_ExportBase->click();
    const QString exported = QFileInfo(m_path).absolutePath() + QStringLiteral("/comments_Export.roa");
    EXPECT_EQ(onDisk(exported, 11), QStringLiteral("by Save, by Export"));

    FocusFile(1);
    Enter();
    w->mem_Comments->insertPlainText(QStringLiteral("by closing"));
    w->close();
    w.reset();
    EXPECT_EQ(onDisk(m_path, 11), QStringLiteral("by Save, by Export"));
    EXPECT_EQ(onDisk(m_path, 12), QStringLiteral("by closing"));
}

// A viewer killed while the cursor is still in the box keeps what was typed
// once typing rested: it is stored, and so reaches the recovery log, as
// leaving the box would store it.
TEST_F(Comments, TypedTextIsStoredOnceTypingRests) {
    FocusFile(0);
    Enter();
    w->mem_Comments->insertPlainText(QStringLiteral("typed"));
    EXPECT_EQ(Stored(11), std::nullopt) << "not while typing";
    EXPECT_TRUE(WaitFor([&] { return Stored(11) == QStringLiteral("typed"); }));
    EXPECT_TRUE(w->CurrentItem()->HasComment());
    EXPECT_EQ(Box(), QStringLiteral("typed")) << "the box is left as it is";
    EXPECT_FALSE(w->UnsavedOperations().isEmpty());

    // Leaving the box and coming back stores nothing twice and loses nothing.
    w->mem_Comments->insertPlainText(QStringLiteral(" more"));
    Leave();
    EXPECT_EQ(Stored(11), QStringLiteral("typed more"));
}

// Alt+Up and Alt+Left move the folder while the cursor stays in the box:
// what was typed is stored for its item first, and the box always shows the
// comment of the item it stores for, also while search results stay listed.
TEST_F(Comments, AKeyThatMovesTheFolderKeepsWhatWasTypedForItsItem) {
    FocusFile(0);
    Enter();
    w->mem_Comments->insertPlainText(QStringLiteral("for a"));
    w->tb_UpClick();
    EXPECT_EQ(Stored(11), QStringLiteral("for a"));
    EXPECT_EQ(Stored(1), std::nullopt) << "nothing typed for the folder";
    EXPECT_EQ(Box(), Lang::CommentPlaceholder);
    Leave();
    EXPECT_EQ(Stored(1), std::nullopt);
    EXPECT_EQ(Stored(kReportRootId), std::nullopt);

    // Back from the results to the folder before them: what was typed is
    // stored for the result it was typed for, and Next shows it there again.
    w->edit_Search->setText(QStringLiteral("a.txt"));
    w->tb_FastSearchClick();
    ASSERT_TRUE(w->SearchMode());
    CheckTree &files = w->FilesTree();
    files.SetFocused(files.FirstChild(files.FirstChild(nullptr)));
    ASSERT_EQ(w->CurrentItem()->id, 11);
    EXPECT_EQ(Box(), QStringLiteral("for a"));
    Enter();
    w->mem_Comments->moveCursor(QTextCursor::End);
    w->mem_Comments->insertPlainText(QStringLiteral(", then b"));
    w->tb_PrevClick();
    ASSERT_FALSE(w->SearchMode());
    EXPECT_EQ(Stored(11), QStringLiteral("for a, then b"));
    EXPECT_NE(Box(), QStringLiteral("for a, then b")) << "the box shows the item in focus now";
    w->tb_NextClick();
    ASSERT_TRUE(w->SearchMode());
    files.SetFocused(files.FirstChild(files.FirstChild(nullptr)));
    ASSERT_EQ(w->CurrentItem()->id, 11);
    EXPECT_EQ(Box(), QStringLiteral("for a, then b")) << "the box shows the item it stores for";
    Enter();
    w->mem_Comments->moveCursor(QTextCursor::End);
    w->mem_Comments->insertPlainText(QStringLiteral("!"));
    Leave();
    EXPECT_EQ(Stored(11), QStringLiteral("for a, then b!"));
    EXPECT_EQ(Stored(1), std::nullopt);
}

// With the cursor in the box, an item without a comment gets an empty box
// to type into: typed into the placeholder, the text would never be stored.
TEST_F(Comments, TheCursorInTheBoxMeetsAnEmptyBoxOnTheNextItem) {
    w->show();
    w->activateWindow();
    FocusFile(0);
    w->mem_Comments->setFocus();
    ASSERT_TRUE(WaitFor([&] { return w->mem_Comments->hasFocus(); }));
    w->mem_Comments->insertPlainText(QStringLiteral("for a"));
    w->tb_UpClick();
    EXPECT_EQ(Stored(11), QStringLiteral("for a"));
    EXPECT_EQ(Box(), QString());
    EXPECT_FALSE(Grey());
    w->mem_Comments->insertPlainText(QStringLiteral("for D"));
    ASSERT_EQ(w->CurrentItem()->id, 1) << "the folder just left is the current row";
    Leave();
    EXPECT_EQ(Stored(1), QStringLiteral("for D"));
    EXPECT_EQ(Stored(11), QStringLiteral("for a"));
}

TEST(EditKeys, WordDeletion) {
    struct Case {
        const char *text;
        int caret;
        bool forward;
        const char *result;
    };
    const Case cases[] = {
        {"abc def", 7, false, "abc"},   {"abc.def", 7, false, "abc."},  {"abc def", 2, true, "abdef"},
        {"abc def", 3, true, "abcdef"}, {"abc def", 0, false, "abc def"}, {"abc def", 7, true, "abc def"},
        {"ab", 0, true, ""},            {"x, y", 4, false, "x,"},        {"a  b", 3, false, "ab"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const WordDeletion d = c.forward ? DeleteWordForward(text, c.caret) : DeleteWordBackward(text, c.caret);
        EXPECT_EQ(QString(text).remove(d.start, d.end - d.start), QString::fromLatin1(c.result))
            << c.text << " caret " << c.caret << (c.forward ? " forward" : " backward");
        EXPECT_LE(d.start, c.caret);
    }
}

TEST_F(Comments, EditingKeysOfBothBoxes) {
    auto press = [](QWidget *target, int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::ControlModifier);
        QCoreApplication::sendEvent(target, &e);
    };
    w->edit_Search->setText(QStringLiteral("abc def"));
    w->edit_Search->setCursorPosition(7);
    press(w->edit_Search, Qt::Key_Backspace);
    EXPECT_EQ(w->edit_Search->text(), QStringLiteral("abc"));
    press(w->edit_Search, Qt::Key_A);
    EXPECT_EQ(w->edit_Search->selectedText(), QStringLiteral("abc"));

    w->mem_Comments->setPlainText(QStringLiteral("abc def"));
    QTextCursor c = w->mem_Comments->textCursor();
    c.setPosition(2);
    w->mem_Comments->setTextCursor(c);
    press(w->mem_Comments, Qt::Key_Delete);
    EXPECT_EQ(Box(), QStringLiteral("abdef"));
    EXPECT_EQ(w->mem_Comments->textCursor().position(), 2);
    press(w->mem_Comments, Qt::Key_A);
    EXPECT_EQ(w->mem_Comments->textCursor().selectedText(), QStringLiteral("abdef"));
}

namespace {
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl &url) { urls.append(url); }
};
} // namespace

TEST_F(Comments, DeveloperLinkOpensItsHintOnce) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    QLabel *link = w->lbl_DevelopInfo;
    const QPointF p(3, link->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, p, link->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(link, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, link->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(link, &release);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.first(), QUrl(link->toolTip()));
}

#include "CommentTest.moc"
