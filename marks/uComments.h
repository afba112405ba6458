#pragma once
// Writing one item's comment into its marks row.
#include <QString>
#include <QtGlobal>

struct sqlite3;

// An item without a row first gets one holding the mark it shows (no mark
// changes); then the comment is stored ('' for an empty comment, never NULL).
// Raises ESQLite3 when the database fails.
void WriteComment(sqlite3 *db, const QString &comment, qint64 id);
