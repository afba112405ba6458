/*
 * Supplies the xConnect, xDisconnect and xBestIndex work that table-valued functions share; a
 * table made by ConnectTableFunction is freed by DisconnectTableFunction, since both use SQLite's
 * allocator.
 */
#include "search/TableFunction.h"

int ConnectTableFunction(sqlite3 *db, const char *declaration, sqlite3_vtab **table) {
    const int rc = sqlite3_declare_vtab(db, declaration);
    if (rc != SQLITE_OK)
        return rc;
    *table = static_cast<sqlite3_vtab *>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (!*table)
        return SQLITE_NOMEM;
    **table = sqlite3_vtab{};
    // Lets the function run where SQLite admits only innocuous tables.
    sqlite3_vtab_config(db, SQLITE_VTAB_INNOCUOUS);
    return SQLITE_OK;
}

int DisconnectTableFunction(sqlite3_vtab *table) {
    sqlite3_free(table);
    return SQLITE_OK;
}

int BestIndexWithArgument(sqlite3_index_info *info, int argument) {
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto &c = info->aConstraint[i];
        if (c.usable && c.iColumn == argument && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            // xFilter gets the value as argv[0]; omit spares SQLite rechecking it, and idxNum 1
            // tells xFilter an argument came.
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->idxNum = 1;
            info->estimatedCost = 1000;
            info->estimatedRows = 1000;
            return SQLITE_OK;
        }
    }
    // Without its argument the table is empty; no plan should want that.
    info->estimatedCost = 1e300;
    return SQLITE_OK;
}
