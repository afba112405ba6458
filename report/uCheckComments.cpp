// Reading one item's comment.
#include "report/uCheckHelper.h"

#include <algorithm>

namespace {

// Blanks and control characters are what trimming removes; anything else,
// also a character the code page cannot show, makes the comment non-empty.
bool HasVisibleText(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x20; });
}

} // namespace

bool ReadComment(sqlite3 *db, qint64 id, QString &comment) {
    // Without a connection there is nothing to read, and the helper of the
    // open report stays bound to its own.
    if (!db)
        return false;
    try {
        if (!SharedCheckHelper(db).LookupComment(id, comment))
            return false;
    } catch (...) {
        return false; // shown as no comment; a write would say why it failed
    }
    return HasVisibleText(comment);
}

bool ReadStoredMarkAndComment(sqlite3 *db, qint64 id, int &mark, int &whole, bool &hasComment) {
    mark = 0;
    whole = 0;
    hasComment = false;
    if (!db)
        return false;
    try {
        QString comment;
        if (!SharedCheckHelper(db).LookupMarkAndComment(id, mark, whole, comment))
            return false;
        hasComment = HasVisibleText(comment);
        return true;
    } catch (...) {
        mark = 0;
        whole = 0;
        return false; // as the two reads: no mark of its own, no comment
    }
}
