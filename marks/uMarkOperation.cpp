/*
 * A named savepoint that Done releases, and that the destructor otherwise rolls back and releases.
 */
#include "marks/uMarkOperation.h"

#include "report/ExecStatements.h"

#include <sqlite3.h>

MarkOperation::MarkOperation(sqlite3 *db) : m_db(db) { ExecStatements(m_db, "SAVEPOINT kiln_mark_operation;"); }

MarkOperation::~MarkOperation() {
    // With autocommit on, the transaction and the savepoint are already gone.
    if (m_done || sqlite3_get_autocommit(m_db))
        return;
    sqlite3_exec(m_db, "ROLLBACK TO kiln_mark_operation; RELEASE kiln_mark_operation;", nullptr, nullptr, nullptr);
}

void MarkOperation::Done() {
    ExecStatements(m_db, "RELEASE kiln_mark_operation;");
    m_done = true;
}
