#include "platform/WorkerThread.h"

#include "platform/WindowMessages.h"
#include <QPointer>
#include "platform/ufWaitForm.h"

WorkerThread::WorkerThread(QObject *busy) : m_busy(busy)
{
    // Queued to this object's (the owner's) thread; the worker's writes are
    // taken over before anything of it is freed.
    connect(this, &QThread::finished, this, [this] {
        m_lifetime.Ended();
        deleteLater();
    });
}

WorkerThread::~WorkerThread() = default;

void WorkerThread::Start() { m_lifetime.Start(*this); }

void WorkerThread::Join() { m_lifetime.Join(*this); }

void WorkerThread::run()
{
    m_lifetime.Begin();
    try {
        Execute();
    } catch (...) {
        m_failed = true; // workers show no messages; the job's outcome says enough
    }
    PostMessage(m_busy, Msg::CloseRequest);
    try {
        AfterCloseRequest();
    } catch (...) {
    }
    m_lifetime.End(); // after the worker's last write
}

CallThread::CallThread(QObject *busy, std::function<void()> call, std::shared_ptr<std::exception_ptr> error)
    : WorkerThread(busy), m_call(std::move(call)), m_error(std::move(error)) {}

void CallThread::Execute()
{
    try {
        if (m_call)
            m_call();
    } catch (...) {
        if (m_error)
            *m_error = std::current_exception();
    }
}

void RunJob(TWaitForm *busy, QThread *worker)
{
    // The worker deletes itself once finished, possibly inside the modal loop.
    QPointer<QThread> running(worker);
    auto *job = qobject_cast<WorkerThread *>(worker);
    if (job)
        job->Start();
    else if (worker)
        worker->start();
    if (busy)
        busy->ShowModal();
    // What the worker wrote is read once it has ended: waiting for it makes
    // that order explicit (and visible to ThreadSanitizer). A worker deleted
    // in the modal loop was taken over before it was freed.
    if (!running)
        return;
    if (job)
        job->Join();
    else
        running->wait();
}
