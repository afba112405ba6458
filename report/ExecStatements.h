#pragma once
#include <QString>

struct sqlite3;

// Throws ESQLite3 unless the low byte of code is SQLITE_OK, SQLITE_ROW or SQLITE_DONE.
void CheckResult(int code, sqlite3 *db);

// Runs every statement of sql in turn; throws ESQLite3 on the first error.
// Without a connection it does nothing.
void ExecStatements(sqlite3 *db, const QByteArray &sql);
void ExecStatements(sqlite3 *db, const char *sql);
