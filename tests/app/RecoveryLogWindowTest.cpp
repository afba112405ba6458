// The recovery log seen from the window. A viewer killed right after quick
// ticks: every tick its window showed comes back at the next opening (the
// viewer runs in a child process, this suite's program again, which the test
// kills outright). A log that cannot be written is told, with what a crash
// would then cost.
#include "AppTestSupport.h"

#include "app/KilnApplication.h"
#include "app/Main.h"
#include "app/RecoveryPrompt.h"
#include "marks/uPendingOperations.h"
#include "platform/CheckTreeView.h"
#include "platform/MessageDialog.h"
#include "support/TestChild.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

const QList<FixtureRow> kRows = {{1, -1, true, QStringLiteral("A"), 0, false, 5},
                                 {2, -1, true, QStringLiteral("B"), 0, false, 5},
                                 {3, -1, true, QStringLiteral("C"), 0, false, 5},
                                 {11, 1, false, QStringLiteral("a.txt"), 5},
                                 {21, 2, false, QStringLiteral("b.txt"), 5},
                                 {31, 3, false, QStringLiteral("c.txt"), 5}};

// The folders under the report root, in the tree's order.
QList<CheckNode *> TopFolders(TMainForm &w) {
    QList<CheckNode *> folders;
    CheckTree &tree = w.FolderTree();
    for (CheckNode *n = tree.FirstChild(tree.FirstChild(nullptr)); n; n = tree.NextSibling(n))
        folders << n;
    return folders;
}

void Pause(int ms) {
    const QDeadlineTimer until(ms);
    while (!until.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

// The child: opens REPORT in a shown window, ticks each top folder 0.1 s
// apart, says "shown N" once tick N is painted, then waits to be killed.
int TickFoldersUntilKilled(const QStringList &args) {
    if (args.size() != 1)
        return 2;
    static int argc = 1;
    static char name[] = "kiln_app_tests";
    static char *argv[] = {name, nullptr};
    KilnApplication app(argc, argv);
    TMainForm w(args[0]);
    if (!WaitFor([&] { return w.ReportRoot() != nullptr; }))
        return 3;
    w.show();
    const QList<CheckNode *> folders = TopFolders(w);
    if (folders.size() != 3)
        return 4;
    for (int i = 0; i < folders.size(); ++i) {
        ClickCheckBox(w.tv_FolderTree, folders[i]);
        if (w.FolderTree().GetCheckState(folders[i]) != CheckState::Ticked)
            return 5;
        w.tv_FolderTree->viewport()->repaint();
        std::printf("shown %d\n", i + 1);
        std::fflush(stdout);
        Pause(100);
    }
    for (;;)
        Pause(1000);
}
const bool kChild = testchild::Register("tick-folders-until-killed", &TickFoldersUntilKilled);

TEST(KilledWindow, EveryTickTheWindowShowedComesBack) {
    ClearSettings();
    const QString report = FreshPath(QStringLiteral("killed.veskrep"));
    WriteSqlReport(report, kRows);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(testchild::Program(), testchild::Arguments(QStringLiteral("tick-folders-until-killed"), {report}));
    ASSERT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
    QByteArray said;
    while (!said.contains("shown 3") && child.waitForReadyRead(30000))
        said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("shown 3")) << "the child ended: " << child.exitCode() << " " << said.constData();
    // Killed at once: well inside the second a batched log would wait.
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));

    QStringList asked;
    const RecoveryQuestionHook previous = SetRecoveryQuestionHook([&](const QString &text) {
        asked << text;
        return int(mrYes);
    });
    TMainForm w(report);
    const bool opened = WaitFor([&] { return w.ReportRoot() != nullptr; });
    SetRecoveryQuestionHook(previous);
    ASSERT_TRUE(opened);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Восстановить несохраненные отметки?")});
    EXPECT_EQ(w.UnsavedOperations().size(), 3);
    for (CheckNode *folder : TopFolders(w))
        EXPECT_EQ(w.FolderTree().GetCheckState(folder), CheckState::Ticked);
    EXPECT_FALSE(w.ReportReadOnly()) << "the killed viewer's lock was taken over: " << w.ReadOnlyText().toStdString();
}

TEST(RecoveryLogWindow, ALogThatCannotBeWrittenSaysACrashWouldLoseTheMarks) {
    ClearSettings();
    const QString report = FreshPath(QStringLiteral("nolog.veskrep"));
    WriteSqlReport(report, kRows);
    // A file where the log's folder belongs: the folder cannot be made.
    const QString logFolder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/recovery");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(logFolder).absolutePath()));
    // Logs already there (other tests', or a user's where the cache folder
    // is the real one) are set aside and put back.
    const QString aside = logFolder + QStringLiteral(".aside");
    const bool hadFolder = QFileInfo::exists(logFolder);
    ASSERT_TRUE(!hadFolder || QDir().rename(logFolder, aside));
    const auto unblock = qScopeGuard([&] {
        // The blocker, or the folder this test's own log made at the end.
        if (!QFile::remove(logFolder))
            QDir(logFolder).removeRecursively();
        if (hadFolder)
            QDir().rename(aside, logFolder);
    });
    ASSERT_TRUE(QFile(logFolder).open(QIODevice::WriteOnly));

    TMainForm w(report);
    ASSERT_TRUE(WaitFor([&] { return w.ReportRoot() != nullptr; }));
    QList<qint64> changed;
    ASSERT_TRUE(w.ApplyUserMark(CheckState::Ticked, 1, changed)) << "the mark itself is stored";
    const QString note = w.WriteStatusLabel()->text();
    EXPECT_TRUE(note.startsWith(QStringLiteral("Журнал восстановления не записан: если программа завершится сбоем, "
                                               "отметки и комментарии, сделанные после последнего сохранения, будут "
                                               "потеряны.")))
        << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("Не удалось создать папку %1. Подробности: Cannot create folder")
                                  .arg(QDir::toNativeSeparators(logFolder))))
        << note.toStdString();
    EXPECT_FALSE(note.contains(u'\r'));

    // Once the folder can be made, the next operation is logged and the note goes.
    ASSERT_TRUE(QFile::remove(logFolder));
    ASSERT_TRUE(w.ApplyUserMark(CheckState::Ticked, 2, changed));
    EXPECT_EQ(w.WriteStatusLabel()->text(), QString());
}

} // namespace
