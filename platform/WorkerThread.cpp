#include "platform/WorkerThread.h"

#include "platform/WindowMessages.h"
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
    if (worker)
        worker->start();
    if (busy)
        busy->ShowModal();
}
