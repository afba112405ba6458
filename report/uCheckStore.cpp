// Reading and storing one item's mark through the shared TCheck_Helper.
#include "report/uCheckHelper.h"

#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"

bool ReadMark(sqlite3 *db, qint64 id, CheckState &mark, CheckState &tickedAsWhole) {
    try {
        return SharedCheckHelper(db).LookupMark(id, mark, tickedAsWhole);
    } catch (...) {
        return false;
    }
}

qint64 GetParentId(sqlite3 *db, qint64 id) { return SharedCheckHelper(db).ParentOf(id); }

void SetItemMark(sqlite3 *db, CheckState state, qint64 id) {
    const int mark = CheckStateToMark(state);
    const bool partly = mark == 2;
    const auto item = static_cast<long long>(id);

    // Kept open until the store is done.
    SqliteStatement select = Prepare(
        db, QString::asprintf(
                "SELECT checked, checkForFolder FROM check_and_comment_map WHERE (fileID = %lld);", item)
                .toUtf8().constData());
    QByteArray write;
    if (select && sqlite3_step(select.get()) == SQLITE_ROW) {
        const int whole = partly ? sqlite3_column_int(select.get(), 1) : mark;
        write = QString::asprintf(
            "UPDATE check_and_comment_map SET checked = %d , checkForFolder = %d WHERE (fileID = %lld);",
            mark, whole, item)
                    .toUtf8();
    } else {
        const int whole = partly ? 0 : mark;
        write = QString::asprintf("INSERT INTO check_and_comment_map(fileID, checked, checkForFolder, "
                                     "id_parent)VALUES (%lld, %d, %d, %lld);",
                                     item, mark, whole, static_cast<long long>(GetParentId(db, id)))
                    .toUtf8();
    }
    ExecStatements(db, write);
    if (!partly)
        SharedCheckHelper(db).PropagateDown(state, id);
}
