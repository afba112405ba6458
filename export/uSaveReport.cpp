#include "export/uSaveReport.h"

#include "report/ExecStatements.h"
#include "report/uSQLiteFunc.h"

#include <sqlite3.h>

void SaveReport(sqlite3 *db) {
    if (!db)
        return;
    try {
        ExecStatements(db, kCommitSql);
    } catch (...) {
        if (sqlite3_get_autocommit(db)) {
            try {
                ExecStatements(db, kBeginTransactionSql);
            } catch (...) {
            }
        }
        throw;
    }
    ExecStatements(db, kBeginTransactionSql);
}
