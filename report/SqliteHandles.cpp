#include "report/SqliteHandles.h"

#include "report/TextConvert.h"

SqliteConnection OpenConnection(const QString &path, int *rc) {
    sqlite3 *db = nullptr;
    const int code = sqlite3_open_v2(ToDbText(path).constData(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc)
        *rc = code;
    return SqliteConnection(db);
}

SqliteConnection OpenExistingConnection(const QString &path, int *rc) {
    sqlite3 *db = nullptr;
    const int code =
        sqlite3_open_v2(ToDbText(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc)
        *rc = code;
    return SqliteConnection(db);
}

SqliteStatement Prepare(sqlite3 *db, const char *sql, int *rc) {
    sqlite3_stmt *st = nullptr;
    const int code = db ? sqlite3_prepare_v2(db, sql, -1, &st, nullptr) : SQLITE_MISUSE;
    if (rc)
        *rc = code;
    return SqliteStatement(st);
}
