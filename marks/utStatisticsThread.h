#pragma once
// The statistics worker: computes the figures of the whole report and of a
// folder's contents on the main connection (the marks not yet saved live in
// its open transaction, which no other connection sees), one computation at
// a time, and hands each result to the main thread by a queued call.
//
// While one of its statements is being stepped, any other use of the
// connection waits, so Cancel() stops it at once. It does so through a
// progress handler that stops only the worker's own statements, not through
// sqlite3_interrupt: an interrupt stays in force on the connection until
// every statement on it has ended, and the window keeps a search statement
// open between result pages, so an interrupt would make the window's next
// writes fail. The handler is installed only while a computation runs and
// replaces any other progress handler on the connection for that time.
#include "marks/uMarkStatistics.h"

#include <QObject>
#include <QtGlobal>

#include <memory>
#include <optional>

struct sqlite3;
class StatisticsThread;

// What one computation is asked for.
struct StatisticsRequest {
    bool report = true;            // the whole report below rootId
    qint64 rootId = -1;
    std::optional<qint64> folderId; // and the contents of this folder
};

class StatisticsRunner : public QObject {
    Q_OBJECT
public:
    explicit StatisticsRunner(QObject *parent = nullptr);
    ~StatisticsRunner() override; // cancels

    // Cancels the computation in flight, then starts one on db (main thread).
    void Start(sqlite3 *db, const StatisticsRequest &request);
    // Stops the computation in flight and waits for its thread; true when one
    // was stopped before it ended. Nothing of it is delivered after, not
    // even a part that was already computed.
    bool Cancel();
    // A computation has started and not yet ended.
    bool Running() const;

signals:
    // Main thread, in this order; a cancelled part is not reported.
    void ReportReady(const StatisticsOutcome &outcome);
    void FolderReady(qint64 folderId, const StatisticsOutcome &outcome);
    // The computation ended on its own (not cancelled).
    void Finished();

private:
    friend class StatisticsThread;
    void Deliver(quint64 generation, int part, qint64 folderId, const StatisticsOutcome &outcome);

    std::unique_ptr<StatisticsThread> m_thread;
    quint64 m_generation = 0;
};
