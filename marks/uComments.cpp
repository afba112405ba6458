#include "marks/uComments.h"

#include "marks/uMarkPropagation.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"

void WriteComment(sqlite3 *db, const QString &comment, qint64 id) {
    SqliteStatement select = Prepare(
        db, QString::asprintf("SELECT fileID FROM check_and_comment_map WHERE (fileID = %lld);",
                                 static_cast<long long>(id))
                .toUtf8().constData());
    if (!select || sqlite3_step(select.get()) != SQLITE_ROW) {
        CheckState mark, tickedAsWhole;
        const CheckState state =
            GetEffectiveMark(db, id, mark, tickedAsWhole) ? CheckState::Ticked : CheckState::Unticked;
        // The views are not refreshed by a comment.
        TInt64List changed;
        ApplyMark(db, state, changed, id);
    }
    SqliteStatement update = Prepare(db, "UPDATE check_and_comment_map SET comment = ? WHERE (fileID = ?);");
    if (!update)
        return;
    BindText(update.get(), 1, comment);
    sqlite3_bind_int64(update.get(), 2, id);
    sqlite3_step(update.get());
}
