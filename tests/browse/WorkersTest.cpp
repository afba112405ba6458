// The three workers with the real busy window and worker messages.
#include "BrowseFixture.h"

#include "browse/utAddingFiles.h"
#include "browse/utExpand.h"
#include "browse/utFreeMemThread.h"
#include "platform/WindowMessages.h"
#include "platform/WorkerThread.h"
#include "platform/ufWaitForm.h"
#include "support/SenderWatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

namespace {

// Stands in for the main window: answers the release worker's messages.
class HostWindow : public QWidget {
public:
    HostWindow() : host(this) {}
    WaitFormHost host;
    SenderWatch senders;

protected:
    // Passes each connection made to the window's signals to senders, which the last test waits on
    // to learn that the worker has reached the window.
    void connectNotify(const QMetaMethod &signal) override { senders.Notice(signal); }
    bool event(QEvent *e) override {
        // Release messages are answered with the busy window showing this text; every other event
        // goes on to QWidget.
        if (host.HandleReleaseMessage(e, QStringLiteral("Высвобождение устаревших ресурсов. Пожалуйста подождите.")))
            return true;
        return QWidget::event(e);
    }
};

// Runs the event loop in 20 ms slices, with 5 ms sleeps between them, so that messages posted by
// worker threads reach the window; the final done() lets a success in the last slice still count.
template <typename Pred> bool WaitUntil(Pred done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

} // namespace

TEST_F(BrowseTest, LoaderAndFillerEndTheirModalPhaseWithTheLastRemainingCount) {
    // One transaction around the 1201 inserts keeps the setup from committing row by row.
    ExecStatements(db.get(), "BEGIN;");
    Row(1, -1, true, QStringLiteral("big"));
    for (int i = 0; i < 1200; ++i)
        Row(100 + i, 1, false, QStringLiteral("f%1").arg(i));
    ExecStatements(db.get(), "COMMIT;");
    CheckNode *rootNode = MakeRoot();
    HostWindow window;

    TWaitForm *busy = window.host.GetWaitForm(QStringLiteral("Загрузка"));
    RunJob(busy, new ThreadExpand(rootNode, root.get(), busy, db.get(), &folderTree));
    EXPECT_FALSE(busy->InModalPhase());
    CheckNode *big = ChildNamed(rootNode, "big");
    ASSERT_TRUE(big);

    // Loading big inside the filler's hand-out, as the focus-change handler does.
    CheckTree fileList;
    busy = window.host.GetWaitForm(AddingFilesText(0).chopped(1));
    auto *filler = new TAddingThread(db.get(), busy, big, &folderTree, &fileList, RecordOfNode(folderTree, big));
    // The expand job loads big's 1200 files before the filler moves them into fileList; the busy
    // text is then left at AddingFilesText(200).
    RunJob(busy, new ThreadExpand(big, RecordOfNode(folderTree, big), busy, db.get(), &folderTree));
    RunJob(busy, filler);
    EXPECT_EQ(fileList.ChildCount(nullptr), 1200);
    EXPECT_EQ(busy->Text(), AddingFilesText(200));
    // Delivers whatever the workers posted before the window is destroyed.
    QCoreApplication::processEvents();
}


namespace {
// 31 loaded folders below the root, each with one file, all recently used.
void LoadThirtyOneFolders(sqlite3 *db, CheckTree &tree, CheckNode *rootNode, TDirectoryList &root,
                          TFreeMemThread &worker) {
    ExecStatements(db, "BEGIN;");
    ReportBuilder report = ReportBuilder::Existing(db);
    for (int i = 0; i < 31; ++i)
        report.Add({.id = 100 + i, .folder = true, .name = QStringLiteral("d%1").arg(i, 2, 10, QChar('0'))})
            .Add({.id = 1000 + i, .parent = 100 + i, .name = QStringLiteral("file"), .size = 1});
    ExecStatements(db, "COMMIT;");
    LoadFolderChildren(db, tree, rootNode, root);
    for (CheckNode *n = tree.FirstChild(rootNode); n; n = tree.NextSibling(n)) {
        LoadFolderChildren(db, tree, n, *RecordOfNode(tree, n));
        worker.Touch(n);
    }
}
} // namespace

TEST_F(BrowseTest, ReleaseWorkerReleasesBehindTheBusyWindow) {
    CheckNode *rootNode = MakeRoot();
    HostWindow window;
    TFreeMemThread worker(&folderTree, &window, nullptr);
    LoadThirtyOneFolders(db.get(), folderTree, rootNode, *root, worker);
    // Taken after loading, so the later difference counts only records the worker released.
    const int live = TDirectoryList::LiveCount();
    // What went is handed to the main thread, never touched by the worker.
    TReleasedItems gone;
    int told = 0;
    bool onMainThread = true;
    // Counts the calls, notes whether each ran on the main thread and gathers what was released.
    worker.OnReleased = [&](const TReleasedItems &items) {
        ++told;
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        gone.nodes += items.nodes;
        gone.records += items.records;
    };

    worker.start();
    // The 31 touched folders shrink to 10 recent ones; 31 − 10 = 21 is the count of records and
    // nodes checked below.
    EXPECT_TRUE(WaitUntil([&] { return worker.Recent().Count() == 10; }, 10000));
    // Stopping only after the busy window has left its modal phase, so the pass has ended behind
    // it.
    EXPECT_TRUE(WaitUntil([&] { return window.host.Current() && !window.host.Current()->InModalPhase(); }, 5000));
    worker.Stop();
    // Lets the posted hand-out reach the main thread before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 1) << "one pass";
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(gone.records.size(), 21);
    EXPECT_EQ(gone.nodes.size(), 21);
    EXPECT_EQ(TDirectoryList::LiveCount(), live - 21);
    EXPECT_EQ(worker.Limit(), 30);
    EXPECT_FALSE(folderTree.IsUpdating());
}

TEST_F(BrowseTest, ReleaseWorkerStopsWhileTheMainWindowDoesNotAnswer) {
    CheckNode *rootNode = MakeRoot();
    HostWindow window;
    auto worker = std::make_unique<TFreeMemThread>(&folderTree, &window, nullptr);
    LoadThirtyOneFolders(db.get(), folderTree, rootNode, *root, *worker);
    const int live = TDirectoryList::LiveCount();
    worker->start();
    // The worker asks for the busy window, an answer that never comes.
    ASSERT_TRUE(window.senders.WaitForSender());
    worker.reset();       // stops and joins without the main thread's help
    // Nothing was released, since the worker stopped before its pass went through.
    EXPECT_EQ(TDirectoryList::LiveCount(), live);
    // Drains messages the worker posted before the window is destroyed.
    QCoreApplication::processEvents();
}
