// Lookups in struct_drive_table for the marks and the information panel.
#include "report/uCheckHelper.h"

#include "report/SqliteHandles.h"

#include <QSet>
#include <vector>

namespace {

SqliteStatement PrepareSubFolders(sqlite3 *db, qint64 folderId) {
    return Prepare(db, QString::asprintf("SELECT ID_FILE FROM struct_drive_table WHERE (is_folder = 1) "
                                            "and (id_parent = %lld) ;",
                                            static_cast<long long>(folderId))
                           .toUtf8()
                           .constData());
}

// Files too, when a damaged report gives them children.
SqliteStatement PrepareSubParents(sqlite3 *db, qint64 folderId) {
    return Prepare(db, QString::asprintf("SELECT s.ID_FILE FROM struct_drive_table s WHERE (s.id_parent = %lld) and "
                                         "(s.is_folder = 1 or EXISTS (SELECT 1 FROM struct_drive_table c "
                                         "WHERE c.id_parent = s.ID_FILE)) ;",
                                         static_cast<long long>(folderId))
                           .toUtf8()
                           .constData());
}

// Each stack entry is an open statement over one item's children, and stepping the top one yields
// its next child. That child is listed and its own statement pushed, so its subtree is listed
// before its later siblings. Example: item 1 has children 2 and 3, and 2 has child 4; the list
// gets 2, 4, 3.
void CollectBelow(sqlite3 *db, QList<qint64> &list, qint64 folderId,
                  SqliteStatement (*prepare)(sqlite3 *, qint64)) {
    // Pre-order with an explicit stack of open statements; broken parent
    // links that lead back to an item already listed are not followed.
    QSet<qint64> seen{folderId};
    // Every open statement stays alive until its children run out, so the stack's depth follows
    // the tree's depth.
    std::vector<SqliteStatement> stack;
    stack.push_back(prepare(db, folderId));
    while (!stack.empty()) {
        sqlite3_stmt *st = stack.back().get();
        // A statement that did not compile, like one with no rows left, is dropped, and the walk
        // resumes its parent's statement.
        if (!st || sqlite3_step(st) != SQLITE_ROW) {
            stack.pop_back();
            continue;
        }
        const qint64 folder = sqlite3_column_int64(st, 0);
        // seen starts with folderId, so a link back to the starting item is not listed either.
        if (seen.contains(folder))
            continue;
        seen.insert(folder);
        list.append(folder);
        stack.push_back(prepare(db, folder));
    }
}

} // namespace

void CollectSubFolders(sqlite3 *db, QList<qint64> &list, qint64 folderId) {
    CollectBelow(db, list, folderId, PrepareSubFolders);
}

void CollectParentsBelow(sqlite3 *db, QList<qint64> &list, qint64 folderId) {
    CollectBelow(db, list, folderId, PrepareSubParents);
}

qint64 GetChildrenSize(sqlite3 *db, qint64 id) {
    const QByteArray sql =
        QByteArray("SELECT f_children_size FROM struct_drive_table WHERE id_file = ") + QByteArray::number(id);
    SqliteStatement st = Prepare(db, sql.constData());
    // No row or no statement gives 0; a NULL size also reads as 0 through sqlite3_column_int64.
    if (!st || sqlite3_step(st.get()) != SQLITE_ROW)
        return 0;
    return sqlite3_column_int64(st.get(), 0);
}
