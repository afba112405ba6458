#include "marks/uComments.h"

#include "marks/uMarkOperation.h"
#include "marks/uMarkPropagation.h"
#include "report/uCheckHelper.h"

void WriteComment(sqlite3 *db, const QString &comment, qint64 id) {
    MarkOperation operation(db);
    EnsureMarkRow(db, id);
    SharedCheckHelper(db).StoreComment(id, comment);
    operation.Done();
}
