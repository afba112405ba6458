// Save and export from the main window: the commit, the export job behind the
// busy window, its questions and the export file button.
#include "AppTestSupport.h"
#include "WindowFixture.h"

#include "app/ExportPrompts.h"
#include "app/Main.h"
#include "app/uLang_Constants.h"
#include "platform/MessageDialog.h"
#include "platform/ufWaitForm.h"
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "support/MarkRows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kBusyText = QStringLiteral("Подготовка отчета. Пожалуйста подождите. ");
const QString kOpenFolder = QStringLiteral("Открыть содержащую папку?");
const QString kExportFailed = QStringLiteral("Возникла непредвиденная ошибка построения отчета!");

// The folders that would be opened in the file manager.
class FolderCapture {
public:
    FolderCapture() {
        m_previous = SetOpenFolderHook([this](const QString &folder) { openedFolders << folder; });
    }
    ~FolderCapture() { SetOpenFolderHook(m_previous); }
    QStringList openedFolders;

private:
    OpenFolderHook m_previous;
};

// Calls onShow whenever a busy window is shown.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(std::function<void()> onShow) : m_onShow(std::move(onShow)) { qApp->installEventFilter(this); }
    ~ShowWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && qobject_cast<TWaitForm *>(watched))
            m_onShow();
        return false;
    }

private:
    std::function<void()> m_onShow;
};

qint64 Count(sqlite3 *db, const char *sql) {
    SqliteStatement st = Prepare(db, sql);
    return st && sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : -1;
}

qint64 CountIn(const QString &path, const char *sql) {
    SqliteConnection db = OpenExistingConnection(path);
    return Count(db.get(), sql);
}

QByteArray Bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Quotes in the report's name and folder; a Windows file name takes no '"',
// two apostrophes stand for it there.
#ifdef Q_OS_WIN
const QString kQuote = QStringLiteral("''");
#else
const QString kQuote = QStringLiteral("\"");
#endif
const QString kReportName = QStringLiteral("o'k %1отчёт%1").arg(kQuote);

class Export : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        folder = FreshPath(QStringLiteral("дело ") + kQuote + u'7' + kQuote + QStringLiteral(" it's"));
        ASSERT_TRUE(QDir().mkpath(folder));
        report = folder + u'/' + kReportName + QStringLiteral(".veskrep");
        exportPath = folder + u'/' + kReportName + QStringLiteral("_Export.roa");
        ASSERT_NO_FATAL_FAILURE(OpenWindow(
            report, {{1, -1, true, QStringLiteral("Папка"), 0}, {2, 1, false, QStringLiteral("f.txt"), 5}}));
        // Marks and a comment held in the open transaction.
        PutMarks(w->MainConnection(), {{.fileID = -1, .checked = 2, .checkForFolder = 0},
                                       {2, 1, 0, 1, "Нужен 😀"},
                                       {1, 2, 0, -1}});
    }
    QString folder;
    QString report;
    QString exportPath;
};

TEST_F(Export, SaveCommitsTheMarksAndKeepsATransactionOpen) {
    SqliteConnection other = OpenExistingConnection(report);
    const char *marks = "SELECT count(*) FROM check_and_comment_map;";
    EXPECT_EQ(Count(other.get(), marks), 0);
    MessageCapture messages;
    w->tb_SaveButton->click();
    EXPECT_EQ(Count(other.get(), marks), 3);
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_FALSE(sqlite3_get_autocommit(w->MainConnection()));
}

TEST_F(Export, AFailedSaveIsShownWithItsErrorAndCanBeRepeated) {
    // The failed save rolls back and replays the user's operations: a mark
    // made through the window (the fixture's rows bypass the list).
    QList<qint64> changed;
    ASSERT_TRUE(w->ApplyUserMark(CheckState::Unticked, 2, changed));
    SqliteConnection other = OpenExistingConnection(report);
    ExecStatements(other.get(), "BEGIN TRANSACTION;");
    SqliteStatement reading = Prepare(other.get(), "SELECT ID_FILE FROM struct_drive_table;");
    ASSERT_EQ(sqlite3_step(reading.get()), SQLITE_ROW);
    {
        MessageCapture messages;
        w->tb_SaveButtonClick();
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.messages[0].kind, mtError);
        EXPECT_TRUE(messages.messages[0].text.startsWith(QStringLiteral("Отметки и комментарии не сохранены в отчет.")))
            << messages.messages[0].text.toStdString();
        EXPECT_TRUE(messages.messages[0].text.contains(
            QStringLiteral("\rФайл занят: его держит другая программа или другое окно Kiln Viewer.\r"
                           "Подробности: SQLite3 Error 5 - database is locked")))
            << messages.messages[0].text.toStdString();
    }
    reading.reset();
    ExecStatements(other.get(), "COMMIT;");
    MessageCapture messages;
    w->tb_SaveButtonClick();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(Count(other.get(), "SELECT count(*) FROM check_and_comment_map WHERE fileID = 2 AND checked = 0;"), 1);
}

TEST_F(Export, ExportWritesTheFileBesideTheReportAndOffersItsFolder) {
    MessageCapture messages;
    BusyWindowWatch busy;
    FolderCapture folders;
    EXPECT_FALSE(w->ExportFileNameShown());

    messages.answers << mrNo;
    w->tb_ExportBase->click();

    EXPECT_EQ(busy.shownTexts, QStringList{kBusyText});
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.Texts().join(u'|').toStdString();
    EXPECT_EQ(messages.QuestionTexts(),
              QStringList{QStringLiteral("Отчет построен. Файл: ") + exportPath + QLatin1Char('\r') + kOpenFolder});
    EXPECT_EQ(messages.questions.value(0).kind, mtInformation);
    EXPECT_EQ(messages.questions.value(0).buttons, MsgDlgButtons(mbYes | mbNo));
    EXPECT_TRUE(folders.openedFolders.isEmpty()) << "No leaves the folder closed";
    EXPECT_TRUE(w->ExportFileNameShown());
    EXPECT_EQ(w->LastExportPath(), exportPath);
    // The marks made before the export were committed and copied.
    EXPECT_EQ(CountIn(exportPath, "SELECT count(*) FROM check_and_comment_map;"), 3);
    EXPECT_EQ(CountIn(exportPath, "SELECT count(*) FROM check_and_comment_map WHERE comment = 'Нужен 😀';"), 1);
    EXPECT_EQ(CountIn(exportPath, "SELECT count(*) FROM information WHERE field_Name = 'version' AND value = '1';"), 1);

    // Again, answering Yes: the same file, its rows not doubled, the folder opened.
    messages.answers << mrYes;
    w->tb_ExportBaseClick();
    EXPECT_EQ(messages.questions.size(), 2);
    EXPECT_EQ(folders.openedFolders, QStringList{folder + QLatin1Char('/')});
    EXPECT_EQ(CountIn(exportPath, "SELECT count(*) FROM check_and_comment_map;"), 3);
    EXPECT_EQ(CountIn(exportPath, "SELECT count(*) FROM information;"), 1);
}

// The export file button appears in the main tool bar; the bar and the
// window keep their height while the export runs, once the button shows and
// after a second export.
TEST_F(Export, TheToolBarKeepsItsSizeThroughAnExport) {
    QToolBar *bar = w->tbar_MainToolBar;
    // Room for the whole export path beside the other buttons; a temporary
    // folder's path is longer on Windows than on Linux.
    const int room = bar->sizeHint().width() + w->tb_ExportFileName->fontMetrics().horizontalAdvance(exportPath) + 100;
    w->resize(std::max(1000, room), 700);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    struct Sizes {
        int height, hintHeight, hintWidth;
        QSize window;
    };
    const auto now = [&] { return Sizes{bar->height(), bar->sizeHint().height(), bar->sizeHint().width(), w->size()}; };
    const auto text = [](const Sizes &s) {
        return QStringLiteral("bar %1, hint %2x%3, window %4x%5")
            .arg(s.height).arg(s.hintWidth).arg(s.hintHeight).arg(s.window.width()).arg(s.window.height())
            .toStdString();
    };
    const auto sameHeight = [](const Sizes &a, const Sizes &b) {
        return a.height == b.height && a.hintHeight == b.hintHeight && a.window == b.window;
    };
    const Sizes before = now();
    QList<Sizes> during;
    ShowWatch watch([&] { during << now(); });
    MessageCapture messages;
    for (int run = 0; run < 2; ++run) {
        messages.answers << mrNo;
        w->tb_ExportBaseClick();
        ASSERT_TRUE(w->ExportFileNameShown());
        QCoreApplication::processEvents();
        EXPECT_TRUE(sameHeight(now(), before)) << "after export " << run << ": " << text(now()) << ", before: " << text(before);
    }
    ASSERT_EQ(during.size(), 2);
    for (const Sizes &s : during)
        EXPECT_TRUE(sameHeight(s, before)) << "during: " << text(s) << ", before: " << text(before);
    // Nothing new in the bar until the export is done.
    EXPECT_EQ(during[0].hintWidth, before.hintWidth);
    // The button shows its whole caption within the bar.
    EXPECT_TRUE(w->tb_ExportFileName->isVisible());
    EXPECT_GE(w->tb_ExportFileName->width(), w->tb_ExportFileName->sizeHint().width());
    EXPECT_LE(w->tb_ExportFileName->height(), bar->contentsRect().height());
}

TEST_F(Export, ExportFileButtonOpensTheFolderAndHidesWhenTheFileIsGone) {
    MessageCapture messages;
    FolderCapture folders;
    messages.answers << mrNo;
    w->tb_ExportBaseClick();
    ASSERT_TRUE(w->ExportFileNameShown());

    messages.questions.clear();
    messages.answers << mrYes;
    w->tb_ExportFileName->click();
    EXPECT_EQ(messages.QuestionTexts(), QStringList{kOpenFolder});
    EXPECT_EQ(folders.openedFolders, QStringList{folder + QLatin1Char('/')});

    ASSERT_TRUE(QFile::remove(exportPath));
    messages.questions.clear();
    w->tb_ExportFileNameClick();
    EXPECT_TRUE(messages.questions.isEmpty());
    EXPECT_FALSE(w->ExportFileNameShown());
}

TEST_F(Export, AFailedExportIsShownAndLeavesNoBrokenFile) {
    // Something that is no database already holds the export's name.
    const QByteArray foreign(2048, 'x');
    {
        QFile f(exportPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(foreign);
    }
    MessageCapture messages;

    w->tb_ExportBaseClick();

    ASSERT_EQ(messages.messages.size(), 1);
    // The fixed text, then why in Russian, SQLite's words below.
    EXPECT_EQ(messages.messages[0].text,
              kExportFailed + QStringLiteral("\rФайл не является базой данных SQLite: он поврежден или это файл "
                                             "другой программы.\rПодробности: SQLite3 Error 26 - file is not a database"));
    EXPECT_EQ(messages.messages[0].kind, mtError);
    EXPECT_TRUE(messages.questions.isEmpty()) << "a failed export is not reported as built";
    EXPECT_FALSE(w->ExportFileNameShown());
    EXPECT_EQ(Bytes(exportPath), foreign);
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // The report, its journal, and the open window's lock beside it.
    left.removeIf([](const QString &name) {
        return name.startsWith(kReportName + QStringLiteral(".veskrep")) ||
               name == QLatin1Char('.') + kReportName + QStringLiteral(".veskrep.kiln-lock");
    });
    EXPECT_EQ(left, QStringList{kReportName + QStringLiteral("_Export.roa")}) << "no work file is left behind";
}

TEST_F(Export, AnExportTargetThatCannotBeReplacedIsToldInRussian) {
    // A folder holds the export's name: no file can be written in its place.
    ASSERT_TRUE(QDir().mkpath(exportPath + QStringLiteral("/inside")));
    MessageCapture messages;

    w->tb_ExportBaseClick();

    ASSERT_EQ(messages.messages.size(), 1);
    const QString text = messages.messages[0].text;
    const QStringList lines = text.split(u'\r');
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    EXPECT_EQ(lines[0], kExportFailed);
    EXPECT_EQ(lines[1], QStringLiteral("На месте файла %1 стоит папка: записать файл туда нельзя.")
                            .arg(QDir::toNativeSeparators(exportPath)));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Подробности: Cannot replace"))) << text.toStdString();
    EXPECT_TRUE(messages.questions.isEmpty());
    EXPECT_TRUE(QFileInfo(exportPath + QStringLiteral("/inside")).isDir()) << "the folder is left as it was";
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.removeIf([](const QString &name) {
        return name.startsWith(kReportName + QStringLiteral(".veskrep")) ||
               name == QLatin1Char('.') + kReportName + QStringLiteral(".veskrep.kiln-lock");
    });
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

TEST(ExportWithoutReport, SaveAndExportDoNothing) {
    ClearSettings();
    TMainForm w{QString()};
    MessageCapture messages;
    BusyWindowWatch busy;
    w.tb_SaveButtonClick();
    w.tb_ExportBaseClick();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_TRUE(busy.shownTexts.isEmpty());
    EXPECT_TRUE(messages.questions.isEmpty());
    EXPECT_FALSE(w.ExportFileNameShown());
}

// Where no file manager opens the folder, the user is told where the export
// lies instead of nothing happening: no opener at all, or one that starts
// and fails (xdg-open with no file manager set up ends with 3).
TEST(ExportFolder, WithoutAFileManagerTheMessageTellsWhereTheExportLies) {
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "xdg-open opens the folder on Linux only; elsewhere the system's shell opens it and answers at once";
#endif
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    const QString folder = bin.path() + QStringLiteral("/отчеты");
    const QString asked = bin.path() + QStringLiteral("/asked");
    const struct {
        const char *what;
        int exitCode; // -1: no opener on the path
        bool told;
    } cases[] = {{"no opener", -1, true}, {"an opener that fails", 3, true}, {"an opener that opens it", 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(asked);
        QFile opener(bin.path() + QStringLiteral("/xdg-open"));
        opener.remove();
        if (c.exitCode >= 0) {
            ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
            // Written whole, then renamed: the test reads it once it is there.
            const QByteArray target = "'" + QFile::encodeName(asked) + "'";
            opener.write("#!/bin/sh\nprintf '%s' \"$1\" > " + target + ".part && /bin/mv " + target + ".part " + target +
                         "\nexit " + QByteArray::number(c.exitCode) + "\n");
            opener.close();
            opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
        }
        MessageCapture messages;
        OpenExportFolder(folder);
        if (c.exitCode >= 0) {
            ASSERT_TRUE(WaitFor([&] { return QFile::exists(asked); }));
            QFile a(asked);
            ASSERT_TRUE(a.open(QIODevice::ReadOnly));
            EXPECT_EQ(QUrl(QString::fromUtf8(a.readAll())).toLocalFile(), folder);
        }
        if (c.told) {
            ASSERT_TRUE(WaitFor([&] { return !messages.messages.isEmpty(); }));
            EXPECT_EQ(messages.messages[0].text, Lang::MsgNoFileManager.arg(folder));
        } else {
            WaitFor([] { return false; }, 500); // the opener's end is handled
            EXPECT_TRUE(messages.messages.isEmpty());
        }
    }
}

} // namespace
