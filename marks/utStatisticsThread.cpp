#include "marks/utStatisticsThread.h"

#include "platform/ThreadHandover.h"

#include <QPointer>
#include <QThread>

#include <sqlite3.h>

#include <atomic>

namespace {

enum Part { ReportPart, FolderPart, EndPart };

// Virtual machine steps between two looks at the stop request: well under a
// millisecond of work.
constexpr int kStepsBetweenLooks = 1000;

} // namespace

class StatisticsThread : public QThread {
public:
    StatisticsThread(StatisticsRunner *owner, sqlite3 *db, const StatisticsRequest &request, quint64 generation)
        : m_owner(owner), m_db(db), m_request(request), m_generation(generation) {}

    void Stop() { m_stop.store(true); }
    // Every part was computed and handed over; read after wait().
    bool Completed() const { return m_completed; }

protected:
    void run() override {
        sqlite3_progress_handler(m_db, kStepsBetweenLooks, &StatisticsThread::LookAtStop, this);
        try {
            ScopeSize size; // lets a large folder be read in one pass too
            if (m_request.report && !m_stop.load())
                Hand(ReportPart, 0, ReportStatistics(m_db, m_request.rootId, &m_stop, m_request.folderId, &size));
            if (m_request.folderId && !m_stop.load())
                Hand(FolderPart, *m_request.folderId, FolderStatistics(m_db, *m_request.folderId, &m_stop, &size));
        } catch (...) {
            m_stop.store(true); // an outcome was not handed over: the computation did not complete
        }
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        if (!m_stop.load()) {
            m_completed = true;
            Hand(EndPart, 0, {});
        }
    }

private:
    // Called by SQLite on whichever thread steps a statement of the
    // connection: only the worker's own statements are stopped.
    static int LookAtStop(void *self) {
        auto *thread = static_cast<StatisticsThread *>(self);
        return thread->m_stop.load(std::memory_order_relaxed) && QThread::currentThread() == thread ? 1 : 0;
    }

    void Hand(Part part, qint64 folderId, const StatisticsOutcome &outcome) {
        if (outcome.result == StatisticsOutcome::Result::Cancelled) {
            m_stop.store(true);
            return;
        }
        StatisticsRunner *owner = m_owner;
        const quint64 generation = m_generation;
        // Runs on the owner's thread; dropped if the owner is gone by then.
        PostToOwner(owner, [owner, generation, part, folderId, outcome] {
            owner->Deliver(generation, part, folderId, outcome);
        });
    }

    StatisticsRunner *m_owner;
    sqlite3 *m_db;
    const StatisticsRequest m_request;
    const quint64 m_generation;
    std::atomic<bool> m_stop{false};
    bool m_completed = false;
};

StatisticsRunner::StatisticsRunner(QObject *parent) : QObject(parent) {}

StatisticsRunner::~StatisticsRunner() { Cancel(); }

void StatisticsRunner::Start(sqlite3 *db, const StatisticsRequest &request) {
    Cancel();
    if (!db)
        return;
    ++m_generation;
    // The worker only reads the connection: what it needs defined on it is
    // defined here.
    DefineStatisticsFunctions(db);
    m_thread = std::make_unique<StatisticsThread>(this, db, request, m_generation);
    m_thread->start();
}

bool StatisticsRunner::Cancel() {
    if (!m_thread)
        return false;
    m_thread->Stop();
    m_thread->wait();
    const bool stopped = !m_thread->Completed();
    m_thread.reset();
    // Whatever it handed over and is still queued is dropped: the caller is
    // about to change what the figures describe.
    ++m_generation;
    return stopped;
}

bool StatisticsRunner::Running() const { return m_thread && m_thread->isRunning(); }

void StatisticsRunner::Deliver(quint64 generation, int part, qint64 folderId, const StatisticsOutcome &outcome) {
    if (generation != m_generation)
        return;
    switch (part) {
    case ReportPart:
        emit ReportReady(outcome);
        break;
    case FolderPart:
        emit FolderReady(folderId, outcome);
        break;
    default:
        emit Finished();
        break;
    }
}
