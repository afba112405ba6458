// Reading one item's mark and parent for display: a failed read answers as
// if there were no row.
#include "report/uCheckHelper.h"

bool ReadStoredMark(sqlite3 *db, qint64 id, int &mark, int &whole) {
    try {
        return SharedCheckHelper(db).LookupMark(id, mark, whole);
    } catch (...) {
        mark = 0;
        whole = 0;
        return false;
    }
}

qint64 GetParentId(sqlite3 *db, qint64 id) {
    try {
        return SharedCheckHelper(db).ParentOf(id);
    } catch (...) {
        return -1;
    }
}
