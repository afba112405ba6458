#include "platform/WorkerThread.h"

#include "platform/WindowMessages.h"
#include <QPointer>
#include "platform/ufWaitForm.h"

WorkerThread::WorkerThread(QObject *busy) : m_busy(busy)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

WorkerThread::~WorkerThread() = default;

void WorkerThread::run()
{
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
}

void RunJob(TWaitForm *busy, QThread *worker)
{
    // The worker deletes itself once finished, possibly inside the modal loop.
    QPointer<QThread> running(worker);
    if (worker)
        worker->start();
    if (busy)
        busy->ShowModal();
    // What the worker wrote is read once it has ended: waiting for it makes
    // that order explicit (and visible to ThreadSanitizer).
    if (running)
        running->wait();
}
