#pragma once
// Hand-overs between threads that ThreadSanitizer can see.
//
// Qt carries posted events, queued calls and the end of a thread through its
// own locks. A Qt that is not built with the sanitizer hides those locks, so
// everything handed over through them would look like a race. Each hand-over
// here carries an atomic of its own: the sender stores it with release once
// everything it hands over is written, the receiver loads it with acquire
// before it reads any of it. Plain C++: elsewhere it costs one atomic store
// and one load, and the order it states is the one Qt gives anyway.
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <type_traits>
#include <utility>

class HandoverPoint {
public:
    // Sender: everything written before this is handed over.
    void Release() { m_sequence.fetch_add(1, std::memory_order_release); }
    // Receiver: before reading what was handed over.
    void Acquire() const { (void)m_sequence.load(std::memory_order_acquire); }

private:
    std::atomic<unsigned> m_sequence{0};
};

// The start and the end of a thread whose owner waits for it. The owner
// calls Start(thread) and Join(thread) instead of start() and wait(); the
// thread calls Begin() as its first step and End() as its last.
class ThreadLifetime {
public:
    void Start(QThread &thread)
    {
        m_started.Release();
        thread.start();
    }
    void Begin() const { m_started.Acquire(); }
    void End() { m_ended.Release(); }
    // Also for an owner that learnt of the end otherwise (the finished signal).
    void Ended() const { m_ended.Acquire(); }
    void Join(QThread &thread)
    {
        thread.wait();
        Ended();
    }

private:
    HandoverPoint m_started;
    HandoverPoint m_ended;
};

// A callable that is built on one thread and run or destroyed on another. Qt
// moves it into its slot object; the last move releases, so the whole slot
// object is handed over, and the receiving side acquires before it calls it.
// Qt frees the slot object on whichever thread drops the last reference: the
// sender's (after the call already ran), or the receiver's (also when the
// receiver was destroyed and the call never ran). So the call releases what
// it touched once more, and the destructor acquires on either side.
template <class F>
class HandedOverCall {
public:
    explicit HandedOverCall(F f) : m_call(std::move(f)) { m_point.Release(); }
    HandedOverCall(HandedOverCall &&other) : m_call(std::move(other.m_call)) { m_point.Release(); }
    HandedOverCall(const HandedOverCall &) = delete;
    HandedOverCall &operator=(const HandedOverCall &) = delete;
    HandedOverCall &operator=(HandedOverCall &&) = delete;
    ~HandedOverCall() { m_point.Acquire(); }

    void operator()()
    {
        m_point.Acquire();
        m_call();
        m_point.Release();
    }

private:
    F m_call;
    HandoverPoint m_point;
};

template <class F>
HandedOverCall<std::decay_t<F>> HandedOver(F &&f)
{
    return HandedOverCall<std::decay_t<F>>(std::forward<F>(f));
}

namespace handover_detail {
// ThreadSanitizer shows an access made inside Qt (not instrumented) beneath
// the caller of the function that called into Qt, never that function
// itself. The call into Qt is made one step down, so that a report of the
// queue shows PostToOwner, the hand-over that tsan_races.py passes over.
template <class F>
[[gnu::noinline]] bool Queue(QObject *owner, HandedOverCall<F> call)
{
    return QMetaObject::invokeMethod(owner, std::move(call), Qt::QueuedConnection);
}
} // namespace handover_detail

// Runs f on the thread of owner, queued behind the events already posted to
// it; dropped when owner is destroyed first. Safe from any thread.
template <class F>
[[gnu::noinline]] bool PostToOwner(QObject *owner, F &&f)
{
    if (!owner)
        return false;
    return handover_detail::Queue(owner, HandedOver(std::forward<F>(f)));
}
