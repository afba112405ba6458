/*
 * Keeps named mutexes per process: a static table maps each name to a weak pointer, so handles
 * opened under one name share one Object, and it dies with the last handle. Each Object holds an
 * owner thread and a recursion count under its own std::mutex, with a condition variable that
 * Release signals for waiters in Wait.
 */
#include "platform/NamedMutex.h"

#include <QHash>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct NamedMutex::Object {
    // Guards owner and count; count 0 means free, with owner reset to the empty thread id.
    mutable std::mutex guard;
    std::condition_variable freed;
    std::thread::id owner;
    int count = 0;
};

namespace {

// The process's named objects; an object lives while a handle refers to it.
std::shared_ptr<NamedMutex::Object> OpenNamed(const QString &name)
{
    static std::mutex tableGuard;
    static QHash<QString, std::weak_ptr<NamedMutex::Object>> table;
    std::lock_guard lock(tableGuard);
    // An expired entry locks to null and is replaced by a new object under the same name.
    std::shared_ptr<NamedMutex::Object> object = table.value(name).lock();
    if (!object) {
        object = std::make_shared<NamedMutex::Object>();
        table.insert(name, object);
    }
    return object;
}

} // namespace

NamedMutex::NamedMutex() : m_object(std::make_shared<Object>()) {}

NamedMutex::NamedMutex(const QString &name)
    : m_name(name), m_object(name.isEmpty() ? std::make_shared<Object>() : OpenNamed(name))
{
}

NamedMutex::~NamedMutex() = default;

bool NamedMutex::Wait(int timeoutMs)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(m_object->guard);
    if (m_object->count > 0 && m_object->owner == self) {
        ++m_object->count;
        return true;
    }
    // The predicate makes the wait survive spurious wake-ups; wait_for returns false on time-out.
    auto isFree = [this] { return m_object->count == 0; };
    if (timeoutMs < 0)
        m_object->freed.wait(lock, isFree);
    else if (!m_object->freed.wait_for(lock, std::chrono::milliseconds(timeoutMs), isFree))
        return false;
    m_object->owner = self;
    m_object->count = 1;
    return true;
}

bool NamedMutex::Release()
{
    std::unique_lock lock(m_object->guard);
    if (m_object->count == 0 || m_object->owner != std::this_thread::get_id())
        return false;
    if (--m_object->count == 0) {
        m_object->owner = std::thread::id();
        // Unlocked before notifying so the woken waiter need not block on guard; one waiter is
        // enough, since only one can take it.
        lock.unlock();
        m_object->freed.notify_one();
    }
    return true;
}

bool NamedMutex::IsHeldByCurrentThread() const
{
    std::lock_guard lock(m_object->guard);
    return m_object->count > 0 && m_object->owner == std::this_thread::get_id();
}

int NamedMutex::RecursionCount() const
{
    std::lock_guard lock(m_object->guard);
    return m_object->count;
}

QString NamedMutex::Name() const { return m_name; }

bool NamedMutex::SharesObjectWith(const NamedMutex &other) const { return m_object == other.m_object; }
