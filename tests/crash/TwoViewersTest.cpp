// Two viewers on one report, each in a process of its own with its own home
// folder, as two people on a share or one person in two sessions: the first
// writes, the second reads and is told who writes, and neither keeps the
// other from its work. Another program holding the file makes a save fail
// plainly, and the failure leaves nothing held.
#include "AppTestSupport.h"

#include "app/KilnApplication.h"
#include "app/Main.h"
#include "app/MainFormUi.h"
#include "app/uLang_Constants.h"
#include "browse/uDirectoryList.h"
#include "marks/uMarkPropagation.h"
#include "marks/uPendingOperations.h"
#include "platform/LocalProcess.h"
#include "platform/MessageDialog.h"
#include "platform/ReportLockFile.h"
#include "report/SqliteHandles.h"
#include "report/utLoadThread.h"
#include "support/TestChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

void Say(const QString &line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// A viewer with a home of its own: says "writable" or "read-only STATUS",
// then follows one command a line until its input closes: "tick ID"
// ("ticked 1" or 0), "save" ("saved", or "failed" and the message),
// "close" ("closed" once its window is gone).
//
//   --kiln-child viewer HOME REPORT
int ViewerChild(const QStringList &args) {
    const QString home = args.value(0);
    for (const char *sub : {"config", "data", "cache", "runtime"})
        QDir(home).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + QStringLiteral("/runtime")));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("APPDATA", QFile::encodeName(home + QStringLiteral("/data")));
    qputenv("LOCALAPPDATA", QFile::encodeName(home + QStringLiteral("/data")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "kiln-viewer-child";
    char *argv[] = {name, nullptr};
    KilnApplication app(argc, argv);
    SetMessageDialogHook([](const QString &, const QString &, MsgDlgKind, MsgDlgButtons buttons) {
        return int(buttons == mbOK ? mrOk : mrNo);
    });
    auto w = std::make_unique<TMainForm>(args.value(1));
    if (!WaitFor([&] { return w->ReportRoot() != nullptr; }, 30000))
        return 4;
    Say(w->ReportReadOnly() ? QStringLiteral("read-only ") + w->ReadOnlyText() : QStringLiteral("writable"));
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 5;
    for (QByteArray line; !(line = in.readLine().trimmed()).isEmpty();) {
        if (line.startsWith("tick ")) {
            QList<qint64> changed;
            Say(QStringLiteral("ticked %1").arg(w->ApplyUserMark(CheckState::Ticked, line.mid(5).toLongLong(), changed)));
        } else if (line == "save") {
            QString message;
            Say(w->SaveUserWork(&message) ? QStringLiteral("saved")
                                         : QStringLiteral("failed ") + message.replace(QLatin1Char('\r'), QLatin1Char(' ')));
        } else if (line == "close") {
            break;
        }
    }
    w.reset();
    Say(QStringLiteral("closed"));
    return 0;
}
const bool kViewerChild = testchild::Register("viewer", &ViewerChild);

class OtherViewer {
public:
    OtherViewer(const QString &home, const QString &report) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(testchild::Program(), testchild::Arguments(QStringLiteral("viewer"), {home, report}));
        m_process.waitForStarted(30000);
        opened = Answer();
    }
    ~OtherViewer() { End(); }
    // The window closed (its lock let go) and the process ended by itself.
    // Under Wine a process that had a window sometimes stays for minutes past
    // its return from main (docs/windows.md): there the window's close is
    // what is checked.
    bool End() {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        if (Ask("close") != QStringLiteral("closed"))
            return false;
        m_process.closeWriteChannel();
#ifdef Q_OS_WIN
        if (!m_process.waitForFinished(30000)) {
            m_process.kill();
            m_process.waitForFinished(30000);
            return true;
        }
#endif
        if (!m_process.waitForFinished(30000))
            m_process.kill();
        m_process.waitForFinished(30000);
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    QString Ask(const QByteArray &command) {
        m_process.write(command + '\n');
        return Answer();
    }
    QString opened;

private:
    QString Answer() {
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(1000);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QProcess m_process;
};

std::unique_ptr<TMainForm> OpenWindow(const QString &report) {
    auto w = std::make_unique<TMainForm>(report);
    WaitFor([&] { return w->ReportRoot() != nullptr; }, 10000);
    return w;
}

CheckState StoredMark(const QString &report, qint64 id) {
    SqliteConnection db = OpenReadOnlyConnection(report);
    sqlite3_busy_timeout(db.get(), 5000);
    return EffectiveMark(db.get(), id);
}

// Between pages a reader keeps no statement on a row and no transaction:
// either would hold a read lock that keeps the writer from saving.
QString HeldReads(sqlite3 *db) {
    QStringList held;
    if (!sqlite3_get_autocommit(db))
        held << QStringLiteral("a transaction");
    for (sqlite3_stmt *st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        if (sqlite3_stmt_busy(st))
            held << QString::fromUtf8(sqlite3_sql(st));
    return held.join(QLatin1Char('|'));
}

QString FirstResultName(TMainForm &w) {
    CheckTree &files = w.FilesTree();
    CheckNode *first = files.FirstChild(files.FirstChild(nullptr));
    return first ? RecordOfNode(files, first)->Name().toString() : QString();
}

// A folder of files for three pages of results.
QString SharedReport() {
    const QString report = FreshPath(QStringLiteral("shared.veskrep"));
    QList<FixtureRow> rows = {{1, -1, true, QStringLiteral("Папка"), 0}};
    for (qint64 id = 2; id <= 2101; ++id)
        rows.append({id, 1, false, QStringLiteral("f%1.txt").arg(id, 4, 10, QLatin1Char('0')), 1});
    WriteSqlReport(report, rows);
    return report;
}

TEST(TwoViewers, TheLaterReadsSaysWhoWritesAndNeverKeepsTheFirstFromSaving) {
    ClearSettings();
    const QString report = SharedReport();
    OtherViewer first(FreshPath(QStringLiteral("home-first")), report);
    ASSERT_EQ(first.opened.toStdString(), "writable");
    // Its transaction holds work while the later one opens.
    EXPECT_EQ(first.Ask("tick 2").toStdString(), "ticked 1");

    MessageCapture messages;
    auto w = OpenWindow(report);
    ASSERT_TRUE(w->ReportReadOnly());
    const QString status = w->WriteStatusLabel()->text();
    EXPECT_TRUE(status.contains(QStringLiteral("пользователь %1, компьютер %2, с ")
                                    .arg(CurrentUserName(), CurrentHostName())))
        << status.toStdString();
    EXPECT_FALSE(w->tb_SaveButton->isEnabled());

    // Reads of every kind, a page of results with more to come among them.
    w->edit_Search->setText(QStringLiteral("*.txt"));
    w->tb_FastSearchClick();
    ASSERT_EQ(w->lbl_ShownCount->text().toStdString(), "1 - 1000");
    ASSERT_NE(w->PendingSearchStatement(), nullptr);
    EXPECT_EQ(HeldReads(w->MainConnection()).toStdString(), "");

    EXPECT_EQ(first.Ask("save").toStdString(), "saved");
    EXPECT_EQ(StoredMark(report, 2), CheckState::Ticked);

    // The next page goes on where the first stopped.
    w->mi_MoreResultsClick();
    EXPECT_EQ(w->lbl_ShownCount->text().toStdString(), "1001 - 2000");
    EXPECT_EQ(FirstResultName(*w), QStringLiteral("f1002.txt"));
    // Back to a page kept in the history, and forward through it to a page
    // read anew: the saves between them go through.
    w->tb_PrevClick();
    EXPECT_EQ(w->lbl_ShownCount->text().toStdString(), "1 - 1000");
    EXPECT_EQ(HeldReads(w->MainConnection()).toStdString(), "");
    EXPECT_EQ(first.Ask("tick 3").toStdString(), "ticked 1");
    EXPECT_EQ(first.Ask("save").toStdString(), "saved");
    w->mi_MoreResultsClick();
    EXPECT_EQ(w->lbl_ShownCount->text().toStdString(), "1001 - 2000");
    EXPECT_EQ(first.Ask("tick 4").toStdString(), "ticked 1");
    EXPECT_EQ(first.Ask("save").toStdString(), "saved");
    w->mi_MoreResultsClick();
    EXPECT_EQ(w->lbl_ShownCount->text().toStdString(), "2001 - 2100");
    EXPECT_EQ(FirstResultName(*w), QStringLiteral("f2002.txt"));
    EXPECT_EQ(HeldReads(w->MainConnection()).toStdString(), "");
    EXPECT_EQ(first.Ask("tick 5").toStdString(), "ticked 1");
    EXPECT_EQ(first.Ask("save").toStdString(), "saved");
    EXPECT_EQ(StoredMark(report, 5), CheckState::Ticked);
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();

    // The writer's lock goes with it; the one that reads does not own it.
    ASSERT_TRUE(first.End());
    EXPECT_FALSE(QFileInfo::exists(ReportLockFile::PathFor(report)));
}

TEST(TwoViewers, ASaveAnotherProgramBlocksIsToldAsSuchAndLeavesNothingHeld) {
    ClearSettings();
    const QString report = SharedReport();
    auto w = OpenWindow(report);
    ASSERT_TRUE(w->MarkingAllowed());
    QList<qint64> changed;
    ASSERT_TRUE(w->ApplyUserMark(CheckState::Ticked, 2, changed));
    ASSERT_TRUE(w->ApplyUserMark(CheckState::Ticked, 3, changed));

    // Another program reads the report and keeps reading.
    SqliteConnection other = OpenReadOnlyConnection(report);
    SqliteStatement reading = Prepare(other.get(), "SELECT ID_FILE FROM struct_drive_table;");
    ASSERT_EQ(sqlite3_step(reading.get()), SQLITE_ROW);
    {
        MessageCapture messages;
        w->tb_SaveButtonClick();
        ASSERT_EQ(messages.messages.size(), 1);
        const QString text = messages.messages[0].text;
        EXPECT_TRUE(text.startsWith(Lang::MsgSaveFailed + QLatin1Char('\r') + QStringLiteral("Файл занят")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("database is locked"))) << "SQLite's words stay as the detail";
        EXPECT_TRUE(text.endsWith(Lang::MsgSaveAgainBusy.arg(kReportBusyTimeoutMs / 1000))) << text.toStdString();
    }
    reading.reset();
    other.reset();

    // Nothing of the failed save keeps a new reader out, not even for a moment.
    SqliteConnection reader = OpenReadOnlyConnection(report);
    int rc = SQLITE_OK;
    SqliteStatement count = Prepare(reader.get(), "SELECT count(*) FROM check_and_comment_map;", &rc);
    ASSERT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(reader.get());
    EXPECT_EQ(sqlite3_step(count.get()), SQLITE_ROW) << sqlite3_errmsg(reader.get());
    count.reset();
    reader.reset();
    EXPECT_EQ(StoredMark(report, 2), CheckState::Unticked);

    // The work is still there with its undo history, and the next save stores it.
    EXPECT_EQ(w->UnsavedOperations().size(), 2);
    ASSERT_TRUE(w->mi_Undo->isEnabled());
    w->UndoClick();
    EXPECT_EQ(EffectiveMark(w->MainConnection(), 3), CheckState::Unticked);
    EXPECT_EQ(EffectiveMark(w->MainConnection(), 2), CheckState::Ticked);
    MessageCapture messages;
    w->tb_SaveButtonClick();
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(StoredMark(report, 2), CheckState::Ticked);
    EXPECT_EQ(StoredMark(report, 3), CheckState::Unticked);
}

} // namespace
