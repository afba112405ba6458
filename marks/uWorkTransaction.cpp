#include "marks/uWorkTransaction.h"

#include "report/ESQLite3.h"
#include "report/ErrorReason.h"
#include "report/ExecStatements.h"
#include "report/uSQLiteFunc.h"

#include <sqlite3.h>


WorkTransaction::WorkTransaction(sqlite3 *db) : m_db(db) {
    if (m_db)
        sqlite3_rollback_hook(m_db, &WorkTransaction::OnRollback, this);
}

WorkTransaction::~WorkTransaction() { Detach(); }

void WorkTransaction::Detach() {
    if (m_db)
        sqlite3_rollback_hook(m_db, nullptr, nullptr);
    m_db = nullptr;
}

// May run on the select-all worker's thread, hence the atomic flag.
void WorkTransaction::OnRollback(void *self) {
    static_cast<WorkTransaction *>(self)->m_rolledBack.store(true);
}

// The capture's tables and triggers are made outside the transaction, so no
// rollback takes them away.
void WorkTransaction::BeginWithCapture() {
    InstallUndoCapture(m_db);
    ExecStatements(m_db, kBeginTransactionSql);
}

void WorkTransaction::Begin() {
    if (!m_db)
        return;
    if (sqlite3_get_autocommit(m_db))
        BeginWithCapture();
    m_rolledBack.store(false);
}

bool WorkTransaction::Lost() const {
    return m_db && (m_stale || m_rolledBack.load() || sqlite3_get_autocommit(m_db));
}

void WorkTransaction::Restore() {
    if (!m_db)
        return;
    m_stale = true;
    if (!sqlite3_get_autocommit(m_db))
        ExecStatements(m_db, "ROLLBACK;");
    BeginWithCapture();
    m_rolledBack.store(false);
    m_history.Clear();
    DropSlotsAfter(m_db, 0);
    for (const MarkOperation &op : m_ops)
        m_history.Run(m_db, op);
    m_stale = false;
}

void WorkTransaction::Apply(const MarkOperation &op, QList<qint64> *changed, bool *rolledBack,
                            const MarkHistory::StatementRunner &runner) {
    if (rolledBack)
        *rolledBack = false;
    if (!m_db)
        return;
    if (Lost()) {
        if (rolledBack)
            *rolledBack = true;
        Restore();
    }
    ExecStatements(m_db, "SAVEPOINT kiln_user_op;");
    QList<qint64> ids;
    const MarkHistory before = m_history;
    try {
        m_history.Run(m_db, op, &ids, runner);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        m_history = before;
        if (sqlite3_get_autocommit(m_db) || m_rolledBack.load()) {
            // SQLite ended the whole transaction: what the list holds comes back.
            if (rolledBack)
                *rolledBack = true;
            try {
                Restore();
            } catch (...) {
            }
        } else {
            try {
                ExecStatements(m_db, "ROLLBACK TO kiln_user_op; RELEASE kiln_user_op;");
            } catch (...) {
                // Part of op may still be in the table: start again from the list.
                m_stale = true;
            }
        }
        std::rethrow_exception(error);
    }
    ExecStatements(m_db, "RELEASE kiln_user_op;");
    m_ops.append(op);
    if (changed)
        *changed += ids;
}

void WorkTransaction::OpenGroup() {
    if (m_db)
        m_history.OpenGroup(m_db);
}

void WorkTransaction::Record(const MarkOperation &op) {
    m_ops.append(op);
    m_history.Note(op);
}

void WorkTransaction::CloseGroup() {
    if (!m_db)
        return;
    try {
        CaptureInto(m_db, 0);
    } catch (...) {
        // The next operation sets its own slot; a replay starts afresh.
    }
}

CommitOutcome WorkTransaction::Commit() {
    CommitOutcome outcome;
    if (!m_db) {
        outcome.committed = true;
        return outcome;
    }
    // Work that was lost must be in the transaction before it is committed.
    if (Lost()) {
        try {
            Restore();
            outcome.replayed = true;
        } catch (...) {
            outcome.rolledBack = true;
            outcome.replayError = ErrorReason(std::current_exception());
            outcome.error = outcome.replayError;
            return outcome;
        }
    }
    try {
        ExecStatements(m_db, kCommitSql);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        outcome.error = ErrorReason(error);
        outcome.busy = CauseOf(error).kind == ErrorKind::Busy;
        outcome.rolledBack = sqlite3_get_autocommit(m_db) || m_rolledBack.load();
        // Rolled back here too when SQLite kept it open: the pending lock
        // goes with it, and the list comes back as it was.
        try {
            Restore();
            outcome.replayed = true;
        } catch (...) {
            outcome.replayError = ErrorReason(std::current_exception());
        }
        return outcome;
    }
    outcome.committed = true;
    m_ops.clear();
    // What is saved is not undone: the history starts again here.
    m_history.Clear();
    m_stale = false;
    try {
        DropSlotsAfter(m_db, 0);
    } catch (...) {
        // Copies left behind are never read: slots are not reused.
    }
    try {
        Begin();
    } catch (...) {
        // Lost() now holds; the next write or save begins again.
    }
    return outcome;
}
