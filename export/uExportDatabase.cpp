#include "export/uExportDatabase.h"

#include "export/uExportFile.h"
#include "report/ESQLite3.h"
#include "report/ExecStatements.h"
#include "report/uSQLiteFunc.h"

#include <stdexcept>

namespace {

SqliteStatement MustPrepare(sqlite3 *db, const char *sql) {
    int rc = SQLITE_OK;
    SqliteStatement st = Prepare(db, sql, &rc);
    if (!st)
        throw ESQLite3(rc == SQLITE_OK ? SQLITE_ERROR : rc, db);
    return st;
}

// A failed insert would silently leave a row out of an export that looks
// complete, so every step is checked.
void StepInsert(sqlite3_stmt *insert, sqlite3 *exportDb) {
    const int rc = sqlite3_step(insert);
    if (rc != SQLITE_DONE)
        throw ESQLite3(rc, exportDb);
}

// A read that ends on an error (a damaged page) must not pass for the end.
void CheckEndOfRows(int rc, sqlite3 *source) {
    if (rc != SQLITE_DONE)
        throw ESQLite3(rc, source);
}

void BindColumnText(sqlite3_stmt *insert, int index, sqlite3_stmt *select, int column) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(select, column));
    const int bytes = sqlite3_column_bytes(select, column);
    sqlite3_bind_text(insert, index, text ? text : "", text ? bytes : 0, SQLITE_TRANSIENT);
}

void CopyMarks(sqlite3 *exportDb, sqlite3 *source) {
    SqliteStatement select = MustPrepare(source, kExportSelectMarksSql);
    SqliteStatement insert = MustPrepare(exportDb, kExportInsertMarksSql);
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_stmt *s = select.get();
        sqlite3_stmt *i = insert.get();
        sqlite3_reset(i);
        sqlite3_bind_int64(i, 1, sqlite3_column_int64(s, 0));
        if (sqlite3_column_type(s, 1) == SQLITE_NULL)
            sqlite3_bind_null(i, 2);
        else
            BindColumnText(i, 2, s, 1);
        sqlite3_bind_int(i, 3, sqlite3_column_int(s, 2));
        sqlite3_bind_int64(i, 4, sqlite3_column_int64(s, 3));
        sqlite3_bind_int64(i, 5, sqlite3_column_int64(s, 4));
        sqlite3_bind_int64(i, 6, sqlite3_column_int64(s, 5));
        sqlite3_bind_int(i, 7, sqlite3_column_int(s, 6));
        StepInsert(i, exportDb);
    }
    CheckEndOfRows(rc, source);
}

void CopyInformation(sqlite3 *exportDb, sqlite3 *source) {
    SqliteStatement select = MustPrepare(source, kExportSelectInformationSql);
    SqliteStatement insert = MustPrepare(exportDb, kExportInsertInformationSql);
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_reset(insert.get());
        BindColumnText(insert.get(), 1, select.get(), 0);
        BindColumnText(insert.get(), 2, select.get(), 1);
        StepInsert(insert.get(), exportDb);
    }
    CheckEndOfRows(rc, source);
}

} // namespace

SqliteConnection CreateExportDatabase(const QString &path) {
    int rc = SQLITE_OK;
    SqliteConnection db = OpenConnection(path, &rc);
    if (rc != SQLITE_OK)
        throw ESQLite3(rc, db.get());
    ExecStatements(db.get(), kExportDropMarksSql);
    ExecStatements(db.get(), kExportCreateInformationSql);
    ExecStatements(db.get(), kExportEmptyInformationSql);
    ExecStatements(db.get(), kCreateMarksTableSql);
    ExecStatements(db.get(), kBeginTransactionSql);
    return db;
}

void CopyMarksAndInformation(sqlite3 *exportDb, sqlite3 *source) {
    CopyMarks(exportDb, source);
    CopyInformation(exportDb, source);
}

void CloseExportDatabase(SqliteConnection exportDb) {
    ExecStatements(exportDb.get(), kCommitSql);
    const int rc = sqlite3_close_v2(exportDb.release());
    if (rc != SQLITE_OK)
        throw ESQLite3(rc, nullptr);
}

void BuildExportReport(const QString &exportPath, sqlite3 *source) {
    // What an export ended by a kill left is of no use to anyone; a file that
    // cannot be removed now is tried again at the next export.
    RemoveStrayWorkFiles(exportPath);
    ExportWorkFile work(exportPath);
    {
        // Leaving this block on a failure closes the connection without committing.
        SqliteConnection db = CreateExportDatabase(work.Path());
        CopyMarksAndInformation(db.get(), source);
        CloseExportDatabase(std::move(db));
    }
    work.Commit();
}

void ExportReport(const QString &reportPath, const QString &exportPath) {
    if (reportPath.isEmpty())
        return;
    int rc = SQLITE_OK;
    // Read-only and never created: the export must not touch the report.
    SqliteConnection source = OpenReadOnlyConnection(reportPath, &rc);
    if (rc != SQLITE_OK)
        throw ESQLite3(rc, source.get());
    ExecStatements(source.get(), kBeginTransactionSql);
    BuildExportReport(exportPath, source.get());
    // Ends a read transaction; the export file is complete whatever it says.
    try {
        ExecStatements(source.get(), kCommitSql);
    } catch (const ESQLite3 &) {
    }
}
