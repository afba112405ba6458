#pragma once
// Base of the job workers: created not started, started by their owner, and
// deleted once they have ended. The work runs in Execute(); an exception
// thrown there is caught on the worker's thread, and the close request goes to
// the busy window on every path.
#include <QPointer>
#include <QThread>

class TWaitForm;

class WorkerThread : public QThread {
    Q_OBJECT
public:
    // busy: the window that gets the close request when the work ends (may be null).
    explicit WorkerThread(QObject *busy = nullptr);
    ~WorkerThread() override;

    QObject *Busy() const { return m_busy; }
    // True when Execute() ended with an exception.
    bool Failed() const { return m_failed; }

protected:
    // The job, on the worker's thread.
    virtual void Execute() = 0;
    // Runs after the close request was posted (for messages that must follow it).
    virtual void AfterCloseRequest() {}

private:
    void run() final;

    QObject *m_busy;
    bool m_failed = false;
};

// Starts the worker, then shows busy modally until the worker's close request.
void RunJob(TWaitForm *busy, QThread *worker);
