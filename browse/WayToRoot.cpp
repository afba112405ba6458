/*
 * Walks ID_PARENT links from an item up to the root id -1, one prepared lookup per level, and
 * stops at the first break: an absent row, a file as ancestor, or a link back onto the path.
 */
#include "browse/WayToRoot.h"

#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"

#include <QSet>
#include <sqlite3.h>

WayToRoot FindWayToRoot(sqlite3 *db, qint64 id) {
    SqliteStatement st = Prepare(db, "SELECT ID_PARENT, IS_FOLDER = 1, F_NAME FROM struct_drive_table WHERE ID_FILE = ?;");
    QSet<qint64> seen;
    bool item = true; // the first row read is the item's own
    for (qint64 at = id; at != -1;) {
        seen.insert(at);
        sqlite3_reset(st.get());
        sqlite3_bind_int64(st.get(), 1, at);
        const int rc = sqlite3_step(st.get());
        // SQLITE_DONE means no row for at and is passed on as SQLITE_OK; any other code goes to
        // CheckResult.
        if (rc != SQLITE_ROW) {
            CheckResult(rc == SQLITE_DONE ? SQLITE_OK : rc, db);
            return {item ? WayToRoot::Kind::NoItem : WayToRoot::Kind::MissingParent, at, {}};
        }
        const QString name = ColumnText(st.get(), 2);
        // The item itself may be a file; only its ancestors must be folders.
        if (!item && sqlite3_column_int(st.get(), 1) != 1)
            return {WayToRoot::Kind::UnderFile, at, name};
        item = false;
        const qint64 parent = sqlite3_column_int64(st.get(), 0);
        if (seen.contains(parent))
            return {WayToRoot::Kind::Ring, at, name};
        at = parent;
    }
    return {};
}
