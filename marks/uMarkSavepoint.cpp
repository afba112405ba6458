/*
 * Wraps one marking operation in a named savepoint that is released on Done and rolled back
 * otherwise.
 */
#include "marks/uMarkSavepoint.h"

#include "report/ExecStatements.h"

#include <sqlite3.h>

MarkSavepoint::MarkSavepoint(sqlite3 *db) : m_db(db) { ExecStatements(m_db, "SAVEPOINT kiln_mark_step;"); }

MarkSavepoint::~MarkSavepoint() {
    // Autocommit on means the transaction, savepoint included, is already gone.
    if (m_done || sqlite3_get_autocommit(m_db))
        return;
    sqlite3_exec(m_db, "ROLLBACK TO kiln_mark_step; RELEASE kiln_mark_step;", nullptr, nullptr, nullptr);
}

void MarkSavepoint::Done() {
    ExecStatements(m_db, "RELEASE kiln_mark_step;");
    m_done = true;
}
