/*
 * Stores an item's comment in one savepoint, first creating the item's marks row when it has none.
 */
#include "marks/uComments.h"

#include "marks/uMarkSavepoint.h"
#include "marks/uMarkPropagation.h"
#include "report/uCheckHelper.h"

void WriteComment(sqlite3 *db, const QString &comment, qint64 id) {
    MarkSavepoint operation(db);
    EnsureMarkRow(db, id);
    SharedCheckHelper(db).StoreComment(id, comment);
    operation.Done();
}
