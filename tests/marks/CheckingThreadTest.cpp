// The select-all worker: every result is stored in list order on the worker,
// a failure ends the job there and is handed back, and the busy window
// always hears the end.
#include "support/CoreApp.h"
#include "MarksFixture.h"

#include "marks/uMarkPropagation.h"
#include "marks/utCheckingThread.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>

namespace {

// Stands in for the busy window: it counts each posted CloseRequest event and accepts it, and
// hands every other event to QObject.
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
        CoreApp();
        AddFolder(1, -1);
        for (qint64 id : {11, 12, 13})
            AddFile(id, 1);
    }

    // Runs a job to its end on the calling side. wait blocks until the thread finishes, then
    // sendPostedEvents delivers the close request queued for busy, so closes already includes it
    // when the outcome is returned.
    std::shared_ptr<SelectAllOutcome> Run(QList<qint64> ids, CheckState state) {
        auto outcome = std::make_shared<SelectAllOutcome>();
        auto *worker = new CheckingThread(&busy, db, std::move(ids), state, outcome);
        worker->start();
        worker->wait();
        QCoreApplication::sendPostedEvents(&busy);
        QCoreApplication::processEvents();
        return outcome;
    }

    // The stored checked value for id, or -1 when the item has no row.
    int Checked(qint64 id) const {
        for (const MarkRow &r : Rows())
            if (r.fileID == id)
                return r.checked;
        return -1;
    }

    CloseCounter busy;
};

} // namespace

TEST_F(CheckingThreadTest, MarksEveryResultInListOrder) {
    auto outcome = Run({12, 11, 13}, CheckState::Ticked);
    EXPECT_EQ(outcome->applied, (QList<qint64>{12, 11, 13}));
    EXPECT_TRUE(outcome->error.isEmpty());
    EXPECT_EQ(Checked(12), 1);
    EXPECT_EQ(Checked(13), 1);
    EXPECT_EQ(Checked(1), 1) << "all three children ticked";
    EXPECT_EQ(busy.closes, 1);
}

TEST_F(CheckingThreadTest, AFailingResultEndsTheJobThereWithItsReason) {
    Run({12}, CheckState::Ticked);
    // query_only makes every write fail, so the second job fails on its first result, 13.
    ExecStatements(db, "PRAGMA query_only = ON;");
    auto outcome = Run({13, 11}, CheckState::Ticked);
    EXPECT_TRUE(outcome->applied.isEmpty());
    EXPECT_NE(outcome->error.indexOf(QStringLiteral("readonly")), -1) << outcome->error.toStdString();
    // One close for each run, the failed one included.
    EXPECT_EQ(busy.closes, 2);
    ExecStatements(db, "PRAGMA query_only = OFF;");
    // 13 got no row from the failed job, and 12 keeps the row from the first run.
    EXPECT_EQ(Checked(13), -1);
    EXPECT_EQ(Checked(12), 1);
}
