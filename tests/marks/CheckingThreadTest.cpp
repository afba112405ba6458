// The select-all worker on a page built by hand: every result is handled in
// list order on the worker, the row takes the state, the list's checking
// handler is back afterwards and the busy window always hears the end.
#include "MarksFixture.h"

#include "marks/uMarkPropagation.h"
#include "marks/utCheckingThread.h"
#include "platform/CheckTree.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QThread>
#include <stdexcept>

namespace {

QCoreApplication &App() {
    static int argc = 1;
    static char name[] = "kiln_marks_tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives as long as the test program
    return *QCoreApplication::instance();
}

class CloseCounter : public QObject {
public:
    int closes = 0;

protected:
    bool event(QEvent *e) override {
        if (e->type() == static_cast<QEvent::Type>(Msg::CloseRequest)) {
            ++closes;
            return true;
        }
        return QObject::event(e);
    }
};

class CheckingThreadTest : public MarksTest {
protected:
    void SetUp() override {
        MarksTest::SetUp();
        App();
        AddFolder(1, -1);
        for (qint64 id : {11, 12, 13})
            AddFile(id, 1);
        page = tree.AddChild(nullptr, &selectAllId);
        for (qint64 &id : ids)
            tree.AddChild(page, &id);
        tree.OnChecking = [this](CheckNode *, CheckState &, bool &) { ++viewEvents; };
    }

    // Runs the job to its end and delivers what it posted.
    void Run(CheckState state, CheckingThread::CheckingHandler handler) {
        auto *worker = new CheckingThread(&busy, &tree, page, state, nullptr, std::move(handler));
        worker->start();
        worker->wait();
        QCoreApplication::sendPostedEvents(&busy);
        QCoreApplication::processEvents();
    }

    int Checked(qint64 id) const {
        for (const MarkRow &r : Rows())
            if (r.fileID == id)
                return r.checked;
        return -1;
    }

    qint64 selectAllId = 4294963199LL;
    qint64 ids[3] = {12, 11, 13};
    CheckTree tree;
    CheckNode *page = nullptr;
    CloseCounter busy;
    int viewEvents = 0;
};

} // namespace

TEST_F(CheckingThreadTest, MarksEveryResultInListOrderAndTicksTheRow) {
    QList<qint64> seen;
    Qt::HANDLE mainThread = QThread::currentThreadId();
    bool onWorker = true;
    Run(CheckState::Ticked, [&](CheckNode *node, CheckState &state, bool &) {
        onWorker = onWorker && QThread::currentThreadId() != mainThread;
        const qint64 id = *static_cast<qint64 *>(tree.Record(node));
        seen.append(id);
        TInt64List changed;
        ApplyMark(db, state, changed, id);
        // The job's own writes raise no checking events.
        tree.SetCheckState(node, state);
    });
    EXPECT_TRUE(onWorker);
    EXPECT_EQ(seen, (QList<qint64>{12, 11, 13}));
    EXPECT_EQ(Checked(12), 1);
    EXPECT_EQ(Checked(13), 1);
    EXPECT_EQ(Checked(1), 1) << "all three children ticked";
    EXPECT_EQ(tree.GetCheckState(page), CheckState::Ticked);
    EXPECT_EQ(viewEvents, 0);
    EXPECT_EQ(busy.closes, 1);

    // The list's handler is attached again.
    tree.SetCheckState(tree.FirstChild(page), CheckState::Unticked);
    EXPECT_GT(viewEvents, 0);
}

TEST_F(CheckingThreadTest, AFailingResultEndsTheJobThere) {
    QList<qint64> seen;
    Run(CheckState::Ticked, [&](CheckNode *node, CheckState &, bool &) {
        const qint64 id = *static_cast<qint64 *>(tree.Record(node));
        seen.append(id);
        if (id == 11)
            throw std::runtime_error("disk I/O error");
    });
    EXPECT_EQ(seen, (QList<qint64>{12, 11}));
    EXPECT_EQ(tree.GetCheckState(page), CheckState::Unticked) << "the row is not written after a failure";
    EXPECT_EQ(busy.closes, 1);
    tree.SetCheckState(tree.FirstChild(page), CheckState::Ticked);
    EXPECT_GT(viewEvents, 0) << "handler re-attached";
}
