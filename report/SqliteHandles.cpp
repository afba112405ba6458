#include "report/SqliteHandles.h"

#include "report/TextConvert.h"

#ifdef Q_OS_WIN
#include "platform/ReportAccess.h"

#include <cstring>
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_WIN
// The system refuses a path of MAX_PATH characters or more unless it has the
// \\?\ prefix, and SQLite passes names to it as they are: the default file
// layer is wrapped so that a long full name gets the prefix, which the
// journal's name then carries too. mxPathname stays the default one: a longer
// limit would let a crafted hot journal's super-journal name overrun a
// page-sized buffer of the pager.
sqlite3_vfs g_longNames;
int (*g_fullPathname)(sqlite3_vfs *, const char *, int, char *) = nullptr;

// The longest suffix SQLite puts after a database's name: "-mj" and nine hex digits.
constexpr int kLongestSuffix = 12;

int LongNameFullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out) {
    const int rc = g_fullPathname(vfs, name, size, out);
    if (rc != SQLITE_OK)
        return rc;
    const QString full = QString::fromUtf8(out);
    if (full.size() + kLongestSuffix < MAX_PATH)
        return rc;
    const QByteArray extended = QString::fromStdWString(ExtendedLengthForm(full.toStdWString())).toUtf8();
    if (extended.size() >= size)
        return SQLITE_CANTOPEN_FULLPATH;
    std::memcpy(out, extended.constData(), static_cast<size_t>(extended.size()) + 1);
    return SQLITE_OK;
}

// Made the default, so that the export's own connection and what it attaches
// take long names as well.
void UseLongNames() {
    static const bool registered = [] {
        sqlite3_vfs *base = sqlite3_vfs_find("win32");
        if (!base)
            return false;
        g_longNames = *base;
        g_longNames.pNext = nullptr;
        g_longNames.zName = "kiln-win32";
        g_fullPathname = base->xFullPathname;
        g_longNames.xFullPathname = LongNameFullPathname;
        return sqlite3_vfs_register(&g_longNames, 1) == SQLITE_OK;
    }();
    (void)registered;
}
#endif

SqliteConnection Open(const QString &path, int flags, int *rc) {
#ifdef Q_OS_WIN
    UseLongNames();
#endif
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
