#pragma once
// What the viewer's table-valued functions (kiln_rowids, kiln_name_feed)
// share: a table that only declares its columns, and a plan that takes the
// hidden argument.
#include <sqlite3.h>

// xConnect's work: declares the columns (a CREATE TABLE statement) and
// gives an empty table that only reads its argument.
int ConnectTableFunction(sqlite3 *db, const char *declaration, sqlite3_vtab **table);

// xDisconnect's work for a table of ConnectTableFunction.
int DisconnectTableFunction(sqlite3_vtab *table);

// xBestIndex's work: the hidden column argument compared by "=" becomes
// the plan's one argument (idxNum 1).
int BestIndexWithArgument(sqlite3_index_info *info, int argument);
