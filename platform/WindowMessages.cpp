#include "platform/WindowMessages.h"

#include "platform/ThreadHandover.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// What a sending worker and the receiver's thread share for one sent message.
struct SendState {
    enum Stage { Queued, Delivering, Done, Abandoned };
    std::mutex guard;
    std::condition_variable changed;
    Stage stage = Queued;
    bool handled = false;

    // Receiver side: claims the message unless the sender gave up.
    bool BeginDelivery()
    {
        std::lock_guard lock(guard);
        if (stage != Queued)
            return false;
        stage = Delivering;
        return true;
    }
    void Finish(Stage end, bool wasHandled)
    {
        {
            std::lock_guard lock(guard);
            if (stage == Done || stage == Abandoned)
                return;
            stage = end;
            handled = wasHandled;
        }
        changed.notify_all();
    }
};

} // namespace

void PostMessage(QObject *receiver, int message, quintptr wParam, qintptr lParam)
{
    if (!receiver)
        return;
    if (receiver->thread() == QThread::currentThread()) {
        QCoreApplication::postEvent(receiver, new KilnMessage(message, wParam, lParam));
        return;
    }
    // From another thread the message is built where it is handled: only the
    // handed-over call crosses, never an event the receiver reads and frees.
    // A queued call shares the receiver's event queue with posted events, so
    // posting order stays delivery order.
    PostToOwner(receiver, [receiver, message, wParam, lParam] {
        try {
            KilnMessage msg(message, wParam, lParam);
            QCoreApplication::sendEvent(receiver, &msg);
        } catch (...) {
            // Never let a handler's exception into the event loop.
        }
    });
}

bool SendMessage(QObject *receiver, int message, quintptr wParam, qintptr lParam)
{
    if (!receiver)
        return false;
    if (receiver->thread() == QThread::currentThread()) {
        KilnMessage msg(message, wParam, lParam);
        QCoreApplication::sendEvent(receiver, &msg);
        return true;
    }

    auto state = std::make_shared<SendState>();
    // The receiver may be destroyed before it gets to the message: then the
    // queued call is dropped and the sender must not wait for ever.
    // The connection may be freed on the receiver's thread: handed over too.
    QMetaObject::Connection gone = QObject::connect(receiver, &QObject::destroyed,
        HandedOver([state] { state->Finish(SendState::Abandoned, false); }));
    // A queued call shares the receiver's event queue with posted messages,
    // so it keeps its place among the messages this thread posted before it.
    PostToOwner(receiver, [state, receiver, message, wParam, lParam] {
        if (!state->BeginDelivery())
            return;
        bool handled = false;
        try {
            KilnMessage msg(message, wParam, lParam);
            QCoreApplication::sendEvent(receiver, &msg);
            handled = true;
        } catch (...) {
            // Never let a handler's exception into the event loop.
        }
        state->Finish(SendState::Done, handled);
    });

    QThread *self = QThread::currentThread();
    std::unique_lock lock(state->guard);
    for (;;) {
        if (state->changed.wait_for(lock, std::chrono::milliseconds(50),
                [&] { return state->stage == SendState::Done || state->stage == SendState::Abandoned; }))
            break;
        if (state->stage == SendState::Queued && self->isInterruptionRequested()) {
            state->stage = SendState::Abandoned;
            break;
        }
    }
    const bool handled = state->stage == SendState::Done && state->handled;
    lock.unlock();
    QObject::disconnect(gone);
    return handled;
}
