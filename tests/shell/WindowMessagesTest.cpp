/*
 * Checks the cross-thread message calls against a receiver that lives on the main thread. A worker
 * thread posts and sends messages, and the receiver records each message number and its WParam in
 * the order they arrive. A send from another thread returns only after the receiver's handler has
 * run. A sender that is interrupted while the main thread is not serving its queue gives up with
 * false, and its message is never handled.
 */
#include "ShellTestApp.h"

#include "platform/WindowMessages.h"
#include "support/SenderWatch.h"

#include <QList>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

class Recorder : public QObject {
public:
    QList<int> seen;
    QList<quintptr> params;
    SenderWatch senders;

protected:
    void connectNotify(const QMetaMethod &signal) override { senders.Notice(signal); }
    // Every event at or above QEvent::User is taken as a KilnMessage and consumed; anything lower
    // goes on to QObject so that Qt's own events keep working.
    bool event(QEvent *e) override
    {
        if (e->type() >= QEvent::User) {
            auto *m = static_cast<KilnMessage *>(e);
            seen << m->Message();
            params << m->WParam;
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

TEST(WindowMessages, WorkerMessagesArriveInOrderAndSendWaitsForTheHandler)
{
    Recorder main;
    QList<int> seenWhenSendReturned;
    bool handled = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        PostMessage(&main, Msg::TickedResult);
        PostMessage(&main, Msg::UntickedResult, 7);
        handled = SendMessage(&main, Msg::GiveBusyWindow, 42);
        seenWhenSendReturned = main.seen; // what the receiver had handled when the send returned
        PostMessage(&main, Msg::NoMoreResults);
    }));
    worker->start();
    EXPECT_TRUE(SpinUntil([&] { return worker->isFinished() && main.seen.size() == 4; }));
    EXPECT_TRUE(handled);
    EXPECT_EQ(main.seen, (QList<int>{1028, 1029, 1033, 1030}));
    EXPECT_EQ(main.params, (QList<quintptr>{0, 7, 42, 0}));
    // Only three entries: the send returned after its own handler ran, and before the last post
    // was made.
    EXPECT_EQ(seenWhenSendReturned, (QList<int>{1028, 1029, 1033}));

    // On the receiver's own thread a sent message is handled at once.
    EXPECT_TRUE(SendMessage(&main, Msg::ShowBusyWindow));
    EXPECT_EQ(main.seen.last(), Msg::ShowBusyWindow);
}

TEST(WindowMessages, InterruptedSenderGivesUpAndItsMessageIsNeverDelivered)
{
    Recorder main;
    // Starts as true, so a false afterwards can only have come from SendMessage itself.
    std::atomic<bool> handled{true};
    std::unique_ptr<QThread> worker(QThread::create([&] { handled = SendMessage(&main, Msg::GiveBusyWindow); }));
    worker->start();
    // The main thread does not serve its queue, as when it waits for the worker at shutdown.
    ASSERT_TRUE(main.senders.WaitForSender());
    worker->requestInterruption();
    EXPECT_TRUE(worker->wait(3000));
    EXPECT_FALSE(handled);
    QCoreApplication::processEvents();
    EXPECT_TRUE(main.seen.isEmpty());
}
