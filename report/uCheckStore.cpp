// Reading one item's mark and parent for display: a failed read answers as
// if there were no row.
#include "report/uCheckHelper.h"

bool ReadMark(sqlite3 *db, qint64 id, CheckState &mark, CheckState &tickedAsWhole) {
    try {
        return SharedCheckHelper(db).LookupMark(id, mark, tickedAsWhole);
    } catch (...) {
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
