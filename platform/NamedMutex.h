#pragma once
// A mutex object with the semantics of a Windows mutex: it has an owner
// thread and a recursion count, a wait has a time-out, and a release by a
// thread that does not own it has no effect. Objects opened under the same
// name share one mutex. Names are per process, so a second running viewer
// never waits on the locks of the first.
#include <QString>
#include <memory>

class NamedMutex {
public:
    // An unnamed mutex of its own.
    NamedMutex();
    // Opens the process's mutex of that name, creating it without owner.
    explicit NamedMutex(const QString &name);
    ~NamedMutex();
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    // Takes the mutex, waiting at most timeoutMs (negative: for ever).
    // The owner takes it again at once and counts the recursion.
    bool Wait(int timeoutMs);
    // Gives back one hold; false (and no effect) for a thread that does not own it.
    bool Release();

    bool IsHeldByCurrentThread() const;
    int RecursionCount() const; // holds of the current owner, 0 when free
    QString Name() const;
    // True when both handles refer to the same mutex object.
    bool SharesObjectWith(const NamedMutex &other) const;

    struct Object;

private:
    QString m_name;
    std::shared_ptr<Object> m_object;
};
