// Reading one item's comment.
#include "report/uCheckHelper.h"

#include "report/SqliteHandles.h"
#include "report/TextConvert.h"

#include <algorithm>

namespace {

// Blanks and control characters are what trimming removes; anything else,
// also a character the code page cannot show, makes the comment non-empty.
bool HasVisibleText(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x20; });
}

} // namespace

bool ReadComment(sqlite3 *db, qint64 id, QString &comment) {
    SqliteStatement st = Prepare(
        db, QString::asprintf("SELECT comment FROM check_and_comment_map WHERE (fileId = %lld );",
                                 static_cast<long long>(id))
                .toUtf8().constData());
    if (!st || sqlite3_step(st.get()) != SQLITE_ROW)
        return false;
    comment = ColumnText(st.get(), 0);
    return HasVisibleText(comment);
}
