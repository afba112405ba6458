/*
 * Converts between QString and the UTF-8 that SQLite stores, for whole strings, columns and bound
 * parameters.
 */
#include "report/TextConvert.h"

#include <sqlite3.h>

QByteArray ToDbText(const QString &text) { return text.toUtf8(); }

QString FromDbText(const char *utf8, int bytes) {
    if (!utf8)
        return QString();
    return QString::fromUtf8(utf8, bytes);
}

QString ColumnText(sqlite3_stmt *st, int column) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
    if (!text)
        return QString();
    return FromDbText(text, sqlite3_column_bytes(st, column));
}

int BindText(sqlite3_stmt *st, int index, const QString &text) {
    const QByteArray utf8 = ToDbText(text);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed on
    // return.
    return sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()),
                             SQLITE_TRANSIENT);
}
