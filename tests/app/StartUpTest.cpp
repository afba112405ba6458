// Start-up of the main window: without a report, with an accepted one, with
// a rejected one; the stored layout.
#include "AppTestSupport.h"

#include "app/AppVersion.h"
#include "app/LayoutBounds.h"
#include "app/Main.h"
#include "app/uLang_Constants.h"
#include "browse/uDirectoryList.h"
#include "platform/CheckTreeView.h"
#include "platform/uRegEdit.h"
#include "report/SqliteHandles.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QGroupBox>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// What a fully set-up window shows whether or not a report was opened.
void ExpectSetUp(TMainForm &w) {
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kiln Viewer"));
    EXPECT_EQ(w.tb_OpenBase->toolTip(), QStringLiteral("Открыть файл с отчетом"));
    EXPECT_EQ(w.tb_SaveButton->toolTip(), QStringLiteral("Сохранить изменения"));
    EXPECT_EQ(w.tb_ExportBase->toolTip(), QStringLiteral("Подготовить результаты к отправке"));
    EXPECT_EQ(w.tb_Prev->toolTip(), QStringLiteral("Назад"));
    EXPECT_EQ(w.tb_Next->toolTip(), QStringLiteral("Вперед"));
    EXPECT_EQ(w.tb_Up->toolTip(), QStringLiteral("Вверх"));
    EXPECT_EQ(w.tb_FastSearch->toolTip(), QStringLiteral("Поиск по названию"));
    EXPECT_EQ(w.tb_FullSearch->toolTip(), QStringLiteral("Поиск"));
    EXPECT_EQ(w.edit_Search->toolTip(), QStringLiteral("Введите имя файла\n* — любое число символов, ? — один символ"));
    EXPECT_EQ(w.mem_Comments->property("hint").toString(),
              QStringLiteral("Вы можете написать сюда дополнительные\rкоментарии к файлу"));
    EXPECT_EQ(w.lbl_TxtSize->text(), QStringLiteral("Размер: "));
    EXPECT_EQ(w.lbl_KByte->text(), QStringLiteral(" KB"));
    EXPECT_EQ(w.btn_MoreResults->text(), QStringLiteral("Еще результаты..."));
    EXPECT_EQ(w.pc_Information->tabText(0), QStringLiteral("Информация"));
    EXPECT_EQ(w.pc_Information->tabText(1), QStringLiteral("Статистика"));
    EXPECT_EQ(w.pc_Information->tabText(2), QStringLiteral("О программе"));
    EXPECT_TRUE(w.pc_Information->isTabEnabled(1)) << "the statistics tab";
    EXPECT_EQ(w.pc_Information->currentWidget(), w.ts_Information);
    EXPECT_EQ(w.mem_Comments->toPlainText(), QStringLiteral("Ваши коментарии к файлу"));
    EXPECT_EQ(w.lbl_ProdInfo->text(), QStringLiteral("Kiln Viewer"));
    EXPECT_EQ(w.lbl_VerInfo->text(), ProductVersion());
    EXPECT_FALSE(w.lbl_VerInfo->text().isEmpty());
    EXPECT_TRUE(w.lbl_HolderInfo->text().startsWith(QStringLiteral("© Veskworks, 2014–")));
    EXPECT_FALSE(w.tb_Prev->isEnabled());
    EXPECT_FALSE(w.tb_Next->isEnabled());
    EXPECT_FALSE(w.gb_MoreResults->isVisibleTo(&w));
    EXPECT_FALSE(w.mem_AdditionalInfo->isVisibleTo(w.ts_About));
    EXPECT_FALSE(w.im_Logo->isVisibleTo(w.ts_About));
    EXPECT_EQ(w.ResultPageLimit(), 1000);
    EXPECT_NE(w.IconsImList(), nullptr);
}

QSet<QString> SchemaNames(const QString &path) {
    SqliteConnection db = OpenConnection(path);
    SqliteStatement st = Prepare(db.get(), "SELECT name FROM sqlite_master;");
    QSet<QString> names;
    while (st && sqlite3_step(st.get()) == SQLITE_ROW)
        names.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0))));
    return names;
}

} // namespace

TEST(StartUp, WithoutArgumentSetsUpAnEmptyWindow) {
    ClearSettings();
    MessageCapture messages;
    BusyWindowWatch busy;
    TMainForm w(QString{});
    WaitFor([] { return false; }, 100); // the posted end of preparation has been handled
    ExpectSetUp(w);
    EXPECT_TRUE(busy.shownTexts.isEmpty());
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(ReadBaseName(), QString());
    EXPECT_EQ(w.FolderTree().FirstChild(nullptr), nullptr);
    EXPECT_EQ(w.MainConnection(), nullptr);
    // No stored layout: the initial bounds, made to fit the screen.
    const QRect room = w.screen()->availableGeometry();
    EXPECT_EQ(w.geometry().size(), FitFirstBounds(QRect(97, 104, 1430, 815), room).size());
    EXPECT_EQ(w.pos(), FitFirstBounds(QRect(97, 104, 1430, 815), room).topLeft());
    // The built-in folder pane, narrowed only as far as the file pane's tool
    // bar needs on this small screen.
    const int besideFiles =
        w.Splitter2->width() - w.Splitter2->handleWidth() - w.gb_ViewFiles->minimumSizeHint().width();
    EXPECT_EQ(w.gb_FoldersTree->width(), std::min(361, besideFiles));
    EXPECT_EQ(w.tv_FilesTree->Tag, 1);
    EXPECT_EQ(w.tv_FolderTree->Tag, 0);
}

// What a screen reader says for each tool-bar button and menu command: its
// Russian caption or tool tip, never an object name or a caption meant for
// the code.
TEST(StartUp, EveryCommandReadsOutARussianName) {
    ClearSettings();
    TMainForm w(QString{});
    const QRegularExpression russian(QStringLiteral("^[А-ЯЁ][А-Яа-яЁё .,]*$"));
    const auto spoken = [](QAccessibleInterface *iface) {
        return iface ? iface->text(QAccessible::Name) : QStringLiteral("(no interface)");
    };
    int buttons = 0;
    for (QToolButton *button : w.findChildren<QToolButton *>()) {
        if (!qobject_cast<QToolBar *>(button->parentWidget()) || button == w.tb_ExportFileName)
            continue; // the export's button says the name of its file
        ++buttons;
        const QString name = spoken(QAccessible::queryAccessibleInterface(button));
        SCOPED_TRACE(button->objectName().toStdString() + ": " + name.toStdString());
        EXPECT_TRUE(russian.match(name).hasMatch());
        EXPECT_TRUE(name == button->toolTip() || name == button->text()) << "what the user sees read out";
    }
    EXPECT_GE(buttons, 10) << "the tool bars' buttons were found";
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(w.pm_FilesTreePopupMenu);
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> actions = w.pm_FilesTreePopupMenu->actions();
    ASSERT_EQ(menu->childCount(), actions.size());
    for (int i = 0; i < menu->childCount(); ++i) {
        if (actions[i]->isSeparator())
            continue;
        const QString name = spoken(menu->child(i));
        SCOPED_TRACE(actions[i]->objectName().toStdString() + ": " + name.toStdString());
        EXPECT_TRUE(russian.match(name).hasMatch());
    }
}

TEST(StartUp, ASecondWindowOpensBesideTheFirst) {
    ClearSettings();
    TMainForm first(QString{});
    TMainForm second(QString{});
    // Down and right, or up and left where the screen has no room below.
    const QPoint step = second.pos() - first.pos();
    EXPECT_NE(step.x(), 0);
    EXPECT_EQ(step.x(), step.y());
    EXPECT_EQ(second.size(), first.size());
}

TEST(StartUp, AcceptedReportIsPreparedAndShown) {
    ClearSettings();
    const QString path = FreshPath(QStringLiteral("disk1.veskrep"));
    ASSERT_TRUE(MakeReport(path, {QStringLiteral("--rows"), QStringLiteral("300")}));
    MessageCapture messages;
    BusyWindowWatch busy;
    TMainForm w(path);
    ASSERT_TRUE(WaitFor([&] { return w.ReportRoot() != nullptr; }));
    ExpectSetUp(w);
    EXPECT_TRUE(messages.messages.isEmpty());
    ASSERT_FALSE(busy.shownTexts.isEmpty());
    // Handed out with the start-up text; the worker may change it before the
    // window is first painted.
    const QString first = busy.shownTexts.constFirst();
    EXPECT_TRUE(first == QStringLiteral("Извлечение отчета.") ||
                first.startsWith(QStringLiteral("Подготовка отчета. Пожалуйста подождите. ")))
        << first.toStdString();
    EXPECT_EQ(ReadBaseName(), path);
    EXPECT_NE(w.MainConnection(), nullptr);
    EXPECT_TRUE(sqlite3_get_autocommit(w.MainConnection()) == 0) << "inside a transaction";

    const QSet<QString> names = SchemaNames(path);
    for (const char *name : {"idInd", "pidInd", "delInd", "foldInd", "sizeInd", "createInd", "updateInd",
                             "pIDAndIsFoldInd", "id_parAndCheckIndex", "check_and_comment_map"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;

    CheckTree &tree = w.FolderTree();
    CheckNode *root = tree.FirstChild(nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree.NextSibling(root), nullptr);
    EXPECT_EQ(w.tv_FolderTree->OnGetText(root, 0), QStringLiteral("disk1.veskrep"));
    EXPECT_EQ(RecordOfNode(tree, root)->id, -1);
    EXPECT_TRUE(tree.IsExpanded(root));
    EXPECT_GT(tree.ChildCount(root), 0) << "the top level is loaded";
}

TEST(StartUp, RejectedReportLeavesAFullySetUpEmptyWindow) {
    ClearSettings();
    const QString path = FreshPath(QStringLiteral("notes.veskrep"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a report at all");
    }
    MessageCapture messages;
    // The refusal is told over a window that already has its captions.
    QStringList tabsWhileTold;
    messages.whileShown = [&](const MessageCapture::Message &) {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *tabs = top->findChild<QTabWidget *>(QStringLiteral("pc_Information")))
                for (int i = 0; i < tabs->count(); ++i)
                    tabsWhileTold << tabs->tabText(i);
    };
    BusyWindowWatch busy;
    TMainForm w(path);
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Невозможно открыть файл с отчетом!\rЭто не отчет: файл не "
                                                           "является ни базой данных отчета, ни сжатым отчетом, или "
                                                           "его данные повреждены.")});
    EXPECT_EQ(tabsWhileTold, (QStringList{QStringLiteral("Информация"), QStringLiteral("Статистика"),
                                          QStringLiteral("О программе")}));
    EXPECT_EQ(messages.messages.value(0).kind, mtError);
    ExpectSetUp(w);
    EXPECT_EQ(w.FolderTree().FirstChild(nullptr), nullptr);
    EXPECT_EQ(w.MainConnection(), nullptr);
    EXPECT_EQ(ReadBaseName(), QString());
    // Only the inflation attempt's own window may have been shown.
    for (const QString &text : busy.shownTexts)
        EXPECT_EQ(text, QStringLiteral("Извлечение отчета."));
}

TEST(StartUp, LayoutIsStoredOnCloseAndRestoredWithinBounds) {
    ClearSettings();
    {
        TMainForm w(QString{});
        // The offscreen screen is 800 x 600.
        w.resize(640, 480);
        w.move(40, 30);
        w.close();
    }
    std::optional<LayoutRecord> stored = ReadLayout();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->Width, 640);
    EXPECT_EQ(stored->Height, 480);
    EXPECT_EQ(stored->Left, 40);
    EXPECT_EQ(stored->Top, 30);
    EXPECT_FALSE(stored->Maximized);

    // Out-of-range values fall back to their defaults on the next start.
    WriteLayout(200, 480, 30, 40, 20, 5000, false);
    TMainForm w(QString{});
    EXPECT_EQ(w.width(), 700);
    EXPECT_EQ(w.height(), 480);
    EXPECT_EQ(w.gb_InfoGroupBox->height(), 100);
    EXPECT_EQ(w.gb_FoldersTree->width(), 100);
}

// With another viewer open every start steps aside from it; that step is the
// program's, so restarts do not creep, while a place the user chose is kept.
TEST(StartUp, ASteppedAsideWindowStoresItsOwnPlaceUnlessTheUserMovedIt) {
    ClearSettings();
    WriteLayout(640, 480, 30, 40, 100, 200, false);
    const WindowPlace other = TakeWindowPlace();
    ASSERT_TRUE(other.lock);
    for (int start = 1; start <= 3; ++start) {
        TMainForm w(QString{});
        EXPECT_EQ(w.pos(), QPoint(72, 62)) << "start " << start;
        w.close();
        const std::optional<LayoutRecord> stored = ReadLayout();
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(QPoint(stored->Left, stored->Top), QPoint(40, 30)) << "start " << start;
    }
    {
        TMainForm w(QString{});
        w.move(150, 90);
        w.close();
    }
    const std::optional<LayoutRecord> moved = ReadLayout();
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(QPoint(moved->Left, moved->Top), QPoint(150, 90));
}

// However narrow the window, the folder tool bar keeps the search box and its
// buttons (a tool bar outside the main window cannot show what it hides), and
// Ctrl+F puts the typing into the box.
TEST(StartUp, TheSearchStaysReachableInANarrowWindow) {
    ClearSettings();
    // Stored on a larger screen: the window comes back 700 wide with a wide
    // folder pane.
    WriteLayout(1430, 815, 0, 0, 173, 361, false);
    const QString path = FreshPath(QStringLiteral("narrow.veskrep"));
    WriteSqlReport(path, {{1, -1, false, QStringLiteral("a.txt"), 10}});
    for (const int width : {300, 700, 850}) {
        TMainForm w(path);
        ASSERT_TRUE(WaitFor([&] { return w.ReportRoot() != nullptr; }));
        w.resize(width, 600);
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QToolBar *bar = w.tbar_FolderToolBar;
        for (QWidget *part : {static_cast<QWidget *>(w.edit_Search), static_cast<QWidget *>(w.tb_FastSearch),
                              static_cast<QWidget *>(w.tb_FullSearch)}) {
            EXPECT_TRUE(part->isVisible()) << width << " " << part->objectName().toStdString();
            EXPECT_TRUE(bar->rect().contains(part->geometry())) << width << " " << part->objectName().toStdString();
        }
        QTest::keyClick(w.tv_FolderTree, Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(w.edit_Search->hasFocus()) << width;
        w.close();
    }
}
