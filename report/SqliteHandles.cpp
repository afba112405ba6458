#include "report/SqliteHandles.h"

#include "report/TextConvert.h"

namespace {

SqliteConnection Open(const QString &path, int flags, int *rc) {
    sqlite3 *db = nullptr;
    int code = sqlite3_open_v2(ToDbText(path).constData(), &db, flags, nullptr);
    SqliteConnection conn(db);
    if (code == SQLITE_OK && !HardenConnection(db)) {
        code = SQLITE_ERROR;
        conn.reset();
    }
    if (rc)
        *rc = code;
    return conn;
}

} // namespace

bool HardenConnection(sqlite3 *db) {
    struct Setting {
        int op;
        int value;
    };
    static constexpr Setting kSettings[] = {
        {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
        {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
        {SQLITE_DBCONFIG_DEFENSIVE, 1},
    };
    if (!db)
        return false;
    for (const Setting &s : kSettings) {
        int now = -1;
        // Read back: a library that does not know a setting must not pass for a hardened one.
        if (sqlite3_db_config(db, s.op, s.value, &now) != SQLITE_OK || now != s.value)
            return false;
    }
    return true;
}

SqliteConnection OpenConnection(const QString &path, int *rc) {
    return Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, rc);
}

SqliteConnection OpenExistingConnection(const QString &path, int *rc) {
    return Open(path, SQLITE_OPEN_READWRITE, rc);
}

SqliteConnection OpenReadOnlyConnection(const QString &path, int *rc) {
    return Open(path, SQLITE_OPEN_READONLY, rc);
}

SqliteStatement Prepare(sqlite3 *db, const char *sql, int *rc) {
    sqlite3_stmt *st = nullptr;
    const int code = db ? sqlite3_prepare_v2(db, sql, -1, &st, nullptr) : SQLITE_MISUSE;
    if (rc)
        *rc = code;
    return SqliteStatement(st);
}
