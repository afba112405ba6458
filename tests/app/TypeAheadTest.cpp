// Keys typed while a job runs behind the busy window are not lost: they land
// in the main window once the job is over, in the order they were typed.
#include "AppTestSupport.h"

#include "app/Main.h"
#include "browse/uDirectoryList.h"
#include "platform/CheckTreeView.h"
#include "platform/ufWaitForm.h"
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

TEST(TypeAhead, KeysTypedWhileAFolderLoadsLandInTheListAfterIt) {
    ClearSettings();
    const QString path = FreshPath(QStringLiteral("typeahead.veskrep"));
    WriteSqlReport(path, {{2, -1, true, QStringLiteral("big"), 0}, {3, -1, false, QStringLiteral("a.txt"), 1}});
    // Enough files that both jobs of opening the folder are still running
    // when the keys come.
    AddGeneratedFiles(path, 2, 60000, "f");
    TMainForm window(path);
    ASSERT_TRUE(WaitFor([&] { return window.ReportRoot() != nullptr; }));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return window.isActiveWindow(); }));
    ASSERT_NO_FATAL_FAILURE(ClickItem(window.tv_FolderTree, window.FolderTree().FirstChild(nullptr)));
    CheckTree &files = window.FilesTree();
    CheckNode *big = nullptr;
    for (CheckNode *n = files.FirstChild(nullptr); n; n = files.NextSibling(n))
        if (RecordOfNode(files, n)->id == 2)
            big = n;
    ASSERT_NE(big, nullptr);
    window.tv_FilesTree->setFocus();
    files.SetFocused(big);

    // End and Up typed into whichever window has the keyboard while the
    // first job of the folder shows the busy window.
    class Typist : public QObject {
    public:
        bool typed = false;
        bool typedDuringJob = false;
        bool eventFilter(QObject *o, QEvent *e) override {
            auto *busy = qobject_cast<TWaitForm *>(o);
            if (e->type() != QEvent::Show || !busy || typed)
                return false;
            typed = true;
            // As a user types: once the busy window shows and has the keyboard.
            QTimer::singleShot(0, this, [this, busy] { TypeWhenReady(busy, 100); });
            return false;
        }
        void TypeWhenReady(TWaitForm *busy, int tries) {
            if (QGuiApplication::focusWindow() != busy->windowHandle() && tries > 0) {
                QTimer::singleShot(5, this, [this, busy, tries] { TypeWhenReady(busy, tries - 1); });
                return;
            }
            typedDuringJob = busy->InModalPhase();
            QWindow *keyboard = QGuiApplication::focusWindow();
            QTest::keyClick(keyboard, Qt::Key_End);
            QTest::keyClick(keyboard, Qt::Key_Up);
        }
    } typist;
    qApp->installEventFilter(&typist);
    window.tv_FilesTreeDblClick();
    qApp->removeEventFilter(&typist);
    ASSERT_TRUE(typist.typed);
    EXPECT_TRUE(typist.typedDuringJob);

    const TDirectoryList *folder = RecordOfNode(window.FolderTree(), window.FolderTree().Focused());
    ASSERT_TRUE(folder && folder->id == 2);
    CheckTreeView *list = window.tv_FilesTree;
    ASSERT_EQ(list->VisibleRowCount(), 60000);
    EXPECT_TRUE(WaitFor([&] { return list->RowOf(files.Focused()) == 59998; }, 3000))
        << "focused row " << list->RowOf(files.Focused());
    EXPECT_TRUE(window.tv_FilesTree->hasFocus());
}
