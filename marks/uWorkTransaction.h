#pragma once
// The main connection's transaction of unsaved work and the list of the
// user's operations it holds. Whatever ends the transaction without a
// commit (a failed write or commit that SQLite answered with a rollback) is
// noticed, and the list is replayed into a new transaction, so the table
// always comes back to what the user did. The list holds undos and redos
// too; the history they act on is rebuilt by the replay.
#include "marks/uMarkHistory.h"
#include "marks/uPendingOperations.h"

#include <QString>
#include <atomic>

struct sqlite3;

struct CommitOutcome {
    bool committed = false;
    QString error;       // the commit's error when it failed
    bool rolledBack = false; // SQLite ended the transaction with the failure
    bool busy = false;       // another connection held the file (SQLITE_BUSY, SQLITE_LOCKED)
    bool replayed = false;   // the operations were replayed into a new transaction
                             // (also before a commit that then succeeded)
    QString replayError; // why the replay failed, when it did
};

class WorkTransaction {
public:
    // Watches db for rollbacks from now on; begins nothing.
    explicit WorkTransaction(sqlite3 *db);
    ~WorkTransaction();
    WorkTransaction(const WorkTransaction &) = delete;
    WorkTransaction &operator=(const WorkTransaction &) = delete;

    // Begins the transaction (when none is open), with the undo history's
    // capture in place. Raises ESQLite3.
    void Begin();

    // True when the transaction holds less than the list: SQLite rolled it
    // back, nothing is open, or an earlier replay failed.
    bool Lost() const;

    // Applies op inside a savepoint and keeps it. When the transaction was
    // lost, the list is replayed first. On failure nothing of op stays in the
    // table and it is not kept; the error is raised. *rolledBack (when given)
    // tells whether SQLite ended the transaction and the list was replayed.
    // An undo or redo puts in changed the items whose comments it wrote,
    // and runs its writes through runner when one is given.
    void Apply(const MarkOperation &op, QList<qint64> *changed = nullptr, bool *rolledBack = nullptr,
               const MarkHistory::StatementRunner &runner = {});

    // Before the select-all worker marks on this connection: what it changes
    // is kept for undo. Raises ESQLite3.
    void OpenGroup();
    // Keeps operations that were applied on this connection by someone else
    // (the select-all worker), in order; the first opens an undo entry, the
    // joined ones go into it.
    void Record(const MarkOperation &op);
    // After the worker: nothing more is kept for undo until the next operation.
    void CloseGroup();

    bool CanUndo() const { return m_history.CanUndo(); }
    bool CanRedo() const { return m_history.CanRedo(); }
    // Rows the next undo (redo) writes, up to cap; 0 while the transaction
    // is lost (the replay rebuilds the history). Raises ESQLite3.
    qint64 StepReach(bool redo, qint64 cap) const { return !m_db || Lost() ? 0 : m_history.StepReach(m_db, redo, cap); }

    // Rolls back whatever the connection holds, begins anew and replays the
    // list. Raises the first error; Lost() then stays true.
    void Restore();

    // Commits; on success the list is forgotten and the next transaction
    // begins. A failure never loses the list: it is replayed into a new
    // transaction at once. A transaction that SQLite left open is rolled
    // back first, since a commit that waited for readers keeps new ones out
    // for as long as it stays.
    CommitOutcome Commit();

    // Ends the watch without touching the list (the connection is closing).
    void Detach();

    const MarkOperations &Operations() const { return m_ops; }
    void Forget() {
        m_ops.clear();
        m_history.Clear();
    }

private:
    static void OnRollback(void *self);
    void BeginWithCapture();
    sqlite3 *m_db;
    MarkOperations m_ops;
    MarkHistory m_history;
    std::atomic<bool> m_rolledBack{false};
    bool m_stale = false;
};
