#pragma once
// Small report databases for the export tests, written with a few lines of SQL.
#include "report/SqliteHandles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <ostream>

// One row of a table as read back: each column as (type, value). Text comes
// back as its raw bytes, so an exact copy can be told from a re-encoded one.
using DbRow = QList<QVariant>;
// Readable failure messages: NULL, an integer, a real or text bytes.
void PrintTo(const QVariant &value, std::ostream *os);

// Runs sql; a failure throws with SQLite's message, which ends the test.
void Exec(sqlite3 *db, const char *sql);
// Every row of sql on the database at path (opened read-only).
QList<DbRow> ReadRows(const QString &path, const char *sql);
QStringList TableNames(const QString &path);
QByteArray FileBytes(const QString &path);
// Names in folder other than the given ones.
QStringList OtherFiles(const QString &folder, const QStringList &known);

// A report with a marks table and an information table holding the marks
// and facts that the copy must carry exactly.
void WriteMarkedReport(const QString &path);
