#pragma once
// Owning handles for SQLite connections and statements.
#include <QString>
#include <sqlite3.h>
#include <memory>

struct SqliteCloser {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteCloser>;

struct SqliteFinalizer {
    void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

// Every connection below is hardened as soon as it is open: a report (and an
// export file beside it) may be crafted, so triggers and views stored in the
// file never run, functions its schema calls must be harmless, and the file
// cannot be corrupted on purpose through SQL. A connection that cannot be
// hardened is closed: the handle is then empty and rc says why.
bool HardenConnection(sqlite3 *db);

// Opens read-write, creating a missing file; the handle is returned even on
// failure (as sqlite3_open does) so its error message can be read.
SqliteConnection OpenConnection(const QString &path, int *rc = nullptr);

// Opens an existing file read-write and never creates one: checking or
// preparing a path that names no file must not leave an empty file behind.
SqliteConnection OpenExistingConnection(const QString &path, int *rc = nullptr);

// Opens an existing file for reading only.
SqliteConnection OpenReadOnlyConnection(const QString &path, int *rc = nullptr);

// Compiles one statement; an empty handle when it does not compile.
SqliteStatement Prepare(sqlite3 *db, const char *sql, int *rc = nullptr);
