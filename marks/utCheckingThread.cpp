/*
 * Runs the marking job: Execute calls MarkResults on the worker thread, which marks each id in
 * list order and fills the outcome shared with the main thread.
 */
#include "marks/utCheckingThread.h"

#include "marks/uMarkPropagation.h"
#include "report/ErrorReason.h"

#include <exception>

void MarkResults(sqlite3 *db, const QList<qint64> &ids, CheckState state, SelectAllOutcome &outcome) {
    for (qint64 id : ids) {
        try {
            TInt64List changed;
            ApplyMark(db, state, changed, id);
            outcome.applied.append(id);
            outcome.changed.append(changed);
        } catch (...) {
            // The first failure records its reason and ends the job; ids before it stay in
            // applied, and later ids are never tried.
            outcome.error = ErrorReason(std::current_exception());
            return;
        }
    }
}

CheckingThread::CheckingThread(QObject *busy, sqlite3 *db, QList<qint64> ids, CheckState state,
                               std::shared_ptr<SelectAllOutcome> outcome)
    : WorkerThread(busy), m_db(db), m_ids(std::move(ids)), m_state(state), m_outcome(std::move(outcome)) {}

void CheckingThread::Execute() {
    if (m_db && m_outcome)
        MarkResults(m_db, m_ids, m_state, *m_outcome);
}
