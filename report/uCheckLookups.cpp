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

} // namespace

void CollectSubFolders(sqlite3 *db, QList<qint64> &list, qint64 folderId) {
    // Pre-order with an explicit stack of open statements; broken parent
    // links that lead back to a folder already listed are not followed.
    QSet<qint64> seen{folderId};
    std::vector<SqliteStatement> stack;
    stack.push_back(PrepareSubFolders(db, folderId));
    while (!stack.empty()) {
        sqlite3_stmt *st = stack.back().get();
        if (!st || sqlite3_step(st) != SQLITE_ROW) {
            stack.pop_back();
            continue;
        }
        const qint64 folder = sqlite3_column_int64(st, 0);
        if (seen.contains(folder))
            continue;
        seen.insert(folder);
        list.append(folder);
        stack.push_back(PrepareSubFolders(db, folder));
    }
}

qint64 GetChildrenSize(sqlite3 *db, qint64 id) {
    const QByteArray sql =
        QByteArray("SELECT f_children_size FROM struct_drive_table WHERE id_file = ") + QByteArray::number(id);
    SqliteStatement st = Prepare(db, sql.constData());
    if (!st || sqlite3_step(st.get()) != SQLITE_ROW)
        return 0;
    return sqlite3_column_int64(st.get(), 0);
}
