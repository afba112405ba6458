#pragma once
// Base of the job workers: created not started, started by their owner, and
// deleted once they have ended. The work runs in Execute(); an exception
// thrown there is caught on the worker's thread, and the close request goes to
// the busy window on every path.
#include "platform/ThreadHandover.h"

#include <QPointer>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>

class TWaitForm;

class WorkerThread : public QThread {
    Q_OBJECT
public:
    // busy: the window that gets the close request when the work ends (may be null).
    explicit WorkerThread(QObject *busy = nullptr);
    ~WorkerThread() override;

    QObject *Busy() const { return m_busy; }
    // True when Execute() ended with an exception; read after Join().
    bool Failed() const { return m_failed; }

    // Start and wait with the hand-over stated: what the owner wrote before
    // Start() is the worker's from its first step, and what the worker wrote
    // is the owner's once Join() returns (or once it is deleted after ending).
    void Start();
    void Join();

protected:
    // The job, on the worker's thread.
    virtual void Execute() = 0;
    // Runs after the close request was posted (for messages that must follow it).
    virtual void AfterCloseRequest() {}

private:
    void run() final;

    QObject *m_busy;
    bool m_failed = false;
    ThreadLifetime m_lifetime;
};

// A job that is one call; what the call raises is handed back in *error.
class CallThread : public WorkerThread {
public:
    CallThread(QObject *busy, std::function<void()> call, std::shared_ptr<std::exception_ptr> error);

protected:
    void Execute() override;

private:
    std::function<void()> m_call;
    std::shared_ptr<std::exception_ptr> m_error;
};

// Starts the worker, then shows busy modally until the worker's close request.
void RunJob(TWaitForm *busy, QThread *worker);
