#pragma once
// Writing one item's comment into its marks row.
#include <QString>
#include <QtGlobal>

struct sqlite3;

// An item without a row first gets one through ApplyMark, with the mark it
// inherits; then the comment is stored ('' for an empty comment, never NULL).
void WriteComment(sqlite3 *db, const QString &comment, qint64 id);
