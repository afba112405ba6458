/*
 * Saves a report connection: a handler set with SetSaveHandler does the saving, otherwise the
 * transaction is committed and a new one begun.
 */
#include "export/uSaveReport.h"

#include "report/ExecStatements.h"
#include "report/uSQLiteFunc.h"

#include <sqlite3.h>

#include <map>

namespace {

std::map<sqlite3 *, SaveHandler> &Handlers() {
    static std::map<sqlite3 *, SaveHandler> handlers;
    return handlers;
}

} // namespace

void SetSaveHandler(sqlite3 *db, SaveHandler handler) {
    // An empty handler removes db's entry.
    if (handler)
        Handlers()[db] = std::move(handler);
    else
        Handlers().erase(db);
}

void SaveReport(sqlite3 *db) {
    if (!db)
        return;
    const auto owner = Handlers().find(db);
    if (owner != Handlers().end()) {
        // A copy: the handler may replace itself.
        const SaveHandler handler = owner->second;
        handler();
        return;
    }
    try {
        ExecStatements(db, kCommitSql);
    } catch (...) {
        // A failed commit that ended the transaction anyway leaves autocommit on: a new one is
        // begun before the commit's error is raised.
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
