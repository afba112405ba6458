// Faults met by the main window: a report it may not write, one another
// viewer holds, a full disk at save time, a preparation that fails and a
// session that ended without a save. Nothing the user did is lost silently.
#include "AppTestSupport.h"
#include "FaultyVfs.h"

#include "app/Main.h"
#include "app/RecoveryPrompt.h"
#include "app/uLang_Constants.h"
#include "marks/uMarkPropagation.h"
#include "marks/uPendingOperations.h"
#include "marks/uRecoveryLog.h"
#include "platform/LocalProcess.h"
#include "platform/MessageDialog.h"
#include "platform/WindowMessages.h"
#include "platform/ufWaitForm.h"
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"
#include "support/Confined.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// Row 1 is a folder (third field true) and rows 2 and 3 name 1 in their second field; row 4 does
// not. The tests below depend on this shape: ticking row 2 alone leaves folder 1 partly ticked.
const QList<FixtureRow> kRows = {{1, -1, true, QStringLiteral("Папка"), 0},
                                 {2, 1, false, QStringLiteral("a.txt"), 5},
                                 {3, 1, false, QStringLiteral("b.txt"), 7},
                                 {4, -1, false, QStringLiteral("c.txt"), 9}};

// An unreadable or missing file gives an empty array, so a before-and-after comparison of such a
// file compares two empty arrays.
QByteArray Bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::unique_ptr<TMainForm> OpenWindow(const QString &report) {
    auto w = std::make_unique<TMainForm>(report);
    // The result of WaitFor is ignored: a window whose root never appears within 5000 ms is still
    // returned, and the caller's own checks fail on it.
    WaitFor([&] { return w->ReportRoot() != nullptr; }, 5000);
    return w;
}

// What a reader of the file sees: item id's mark and comment.
struct Stored {
    CheckState mark;
    QString comment;
};
// Reads through a connection of its own, so it sees only what has been committed to the file, not
// the window's open work.
Stored StoredIn(const QString &report, qint64 id) {
    SqliteConnection db = OpenExistingConnection(report);
    Stored s{EffectiveMark(db.get(), id), {}};
    // An item with no row in the marks table keeps an empty comment, because the step below then
    // returns no row.
    SqliteStatement st = Prepare(db.get(), "SELECT comment FROM check_and_comment_map WHERE fileID = ?;");
    sqlite3_bind_int64(st.get(), 1, id);
    if (sqlite3_step(st.get()) == SQLITE_ROW)
        s.comment = ColumnText(st.get(), 0);
    return s;
}

void ExpectReadOnly(TMainForm &w, const QString &reason) {
    EXPECT_TRUE(w.ReportReadOnly());
    EXPECT_FALSE(w.MarkingAllowed());
    // The label's text is streamed on failure, so a wrong reason shows what the user would read.
    EXPECT_TRUE(w.WriteStatusLabel()->text().contains(reason)) << w.WriteStatusLabel()->text().toStdString();
    // And it can be read in the shown window, not only held by the label.
    w.show();
    QLabel *note = w.WriteStatusLabel();
    // Requires at least 200 px, so a note squeezed to a sliver in the laid-out window fails even
    // when its text is right.
    EXPECT_TRUE(WaitFor([&] { return note->isVisible() && note->width() >= 200; }, 2000))
        << "the note is " << note->width() << " px wide";
    EXPECT_FALSE(w.tb_SaveButton->isEnabled());
    EXPECT_TRUE(w.mem_Comments->isReadOnly());
    QList<qint64> changed;
    // Both writes must be refused by the window itself, whatever the file would allow, and neither
    // may leave the report changed.
    EXPECT_FALSE(w.ApplyUserMark(CheckState::Ticked, 2, changed));
    EXPECT_FALSE(w.WriteUserComment(QStringLiteral("x"), 2));
    EXPECT_NE(w.FolderTree().FirstChild(nullptr), nullptr) << "the report is shown all the same";
}

// Whether the system refuses this process a write into target (a file, or a
// new file in a folder) once its write permission is taken away: it does not
// for root on Linux, for root under Wine, nor for a Windows folder, whose
// read-only attribute keeps no file out.
bool WritesRefused(const QString &target, bool folder) {
    // For a folder, NewOnly creates a fresh probe file and fails if one exists. For a file, Append
    // opens it without truncating the report's contents.
    QFile probe(folder ? target + QStringLiteral("/.probe") : target);
    if (!probe.open(folder ? QIODevice::WriteOnly | QIODevice::NewOnly : QIODevice::WriteOnly | QIODevice::Append))
        return true;
    probe.close();
    // The probe is removed so that the folder holds only the report again.
    if (folder)
        probe.remove();
    return false;
}

TEST(ReadOnlyReport, AProtectedFileOrFolderOpensForReadingAndIsLeftAlone) {
    // Returns without failing where permission binding cannot be set up, so the test passes there
    // and checks nothing.
    if (!confined::RunsHere(confined::Kind::PermissionsBind))
        return;
    struct Case {
        const char *name;
        bool folder;
        bool prepared;
        QString reason;
    };
    const QString readOnlyFile = QStringLiteral("Файл отчета защищен от записи.");
    // Two of the three cases share the file reason. The third opens a protected file that was
    // never opened while writable.
    const Case cases[] = {{"file 444", false, true, readOnlyFile},
                          {"folder 555", true, true, QStringLiteral("Папка отчета защищена от записи.")},
                          {"file 444, never prepared", false, false, readOnlyFile}};
    // Collects the cases the system let through. They are skipped one by one, and all are reported
    // in a single skip once the loop ends.
    QStringList notRefused;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        const QString report = FreshPath(QStringLiteral("r.veskrep"));
        WriteSqlReport(report, kRows);
        // The window is destroyed at the closing brace, so the report is prepared and closed
        // before its permissions change.
        if (c.prepared) {
            // Prepared once while writable, as a report usually is.
            auto w = OpenWindow(report);
        }
        const QString target = c.folder ? QFileInfo(report).absolutePath() : report;
        // Kept so that every path out of the case, the skip included, gives the permissions back
        // before the next case.
        const QFile::Permissions before = QFile::permissions(target);
        // A folder keeps read and search for its owner so the report inside can still be opened; a
        // file keeps read only.
        QFile::setPermissions(target, c.folder ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
        // Writes that still succeed (for root, or for a Windows folder) mean the report is truly
        // writable, so the case records its name and moves on.
        if (!WritesRefused(target, c.folder)) {
            // Such a report is writable and is opened for writing.
            notRefused << QString::fromLatin1(c.name);
            QFile::setPermissions(target, before);
            continue;
        }
        // Snapshot taken after protection; the file must still match it once the read-only window
        // has closed.
        const QByteArray bytes = Bytes(report);
        {
            MessageCapture messages;
            auto w = OpenWindow(report);
            ExpectReadOnly(*w, c.reason);
            // A preparation the file refused is told in plain words, not SQLite's.
            const QStringList told =
                c.prepared ? QStringList()
                           : QStringList{c.reason + QStringLiteral("\rОтчет открыт только для чтения: отметки и "
                                                                   "комментарии не сохраняются.")};
            // A save on a read-only window must add no message beyond the one expected.
            w->tb_SaveButtonClick();
            EXPECT_EQ(messages.Texts(), told) << messages.Texts().join(QLatin1Char('|')).toStdString();
        }
        EXPECT_EQ(Bytes(report), bytes);
        QFile::setPermissions(target, before);
    }
    // The skip comes after the loop, so the cases the system did refuse have all been checked
    // first.
    if (!notRefused.isEmpty())
        GTEST_SKIP() << "the permissions taken away do not stop this process's writes (root, root under Wine, or a "
                        "Windows folder's read-only attribute), so these cases cannot be made; the lock held by "
                        "another viewer is tested instead: "
                     << notRefused.join(QStringLiteral(", ")).toStdString();
}

#ifndef _WIN32
// A report on a file system mounted read-only, whether prepared by an earlier
// opening or never: even root's writes are refused there.
TEST(ReadOnlyReport, AReportOnAReadOnlyMountOpensForReadingAndIsLeftAlone) {
    // Needs the right to mount file systems. Without it the test returns and checks nothing.
    if (!confined::RunsHere(confined::Kind::OwnMounts))
        return;
    for (const bool prepared : {true, false}) {
        SCOPED_TRACE(prepared ? "prepared" : "never prepared");
        ClearSettings();
        const QString report = FreshPath(QStringLiteral("r.veskrep"));
        const QString folder = QFileInfo(report).absolutePath();
        // The report's folder becomes a scratch mount of its own, so remounting it read-only
        // touches nothing else.
        ASSERT_TRUE(confined::MountScratch(folder)) << strerror(errno);
        WriteSqlReport(report, kRows);
        // The window lives only for this statement, so it prepares the report and closes before
        // the remount.
        if (prepared)
            auto w = OpenWindow(report);
        ASSERT_TRUE(confined::RemountReadOnly(folder, true)) << strerror(errno);
        const QByteArray bytes = Bytes(report);
        {
            MessageCapture messages;
            auto w = OpenWindow(report);
            ExpectReadOnly(*w, Lang::ReadOnlyMount);
            w->tb_SaveButtonClick();
            const QStringList told =
                prepared ? QStringList()
                         : QStringList{Lang::ReadOnlyMount + QStringLiteral("\rОтчет открыт только для чтения: "
                                                                           "отметки и комментарии не сохраняются.")};
            EXPECT_EQ(messages.Texts(), told) << messages.Texts().join(QLatin1Char('|')).toStdString();
        }
        EXPECT_EQ(Bytes(report), bytes);
        // Hidden files are listed too, so any journal, lock or other file the window left beside
        // the report makes the list longer than the report alone.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("r.veskrep")});
    }
}
#endif

// Another viewer, in another process, holds the report's lock until killed.
class OtherViewer {
public:
    // Holding becomes true only once the child's first line starts with "held". A child that fails
    // to start, exits, or stays silent for 30 s leaves it false.
    explicit OtherViewer(const QString &report) {
        // The child's stderr goes to the test's stderr, so stdout carries only the lines read
        // here.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(KILN_MARKING_CHILD), {QStringLiteral("--hold"), report});
        if (!m_process.waitForStarted(30000))
            return;
        // Waits until a whole line is buffered; the loop ends early when a 30 s wait yields
        // nothing.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
        }
        m_holding = m_process.readLine().startsWith("held");
    }
    ~OtherViewer() { Kill(); }
    bool Holding() const { return m_holding; }
    // Does nothing once the child has stopped, so an explicit Kill followed by the destructor
    // kills once.
    void Kill() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(30000);
    }

private:
    QProcess m_process;
    bool m_holding = false;
};

TEST(ReadOnlyReport, AReportAnotherViewerHoldsOpensForReadingUntilItIsGone) {
    ClearSettings();
    const QString report = FreshPath(QStringLiteral("r.veskrep"));
    WriteSqlReport(report, kRows);
    // The lock is taken by a separate process, so this process cannot see or release it except
    // through the file.
    OtherViewer other(report);
    ASSERT_TRUE(other.Holding());
    {
        auto w = OpenWindow(report);
        // Compared with contains, so whatever follows the final "с " is not checked. The user and
        // host are this process's own because the child runs on the same account and machine.
        ExpectReadOnly(*w, QStringLiteral("Отчет открыт для записи в Kiln Viewer: пользователь %1, компьютер %2, с ")
                               .arg(CurrentUserName(), CurrentHostName()));
    }
    // A viewer killed (SIGKILL, TerminateProcess) leaves its lock file, which
    // names a process that is gone: the next viewer takes it over.
    other.Kill();
    // With the holder killed, its lock names a dead process, and this window must take the lock
    // over and open writable.
    auto w = OpenWindow(report);
    EXPECT_FALSE(w->ReportReadOnly());
    QList<qint64> changed;
    EXPECT_TRUE(w->ApplyUserMark(CheckState::Ticked, 2, changed));
    // And a second window of this process is told too.
    auto second = OpenWindow(report);
    EXPECT_TRUE(second->ReportReadOnly());
}

// A window that only reads shows, when activated, the marks another window
// saved; not while a release pass holds its busy window, whose worker may
// take the trees at any moment.
TEST(ReadOnlyReport, ActivationShowsSavedMarksOnlyWhenNoJobRuns) {
    ClearSettings();
    const QString report = FreshPath(QStringLiteral("r.veskrep"));
    WriteSqlReport(report, kRows);
    auto writer = OpenWindow(report);
    // Opened while the writer holds the lock, so it only reads.
    auto reader = OpenWindow(report);
    ASSERT_TRUE(reader->ReportReadOnly());
    reader->show();
    reader->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return reader->isActiveWindow(); }));
    CheckTree &tree = reader->FolderTree();
    CheckNode *folder = nullptr;
    // Walks the children of the tree's top node to find the node whose record has id 1.
    for (CheckNode *n = tree.FirstChild(tree.FirstChild(nullptr)); n; n = tree.NextSibling(n))
        if (RecordOfNode(tree, n)->id == 1)
            folder = n;
    ASSERT_NE(folder, nullptr);
    QList<qint64> changed;
    // Ticking folder 1 and saving commits the mark to the file, which the reader can see only
    // after a refresh.
    ASSERT_TRUE(writer->ApplyUserMark(CheckState::Ticked, 1, changed));
    writer->tb_SaveButtonClick();
    // sendEvent delivers the activation at once, so the refresh, if any, has happened by the time
    // the lambda returns.
    const auto activate = [&] {
        QEvent activation(QEvent::ActivationChange);
        QCoreApplication::sendEvent(reader.get(), &activation);
    };

    // The release worker has been handed the busy window.
    BusyWindow *busy = nullptr;
    // The window's handler writes the busy window into the pointer whose address rides in the
    // message. From then on a job counts as running.
    KilnMessage give(Msg::GiveBusyWindow, reinterpret_cast<quintptr>(&busy));
    QCoreApplication::sendEvent(reader.get(), &give);
    ASSERT_NE(busy, nullptr);
    ASSERT_TRUE(reader->JobRunning());
    activate();
    // While the job runs, activation must leave the tree as it was, still unticked.
    EXPECT_EQ(tree.GetCheckState(folder), CheckState::Unticked) << "refreshed while a job runs";

    // The pass gave up: its close request ends the reservation.
    PostMessage(busy->Receiver(), Msg::CloseRequest);
    // PostMessage is queued, so the test waits for the event loop to end the reservation before
    // activating again.
    ASSERT_TRUE(WaitFor([&] { return !reader->JobRunning(); }));
    activate();
    EXPECT_EQ(tree.GetCheckState(folder), CheckState::Ticked);
}

TEST(FullDisk, SaveNeverClaimsSuccessAndTheNextSaveStoresWhatTheWindowShows) {
    // Installs the SQLite file layer whose faults the FullDisk scope below switches on and off.
    faulty::Install();
    ClearSettings();
    const QString report = FreshPath(QStringLiteral("r.veskrep"));
    WriteSqlReport(report, kRows);
    auto w = OpenWindow(report);
    ASSERT_TRUE(w->MarkingAllowed());
    QList<qint64> changed;
    ASSERT_TRUE(w->ApplyUserMark(CheckState::Ticked, 2, changed));
    ASSERT_TRUE(w->WriteUserComment(QStringLiteral("важно"), 3));
    {
        faulty::FullDisk full;
        MessageCapture messages;
        w->tb_SaveButtonClick();
        // Exactly one message; a second message or a success notice would fail here.
        ASSERT_EQ(messages.messages.size(), 1);
        const QString text = messages.messages[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Отметки и комментарии не сохранены в отчет."))) << text.toStdString();
        // Why in Russian, the engine's words below it.
        const QStringList lines = text.split(u'\r');
        ASSERT_GE(lines.size(), 3) << text.toStdString();
        EXPECT_EQ(lines[1], QStringLiteral("На диске нет свободного места.")) << text.toStdString();
        // 13 is SQLite's SQLITE_FULL result code.
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Подробности: SQLite3 Error 13"))) << text.toStdString();
        // A mark made while the disk is full is refused with its reason; the
        // earlier work stays kept for the next save.
        QList<qint64> more;
        messages.messages.clear();
        // The mark on item 4 is refused and must not join the unsaved work.
        EXPECT_FALSE(w->ApplyUserMark(CheckState::Ticked, 4, more));
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages[0].text.startsWith(
            QStringLiteral("Отметку не удалось записать в отчет.\rНа диске нет свободного места.")))
            << messages.messages[0].text.toStdString();
        // The two operations are the tick of item 2 and the comment on item 3, both kept after the
        // failed save.
        EXPECT_EQ(w->UnsavedOperations().size(), 2);
        // The folder tree shows the table, not a guess.
        CheckNode *folder = w->FolderTree().FirstChild(w->FolderTree().FirstChild(nullptr));
        ASSERT_NE(folder, nullptr);
        const CheckState shown = w->FolderTree().GetCheckState(folder);
        // Compares the ticked and partly flags rather than whole states, so the tree must agree
        // with the table on those two.
        const CheckState held = EffectiveMark(w->MainConnection(), 1);
        EXPECT_EQ(IsTicked(shown), IsTicked(held));
        EXPECT_EQ(IsPartly(shown), IsPartly(held));
    }
    // FullDisk has gone out of scope, so this save has room and must succeed without any message.
    MessageCapture messages;
    w->tb_SaveButtonClick();
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w->UnsavedOperations().isEmpty());
    EXPECT_TRUE(IsTicked(StoredIn(report, 2).mark));
    // Item 3 was only commented, so its mark stays unticked while its comment is stored.
    EXPECT_TRUE(IsUnticked(StoredIn(report, 3).mark));
    EXPECT_EQ(StoredIn(report, 3).comment, QStringLiteral("важно"));
    EXPECT_TRUE(IsUnticked(StoredIn(report, 4).mark)) << "the refused mark is not stored";
    CheckNode *folder = w->FolderTree().FirstChild(w->FolderTree().FirstChild(nullptr));
    // Item 2 is ticked and item 3 is not, so folder 1 shows a partial mark.
    EXPECT_TRUE(IsPartly(w->FolderTree().GetCheckState(folder))) << "the window shows the work again";
}

TEST(FullDisk, ACloseThatCannotCommitSaysSoAndKeepsTheWorkForTheNextOpening) {
    faulty::Install();
    ClearSettings();
    const QString report = FreshPath(QStringLiteral("r.veskrep"));
    WriteSqlReport(report, kRows);
    auto w = OpenWindow(report);
    QList<qint64> changed;
    ASSERT_TRUE(w->ApplyUserMark(CheckState::Ticked, 2, changed));
    {
        faulty::FullDisk full;
        MessageCapture messages;
        // Destroying the window while the disk is full makes its close try to commit, and that
        // attempt must report exactly one message.
        w.reset();
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.messages[0].text.startsWith(
            QStringLiteral("Отметки и комментарии, сделанные после последнего сохранения, не удалось сохранить")))
            << messages.messages[0].text.toStdString();
    }
    // Nothing reached the file; the mark survives only in the recovery log.
    EXPECT_TRUE(IsUnticked(StoredIn(report, 2).mark));

    QStringList asked;
    // Replaces the recovery question for the next opening, recording each text and answering yes.
    // The previous hook is restored once the window is open.
    const RecoveryQuestionHook previous = SetRecoveryQuestionHook([&](const QString &text) {
        asked << text;
        return mrYes;
    });
    w = OpenWindow(report);
    SetRecoveryQuestionHook(previous);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Восстановить несохраненные отметки?")});
    EXPECT_TRUE(IsTicked(EffectiveMark(w->MainConnection(), 2)));
    // Folder 1 may show either ticked or partly, so both are accepted.
    EXPECT_TRUE(IsTicked(w->FolderTree().GetCheckState(w->FolderTree().FirstChild(w->FolderTree().FirstChild(nullptr)))) ||
                IsPartly(w->FolderTree().GetCheckState(w->FolderTree().FirstChild(w->FolderTree().FirstChild(nullptr)))))
        << "the folder of the restored mark shows it";
    // Closing with room on the disk commits the restored mark to the file.
    w.reset();
    EXPECT_TRUE(IsTicked(StoredIn(report, 2).mark));
}

TEST(Recovery, TheLogOfAKilledSessionIsOfferedAndDroppedWhenSavedOrDeclined) {
    struct Case {
        int answer;
        bool restored;
    };
    for (const Case &c : {Case{mrYes, true}, Case{mrNo, false}}) {
        SCOPED_TRACE(c.answer == mrYes ? "yes" : "no");
        ClearSettings();
        const QString report = FreshPath(QStringLiteral("r.veskrep"));
        WriteSqlReport(report, kRows);
        // The log's path comes from the cache folder and the report, so the window looks for it in
        // the same place.
        const QString logPath =
            RecoveryLogPath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation), report);
        {
            // What a killed viewer left behind.
            RecoveryLog log(logPath, RecoveryKeyOf(report));
            // Ticking folder 1 ticks 1, 2 and 3; unticking 3 then leaves folder 1 partly ticked
            // with 2 ticked, the states checked below.
            log.Append(MarkOperation::Mark(1, CheckState::Ticked));
            log.Append(MarkOperation::Mark(3, CheckState::Unticked));
            log.Append(MarkOperation::Comment(4, QStringLiteral("см. ✓")));
            log.Append(MarkOperation::Comment(1, QStringLiteral("папка")));
            // The log must be on disk before the window opens and looks for it.
            ASSERT_TRUE(log.Flush(0));
        }
        QStringList asked;
        const RecoveryQuestionHook previous = SetRecoveryQuestionHook([&](const QString &text) {
            asked << text;
            return c.answer;
        });
        auto w = OpenWindow(report);
        SetRecoveryQuestionHook(previous);
        EXPECT_EQ(asked.size(), 1);
        // All four logged operations become unsaved work when restored; none do when declined.
        EXPECT_EQ(w->UnsavedOperations().size(), c.restored ? 4 : 0);
        EXPECT_EQ(QFile::exists(logPath), c.restored) << "declined: dropped; restored: kept until saved";
        // The folder tree was shown before the replay: its comment mark follows.
        CheckTree &tree = w->FolderTree();
        const TDirectoryList *folder = RecordOfNode(tree, tree.FirstChild(tree.FirstChild(nullptr)));
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->id, 1);
        // The comment on folder 1 comes from the replay, which runs after the tree was shown, so
        // the record must still pick it up.
        EXPECT_EQ(folder->HasComment(), c.restored);
        sqlite3 *db = w->MainConnection();
        EXPECT_EQ(IsTicked(EffectiveMark(db, 2)), c.restored);
        EXPECT_EQ(IsPartly(EffectiveMark(db, 1)), c.restored);
        // The save drops the log in both cases: after a yes it saves the restored work, after a no
        // the log is already gone.
        w->tb_SaveButtonClick();
        EXPECT_FALSE(QFile::exists(logPath));
        EXPECT_EQ(StoredIn(report, 4).comment, c.restored ? QStringLiteral("см. ✓") : QString());
    }
}

TEST(Preparation, AFailedStepIsToldAndTheReportRefusedOrOpenedForReading) {
    struct Case {
        const char *name;
        const char *damage; // SQL run on the report before it is opened
        bool refused;
        QString step;
        QString error;
        QString cause; // what is wrong with the file, in Russian, on the line under the heading
    };
    // Refused cases begin with a heading line, so their cause sits on the second line; cases
    // opened for reading start with the cause.
    const Case cases[] = {
        // A column the viewer only shows: the tree stays showable, read-only.
        {"no F_UPDATE", "ALTER TABLE struct_drive_table DROP COLUMN F_UPDATE;", false,
         QStringLiteral("создание индекса updateInd"), QStringLiteral("F_UPDATE"),
         QStringLiteral("В таблице отчета нет столбца «F_UPDATE»")},
        {"no tree table", "DROP TABLE struct_drive_table;", true, QStringLiteral("создание индекса idInd"),
         QStringLiteral("no such table: main.struct_drive_table"),
         QStringLiteral("В файле нет таблицы «struct_drive_table», которая есть в каждом отчете")},
        {"tree table a view",
         "ALTER TABLE struct_drive_table RENAME TO t; CREATE VIEW struct_drive_table AS SELECT * FROM t;", true,
         QStringLiteral("создание индекса idInd"), QStringLiteral("views may not be indexed"),
         QStringLiteral("«struct_drive_table» в файле — представление (view), а не таблица")},
        {"name taken", "CREATE TABLE sizeInd(x);", false, QStringLiteral("создание индекса sizeInd"),
         QStringLiteral("sizeInd"), QStringLiteral("В файле есть посторонний объект «sizeInd»")},
        {"marks table of another shape", "CREATE TABLE check_and_comment_map(id INTEGER PRIMARY KEY, checked, fileID, id_parent);",
         false, QStringLiteral("проверка таблицы отметок"), QStringLiteral("checkForFolder"),
         QStringLiteral("В таблице отчета нет столбца «check_and_comment_map.comment»")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        const QString report = FreshPath(QStringLiteral("r.veskrep"));
        WriteSqlReport(report, kRows);
        {
            SqliteConnection db = OpenExistingConnection(report);
            // The damage is applied through a separate connection, closed at the brace before the
            // window opens the file.
            ExecStatements(db.get(), c.damage);
        }
        const QByteArray bytes = Bytes(report);
        MessageCapture messages;
        // Built directly rather than through OpenWindow, since a refused report may never get a
        // root. The wait is for the message instead.
        auto w = std::make_unique<TMainForm>(report);
        WaitFor([&] { return !messages.messages.isEmpty(); }, 5000);
        ASSERT_EQ(messages.messages.size(), 1) << messages.Texts().join(QLatin1Char('|')).toStdString();
        const QString text = messages.messages[0].text;
        // The cause first; the step and the engine's words only in the detail below it.
        const QStringList lines = text.split(u'\r');
        const int causeLine = c.refused ? 1 : 0;
        ASSERT_GT(lines.size(), causeLine + 1) << text.toStdString();
        EXPECT_TRUE(lines[causeLine].startsWith(c.cause)) << text.toStdString();
        EXPECT_TRUE(lines[causeLine + 1].startsWith(QStringLiteral("Подробности: "))) << text.toStdString();
        EXPECT_TRUE(lines[causeLine + 1].contains(c.step)) << text.toStdString();
        EXPECT_TRUE(lines[causeLine + 1].contains(c.error)) << text.toStdString();
        // The "cannot open" heading must appear exactly in the refused cases.
        EXPECT_EQ(text.startsWith(QStringLiteral("Невозможно открыть файл с отчетом!")), c.refused) << text.toStdString();
        if (c.refused) {
            EXPECT_EQ(w->MainConnection(), nullptr);
        } else {
            EXPECT_TRUE(w->ReportReadOnly());
            // This case keeps a readable marks table, so the export checks below do not apply and
            // it ends here after its own byte check.
            if (QString(c.name) == QStringLiteral("no F_UPDATE")) {
                // The tree is shown with the column empty, and the note says so.
                EXPECT_NE(w->MainConnection(), nullptr);
                EXPECT_TRUE(w->WriteStatusLabel()->text().contains(
                    QStringLiteral("В таблице struct_drive_table нет столбцов F_UPDATE")))
                    << w->WriteStatusLabel()->text().toStdString();
                w.reset();
                EXPECT_EQ(Bytes(report), bytes);
                continue;
            }
            EXPECT_TRUE(w->WriteStatusLabel()->text().contains(QStringLiteral("Подготовка отчета не удалась."))) ;
            // No marks table it can read: nothing to export, and the button says so.
            EXPECT_FALSE(w->tb_ExportBase->isEnabled());
            EXPECT_EQ(w->tb_ExportBase->toolTip(),
                      QStringLiteral("В отчете нет таблицы отметок: экспортировать нечего."));
        }
        // Closing first means anything written on close would also show in the byte comparison.
        w.reset();
        EXPECT_EQ(Bytes(report), bytes) << "a failed preparation leaves the file as it was";
    }
}

TEST(Preparation, DamagedPagesOfAPreparedReportAreFound) {
    ClearSettings();
    const QString report = FreshPath(QStringLiteral("r.veskrep"));
    // Builds 3000 rows from seed 1, enough for the file to span more than eight 4096-byte pages.
    ASSERT_TRUE(MakeReport(report, {QStringLiteral("--rows"), QStringLiteral("3000"), QStringLiteral("--seed"),
                                    QStringLiteral("1")}));
    {
        // Prepared while healthy, so the damage below is found in a report that has already been
        // prepared.
        auto w = OpenWindow(report); // prepared once, in good health
    }
    // Scribble over a page in the middle of the file.
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 page = 4096;
    ASSERT_GT(f.size(), 8 * page);
    // For a 40960-byte file: 40960/4096/2 = 5 pages, times 4096 is 20480, plus 8 is 20488. The
    // 2000 bytes written then end at 22488, inside page 5.
    f.seek((f.size() / page / 2) * page + 8);
    f.write(QByteArray(2000, '\x7f'));
    f.close();
    MessageCapture messages;
    // Built directly, because a damaged report may never show a root; the first message is what is
    // checked.
    auto w = std::make_unique<TMainForm>(report);
    WaitFor([&] { return !messages.messages.isEmpty(); }, 5000);
    ASSERT_FALSE(messages.messages.isEmpty());
    // The message must name the page-check step, so the damage is found at opening rather than
    // left for a later read.
    EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("проверка страниц отчета")))
        << messages.messages[0].text.toStdString();
}

} // namespace
