// The open command and the checks of a chosen report; closing a report.
#include "AppTestSupport.h"

#include "app/Main.h"
#include "browse/uDirectoryList.h"
#include "platform/CheckTreeView.h"
#include "platform/uRegEdit.h"
#include "report/ExecStatements.h"
#include "report/ReportStamp.h"
#include "report/SqliteHandles.h"
#include "support/MarkRows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

const QString kAlreadyOpen = QStringLiteral("Выбран уже запущенный отчет.");
const QString kVersionWarning =
    QStringLiteral("Версия программы не соответствует версии \rотчета. Возможны проблемы совместимости.");

// Opens path with the open command of w and waits for the new root; a
// rejected choice is known at once, so only a short wait is spent on it.
bool OpenWithCommand(TMainForm &w, const QString &path, bool expectOpened = true) {
    // Closing the open report empties the folder tree; the new root may
    // well take the old one's memory, so its address tells nothing.
    const bool wasOpen = w.ReportRoot() != nullptr;
    // The window opens its report in the background, so the test waits for a root before it keeps
    // the root and connection pointers that it compares afterwards.
    const quint64 epoch = w.FolderTree().DeletionEpoch();
    // Replaces the file dialog with a function that returns path, so the command runs with no
    // user. The lambda copies path, so it stays valid after this helper returns.
    w.ChooseReportFile = [path] { return path; };
    w.tb_OpenBaseClick();
    // With no report open, any root counts. Otherwise the old root must have been removed, which
    // moves the deletion epoch. The result is false on timeout: 10 s when an opening is expected,
    // and only 300 ms when a rejection is, so a rejected choice costs at most 300 ms.
    return WaitFor(
        [&] { return w.ReportRoot() != nullptr && (!wasOpen || w.FolderTree().DeletionEpoch() != epoch); },
        expectOpened ? 10000 : 300);
}

// Returns the first 16 bytes, which the tests compare with the SQLite header string to tell a
// plain database from a compressed file.
QByteArray FileHead(const QString &path) {
    QFile f(path);
    // A file that cannot be opened gives an empty array, which never equals the header.
    return f.open(QIODevice::ReadOnly) ? f.read(16) : QByteArray();
}

} // namespace

TEST(OpenReport, TheOpenReportChosenAgainChangesNothing) {
    ClearSettings();
    const QString path = FreshPath(QStringLiteral("a.veskrep"));
    ASSERT_TRUE(MakeReport(path, {QStringLiteral("--rows"), QStringLiteral("100")}));
    TMainForm w(path);
    ASSERT_TRUE(WaitFor([&] { return w.ReportRoot() != nullptr; }));
    TDirectoryList *root = w.ReportRoot();
    sqlite3 *db = w.MainConnection();

    MessageCapture messages;
    // Passing false keeps the wait short. The root already exists and the epoch must stay
    // unchanged, so the helper returns true only if the same report was closed and opened again.
    EXPECT_FALSE(OpenWithCommand(w, path, false));
    EXPECT_EQ(messages.Texts(), QStringList{kAlreadyOpen});
    EXPECT_EQ(messages.messages.value(0).kind, mtError);
    // The same root and connection pointers show that the report was neither closed nor reopened.
    EXPECT_EQ(w.ReportRoot(), root);
    EXPECT_EQ(w.MainConnection(), db);
}

TEST(OpenReport, AnotherReportReplacesTheOpenOneAndIsRemembered) {
    ClearSettings();
    const QString first = FreshPath(QStringLiteral("first.veskrep"));
    const QString second = FreshPath(QStringLiteral("second.veskrep"));
    ASSERT_TRUE(MakeReport(first, {QStringLiteral("--rows"), QStringLiteral("100")}));
    ASSERT_TRUE(MakeReport(second, {QStringLiteral("--rows"), QStringLiteral("120"), QStringLiteral("--seed"),
                                    QStringLiteral("7")}));
    TMainForm w(first);
    ASSERT_TRUE(WaitFor([&] { return w.ReportRoot() != nullptr; }));
    // The first report's search results, with their counts.
    w.edit_Search->setText(QStringLiteral("*"));
    w.tb_FastSearchClick();
    ASSERT_TRUE(w.SearchMode());
    ASSERT_TRUE(w.gb_MoreResults->isVisibleTo(&w));
    MessageCapture messages;
    // The watch is created before the command, so it records every busy-window text shown while
    // the second report is prepared.
    BusyWindowWatch busy;
    ASSERT_TRUE(OpenWithCommand(w, second));
    EXPECT_TRUE(messages.messages.isEmpty());
    // Nothing is left of them: they told of the other report.
    EXPECT_FALSE(w.SearchMode());
    EXPECT_FALSE(w.gb_MoreResults->isVisibleTo(&w));
    EXPECT_EQ(w.lbl_FoundedCount->text(), QString());
    // ReadBaseName reads the remembered path from the settings, and ClearSettings at the start of
    // the test keeps earlier tests from setting it.
    EXPECT_EQ(ReadBaseName(), second);
    EXPECT_EQ(w.CurrentReportPath(), second);
    ASSERT_FALSE(busy.shownTexts.isEmpty());
    // Only the prefix is fixed; the text goes on after it.
    EXPECT_TRUE(busy.shownTexts.constFirst().startsWith(QStringLiteral("Подготовка отчета. Пожалуйста подождите. ")));
    // The folder tree holds exactly one top node, and it is labelled with the second report's file
    // name, so nothing of the first report's tree is left.
    CheckNode *root = w.FolderTree().FirstChild(nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(w.FolderTree().NextSibling(root), nullptr);
    EXPECT_EQ(w.tv_FolderTree->OnGetText(root, 0), QStringLiteral("second.veskrep"));
}

TEST(OpenReport, CancelledDialogKeepsTheOpenReport) {
    ClearSettings();
    // An empty path at construction opens nothing. An empty string from the chooser then acts as a
    // cancel: no message appears and there is still no root.
    TMainForm w(QString{});
    MessageCapture messages;
    w.ChooseReportFile = [] { return QString(); };
    w.tb_OpenBaseClick();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(w.ReportRoot(), nullptr);
}

// The open dialog starts in the folder of the report that is open, or,
// with none open, of the one opened last.
TEST(OpenReport, TheOpenDialogStartsWhereTheReportLies) {
    ClearSettings();
    const QString report = FreshPath(QStringLiteral("case 7/disk.veskrep"));
    // The report lies in a subfolder whose name holds a space; mkpath creates that subfolder
    // before MakeReport writes into it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(report).absolutePath()));
    ASSERT_TRUE(MakeReport(report, {QStringLiteral("--rows"), QStringLiteral("30")}));
    // The real dialog is used here. A zero-delay timer is queued before the command, and the
    // dialog's modal loop runs it: the timer reads the folder the dialog starts in, then rejects
    // the dialog so the command returns. If no QFileDialog is the active modal widget, seen stays
    // empty and the comparison fails.
    const auto startFolder = [](TMainForm &w) {
        QString seen;
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                seen = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        w.tb_OpenBaseClick();
        return seen;
    };
    {
        // This window lives only inside the block, so the window built after it starts with no
        // report open and must fall back to the remembered path.
        TMainForm w(report);
        ASSERT_TRUE(WaitFor([&] { return w.ReportRoot() != nullptr; }));
        EXPECT_EQ(startFolder(w), QFileInfo(report).absolutePath());
    }
    TMainForm empty(QString{});
    ASSERT_EQ(ReadBaseName(), report);
    EXPECT_EQ(startFolder(empty), QFileInfo(report).absolutePath());
}

TEST(OpenReport, RejectedChoiceShowsItsMessageAndKeepsTheOpenReport) {
    ClearSettings();
    const QString good = FreshPath(QStringLiteral("good.veskrep"));
    ASSERT_TRUE(MakeReport(good, {QStringLiteral("--rows"), QStringLiteral("50")}));
    TMainForm w(good);
    ASSERT_TRUE(WaitFor([&] { return w.ReportRoot() != nullptr; }));
    TDirectoryList *root = w.ReportRoot();
    MessageCapture messages;
    // The fresh path is never written, so the window finds no file there.
    EXPECT_FALSE(OpenWithCommand(w, FreshPath(QStringLiteral("missing.veskrep")), false));
    EXPECT_EQ(messages.Texts(),
              QStringList{QStringLiteral("Невозможно открыть файл с отчетом!\rТакого файла нет, или это папка.")});
    // After the rejection the root pointer, the current path and the remembered path all still
    // name the good report.
    EXPECT_EQ(w.ReportRoot(), root);
    EXPECT_EQ(w.CurrentReportPath(), good);
    EXPECT_EQ(ReadBaseName(), good);
}

TEST(OpenReport, VersionTwoReportOpensAfterTheWarning) {
    ClearSettings();
    const QString path = FreshPath(QStringLiteral("v2.veskrep"));
    ASSERT_TRUE(MakeReport(path, {QStringLiteral("--rows"), QStringLiteral("80"), QStringLiteral("--version"),
                                  QStringLiteral("2")}));
    TMainForm w(QString{});
    MessageCapture messages;
    ASSERT_TRUE(OpenWithCommand(w, path));
    EXPECT_EQ(messages.Texts(), QStringList{kVersionWarning});
    EXPECT_EQ(messages.messages.value(0).kind, mtWarning);
    // The warning does not stop the opening: a connection exists afterwards.
    EXPECT_NE(w.MainConnection(), nullptr);
    // The window's own start-up news, still queued when the command ran,
    // must not build a second root over the new one.
    CheckTree &tree = w.FolderTree();
    // The new tree has one top node, and the record behind it is the window's own report root.
    CheckNode *root = tree.FirstChild(nullptr);
    EXPECT_EQ(tree.NextSibling(root), nullptr);
    EXPECT_EQ(RecordOfNode(tree, root), w.ReportRoot());
}

TEST(OpenReport, CompressedReportIsInflatedOnce) {
    ClearSettings();
    const QString path = FreshPath(QStringLiteral("packed.veskrep"));
    ASSERT_TRUE(MakeReport(path, {QStringLiteral("--rows"), QStringLiteral("200"), QStringLiteral("--compress")}));
    // MakeReport with --compress writes a file that does not start with the SQLite header.
    ASSERT_NE(FileHead(path), QByteArray("SQLite format 3\0", 16));
    const QString inflateText = QStringLiteral("Извлечение отчета.");
    {
        TMainForm w(QString{});
        MessageCapture messages;
        BusyWindowWatch busy;
        ASSERT_TRUE(OpenWithCommand(w, path));
        EXPECT_TRUE(messages.messages.isEmpty());
        // The inflation window is shown exactly once during the opening.
        EXPECT_EQ(busy.shownTexts.count(inflateText), 1);
        EXPECT_FALSE(w.InflationFailed());
        // Opening replaces the file on disk with the plain database, which is why the second
        // opening below needs no inflation.
        EXPECT_EQ(FileHead(path), QByteArray("SQLite format 3\0", 16));
        // The root has children, so the tree was filled from the inflated data.
        EXPECT_GT(w.FolderTree().ChildCount(w.FolderTree().FirstChild(nullptr)), 0);
        // The first window is closed before the second is created, so the second one opens the
        // file from scratch.
        w.close();
    }
    // The second opening finds a plain database: no inflation window.
    TMainForm w(QString{});
    BusyWindowWatch busy;
    ASSERT_TRUE(OpenWithCommand(w, path));
    EXPECT_EQ(busy.shownTexts.count(inflateText), 0);
}

TEST(OpenReport, CompressedDataThatIsNoReportIsRejectedAndTheFileKept) {
    ClearSettings();
    const QString path = FreshPath(QStringLiteral("junk.veskrep"));
    // A valid zlib stream (qCompress puts a 4-byte length before it) of text.
    const QByteArray packed = qCompress(QByteArray("no database in here, only words. ").repeated(200)).mid(4);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(packed);
    }
    TMainForm w(QString{});
    MessageCapture messages;
    BusyWindowWatch busy;
    EXPECT_FALSE(OpenWithCommand(w, path, false));
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Невозможно открыть файл с отчетом!\rСжатый файл "
                                                           "распакован, но в нем нет базы данных отчета.")});
    // The inflation text is the only busy text, so no preparation window follows a failed
    // inflation.
    EXPECT_EQ(busy.shownTexts, QStringList{QStringLiteral("Извлечение отчета.")});
    EXPECT_TRUE(w.InflationFailed());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), packed) << "the user's file is left as it was";
    EXPECT_EQ(w.ReportRoot(), nullptr);
}

TEST(OpenReport, FailingCommitOnCloseIsShownBeforeTheReportCloses) {
    ClearSettings();
    const QString path = FreshPath(QStringLiteral("locked.veskrep"));
    ASSERT_TRUE(MakeReport(path, {QStringLiteral("--rows"), QStringLiteral("60")}));
    TMainForm w(path);
    ASSERT_TRUE(WaitFor([&] { return w.ReportRoot() != nullptr; }));
    // A mark written in this session, not committed yet.
    PutMarks(w.MainConnection(), {{-1, 1, 1, 0}});
    // Another reader keeps the file from being written: the commit fails.
    SqliteConnection reader = OpenConnection(path);
    // An open transaction with a stepped SELECT holds a read lock on the file as long as reader
    // and read live, which is until the end of the test. The window's commit cannot write
    // meanwhile, and error 5 is SQLite's busy code.
    ExecStatements(reader.get(), "BEGIN TRANSACTION;");
    SqliteStatement read = Prepare(reader.get(), "SELECT count(*) FROM struct_drive_table;");
    ASSERT_EQ(sqlite3_step(read.get()), SQLITE_ROW);

    MessageCapture messages;
    QStringList seenWhenShown;
    // The report is still open while the user reads the message.
    messages.whileShown = [&](const MessageCapture::Message &) {
        seenWhenShown << (w.ReportRoot() ? QStringLiteral("open") : QStringLiteral("closed"));
    };
    w.CloseReport();
    ASSERT_EQ(messages.messages.size(), 1);
    const QString text = messages.messages[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "Отметки и комментарии, сделанные после последнего сохранения, не удалось сохранить в отчет.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SQLite3 Error 5"))) << text.toStdString();
    EXPECT_EQ(messages.messages[0].kind, mtError);
    // Exactly one observation, "open", and afterwards both the root and the connection are gone:
    // the close goes ahead even though the commit failed.
    EXPECT_EQ(seenWhenShown, QStringList{QStringLiteral("open")});
    EXPECT_EQ(w.ReportRoot(), nullptr);
    EXPECT_EQ(w.MainConnection(), nullptr);
}

TEST(OpenReport, SuccessfulCloseCommitsTheMarks) {
    ClearSettings();
    const QString path = FreshPath(QStringLiteral("kept.veskrep"));
    ASSERT_TRUE(MakeReport(path, {QStringLiteral("--rows"), QStringLiteral("60")}));
    {
        TMainForm w(path);
        ASSERT_TRUE(WaitFor([&] { return w.ReportRoot() != nullptr; }));
        // Uncommitted until the window closes; the query below reads the mark back through a
        // separate connection.
        PutMarks(w.MainConnection(), {{-1, 1, 1, 0}});
        MessageCapture messages;
        w.close();
        EXPECT_TRUE(messages.messages.isEmpty());
    }
    // The window has been destroyed by now, so this new connection sees only what the close
    // committed.
    SqliteConnection db = OpenConnection(path);
    SqliteStatement st = Prepare(db.get(), "SELECT checked FROM check_and_comment_map WHERE fileID = -1;");
    ASSERT_EQ(sqlite3_step(st.get()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st.get(), 0), 1);
}

TEST(OpenReport, TheStateKeptAsSeenWholeFollowsTheWindowsOwnCommits) {
    ClearSettings();
    const QString path = FreshPath(QStringLiteral("stamped.veskrep"));
    ASSERT_TRUE(MakeReport(path, {QStringLiteral("--rows"), QStringLiteral("60")}));
    // True only when a seen-whole stamp is kept and it equals the stamp read from the file now; a
    // missing stamp counts as false.
    const auto keptIsTheFiles = [&path] {
        const std::optional<ReportStamp> kept = SeenWholeStamp(path);
        return kept && kept == ReadReportStamp(path);
    };
    std::optional<ReportStamp> prepared;
    {
        TMainForm w(path);
        ASSERT_TRUE(WaitFor([&] { return w.ReportRoot() != nullptr; }));
        EXPECT_TRUE(keptIsTheFiles()) << "the preparation built the indexes: read whole";
        // Kept so the test can show that a save moves the stamp and does not just leave the old
        // one in place.
        prepared = SeenWholeStamp(path);
        PutMarks(w.MainConnection(), {{-1, 1, 1, 0}});
        w.tb_SaveButtonClick();
        EXPECT_TRUE(keptIsTheFiles()) << "after a save";
        EXPECT_NE(SeenWholeStamp(path), prepared);
        // A change made after the save is committed only by close, and the kept stamp must follow
        // that commit too.
        ExecStatements(w.MainConnection(), "UPDATE check_and_comment_map SET checked = 0 WHERE fileID = -1;");
        w.close();
    }
    EXPECT_TRUE(keptIsTheFiles()) << "after the commit on closing";
    {
        SqliteConnection other = OpenConnection(path);
        // A write through another connection changes the file's stamp but not the kept one, so the
        // two no longer match.
        ExecStatements(other.get(), "INSERT INTO information VALUES('note', 'written elsewhere');");
    }
    EXPECT_FALSE(keptIsTheFiles()) << "another program's write is not taken for the viewer's";
}
