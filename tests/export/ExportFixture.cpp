/*
 * Helpers shared by the export tests: WriteMarkedReport builds a report whose marks and facts the
 * export must copy exactly, Exec runs SQL and throws on failure, and ReadRows, TableNames,
 * FileBytes and OtherFiles read back what an export left. Tests write a report, export it, then
 * compare ReadRows results with expected DbRow lists, which PrintTo makes readable in failure
 * messages.
 */
#include "ExportFixture.h"

#include "report/ExecStatements.h"
#include "report/uSQLiteFunc.h"
#include "support/ReportBuilder.h"
#include "support/MarkRows.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

// Byte arrays are printed in quotes, so text is told apart from numbers in googletest's failure
// output.
void PrintTo(const QVariant &value, std::ostream *os) {
    if (value.isNull())
        *os << "NULL";
    else if (value.typeId() == QMetaType::QByteArray)
        *os << '\'' << value.toByteArray().toStdString() << '\'';
    else
        *os << value.toString().toStdString();
}

void Exec(sqlite3 *db, const char *sql) {
    char *error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The message includes the failing SQL; SQLite's error text is copied before sqlite3_free
        // releases it.
        const std::string why = std::string(error ? error : "") + " in " + sql;
        sqlite3_free(error);
        throw std::runtime_error(why);
    }
}

QList<DbRow> ReadRows(const QString &path, const char *sql) {
    QList<DbRow> rows;
    sqlite3 *raw = nullptr;
    // Read-only, so reading never changes the file or creates a missing one; an open failure shows
    // up as the failed Prepare below.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    SqliteConnection db(raw);
    SqliteStatement st = Prepare(db.get(), sql);
    if (!st) {
        ADD_FAILURE() << "cannot read " << sql << ": " << sqlite3_errmsg(db.get());
        return rows;
    }
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
        DbRow row;
        for (int c = 0; c < sqlite3_column_count(st.get()); ++c) {
            // Text and blobs both go to the default branch and are read as raw bytes of
            // sqlite3_column_bytes length, so no re-encoding hides a difference and embedded zero
            // bytes stay.
            switch (sqlite3_column_type(st.get(), c)) {
            case SQLITE_NULL:
                row << QVariant();
                break;
            case SQLITE_INTEGER:
                row << QVariant(qint64(sqlite3_column_int64(st.get(), c)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(st.get(), c));
                break;
            default:
                row << QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st.get(), c)),
                                           sqlite3_column_bytes(st.get(), c)));
            }
        }
        rows << row;
    }
    return rows;
}

QStringList TableNames(const QString &path) {
    QStringList names;
    // Names come back as bytes from ReadRows and are decoded as UTF-8.
    for (const DbRow &row : ReadRows(path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"))
        names << QString::fromUtf8(row.value(0).toByteArray());
    return names;
}

QByteArray FileBytes(const QString &path) {
    QFile f(path);
    // A missing or unreadable file gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList OtherFiles(const QString &folder, const QStringList &known) {
    QStringList other;
    // Lists files, hidden ones included, but no folders.
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (!known.contains(name))
            other << name;
    return other;
}

void WriteMarkedReport(const QString &path) {
    SqliteConnection db = OpenConnection(path);
    if (!db)
        throw std::runtime_error("cannot open " + path.toStdString());
    ReportBuilder{db.get()}; // the tree table
    Exec(db.get(), kCreateMarksTableSql);
    // The root row, a Cyrillic and a non-BMP comment, a comment-only row, an
    // emptied comment, NULL and huge integers, flag values.
    PutMarks(db.get(), {{.fileID = -1, .checked = 2, .checkForFolder = 0, .id = 1},
                        {10, 1, 1, -1, "Важный файл", 7, 2},
                        {9000000000000000001, 0, {}, 10, "\xF0\x9F\x98\x80 note \xF0\x9D\x84\x9E", -5, 5},
                        {11, {}, {}, 10, "only a comment", 4294967296, 9},
                        {12, 0, 0, 10, "", 0, 40},
                        {4294963199, 1, 1, 12, {}, {}, 4000000000}});
    // value declares no type, so 1, 1.5, NULL and the blob keep their own storage classes in the
    // report; the export must turn each into text.
    Exec(db.get(), "CREATE TABLE information (field_Name TEXT, value);"
                   "INSERT INTO information VALUES ('version', 1), ('Диск', 'Том «C»'), (NULL, NULL),"
                   "('ratio', 1.5), ('raw', x'41420043');");
}
