#pragma once
// The marking worker: stores one mark for every id of a list (the results of
// a search page, or one item whose mark passes over many rows), one after
// the other in list order, behind the busy window. It touches no tree: the
// main thread reads the ids before and shows the marks after.
#include "platform/CheckState.h"
#include "platform/WorkerThread.h"

#include <QList>
#include <QString>
#include <memory>

struct sqlite3;

// What the job stored, handed back to the main thread once the job ended.
struct SelectAllOutcome {
    QList<qint64> applied; // in list order
    QList<qint64> changed; // what each ApplyMark listed, one after the other
    QString error;         // why the job stopped early; empty when it did not
};

// Marks each id in turn; the first failure ends the loop.
void MarkResults(sqlite3 *db, const QList<qint64> &ids, CheckState state, SelectAllOutcome &outcome);

class CheckingThread : public WorkerThread {
    Q_OBJECT
public:
    // busy gets the close request when the job ends, whatever happened.
    CheckingThread(QObject *busy, sqlite3 *db, QList<qint64> ids, CheckState state,
                   std::shared_ptr<SelectAllOutcome> outcome);

protected:
    void Execute() override;

private:
    sqlite3 *m_db;
    QList<qint64> m_ids;
    CheckState m_state;
    std::shared_ptr<SelectAllOutcome> m_outcome;
};
