#pragma once
// Text at the database boundary: standard UTF-8 both ways. A malformed
// sequence read from the database becomes U+FFFD.
#include <QByteArray>
#include <QString>

struct sqlite3_stmt;

QByteArray ToDbText(const QString &text);
QString FromDbText(const char *utf8, int bytes = -1);

// Column i of the current row as text; NULL reads as the empty string.
QString ColumnText(sqlite3_stmt *st, int column);

// Binds text as UTF-8 with an explicit byte length; a null QString binds ''.
int BindText(sqlite3_stmt *st, int index, const QString &text);
