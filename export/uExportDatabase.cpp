#include "export/uExportDatabase.h"

#include "export/uExportFile.h"
#include "report/ESQLite3.h"
#include "report/ExecStatements.h"
#include "report/TextConvert.h"
#include "report/uSQLiteFunc.h"

#include <QFileInfo>
#include <QUrl>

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

// Copies the rows select reads (the marks table's columns in order), each
// value converted as a reader of the export expects it: integers as integers,
// a comment as text or NULL.
void CopyMarkRows(sqlite3 *exportDb, sqlite3 *readDb, const char *selectSql) {
    SqliteStatement select = MustPrepare(readDb, selectSql);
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
    CheckEndOfRows(rc, readDb);
}

void CopyInformationRows(sqlite3 *exportDb, sqlite3 *readDb, const char *selectSql) {
    SqliteStatement select = MustPrepare(readDb, selectSql);
    SqliteStatement insert = MustPrepare(exportDb, kExportInsertInformationSql);
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_reset(insert.get());
        BindColumnText(insert.get(), 1, select.get(), 0);
        BindColumnText(insert.get(), 2, select.get(), 1);
        StepInsert(insert.get(), exportDb);
    }
    CheckEndOfRows(rc, readDb);
}

sqlite3_int64 Scalar(sqlite3 *db, const char *sql) {
    SqliteStatement st = MustPrepare(db, sql);
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW)
        throw ESQLite3(rc, db);
    return sqlite3_column_int64(st.get(), 0);
}

// The conversions of the row-by-row copy in plain SQL, so that SQLite copies
// the rows without calling back for every value: CAST AS INTEGER is the
// conversion sqlite3_column_int64 makes, except that it leaves a NULL NULL
// where the copy wrote 0; shifting the low 32 bits up and back is the
// truncation of sqlite3_column_int; CAST AS TEXT gives a number as the text
// sqlite3_column_text gives and a blob's bytes as text, and leaves text and
// NULL as they are.
#define KILN_INT64(c) "ifnull(CAST(" c " AS INTEGER), 0)"
#define KILN_INT32(c) "((ifnull(CAST(" c " AS INTEGER), 0) << 32) >> 32)"

constexpr char kCopyMarksSql[] =
    "INSERT INTO main.check_and_comment_map (id, comment, checked, fileID, id_parent, flag, checkForFolder) "
    "SELECT " KILN_INT64("id") ", CAST(comment AS TEXT), " KILN_INT32("checked") ", " KILN_INT64("fileID") ", "
    KILN_INT64("id_parent") ", " KILN_INT64("flag") ", " KILN_INT32("checkForFolder")
    " FROM kiln_source.check_and_comment_map;";
#undef KILN_INT64
#undef KILN_INT32
constexpr char kCountSourceMarksSql[] = "SELECT count(*) FROM kiln_source.check_and_comment_map;";
constexpr char kSelectSourceInformationSql[] = "SELECT field_Name, value FROM kiln_source.information;";
constexpr char kAttachSourceSql[] = "ATTACH DATABASE ? AS kiln_source;";

// A path as an SQLite URI: only a URI can ask for a read-only attachment.
QByteArray FileUri(const QString &path) {
    // The path goes whole into the URI's path, so a share (//server/share)
    // stays a path: SQLite refuses a URI that names a server.
    QString absolute = QFileInfo(path).absoluteFilePath();
    if (!absolute.startsWith(QLatin1Char('/')))
        absolute.prepend(QLatin1Char('/'));
    return QByteArrayLiteral("file://") + QUrl::toPercentEncoding(absolute, "/:");
}

// The source's file when it is one SQLite can attach; empty for an
// in-memory or temporary database.
QString SourceFile(sqlite3 *source) {
    const char *name = sqlite3_db_filename(source, "main");
    return name && *name ? QString::fromUtf8(name) : QString();
}

} // namespace

SqliteConnection CreateExportDatabase(const QString &path, sqlite3 *source) {
    int rc = SQLITE_OK;
    sqlite3 *raw = nullptr;
    rc = sqlite3_open_v2(FileUri(path).constData(), &raw,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
    SqliteConnection db(raw);
    if (rc == SQLITE_OK && !HardenConnection(raw))
        rc = SQLITE_ERROR;
    if (rc != SQLITE_OK)
        throw ESQLite3(rc, db.get());
    // The work file is thrown away whole when the copy fails, so its journal
    // only has to serve a rollback, and only the copy's commit needs to reach
    // the disk: its sync carries the tables made before it too. The cache
    // stays at its default size: the new pages go to the file as it fills,
    // which costs less than holding the whole table in memory until the commit.
    ExecStatements(db.get(), "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF;");
    // The tables are made before the report is attached, so that no
    // statement here can name one of the report's.
    ExecStatements(db.get(), kBeginTransactionSql);
    ExecStatements(db.get(), kExportDropMarksSql);
    ExecStatements(db.get(), kExportCreateInformationSql);
    ExecStatements(db.get(), kExportEmptyInformationSql);
    ExecStatements(db.get(), kCreateMarksTableSql);
    ExecStatements(db.get(), kCommitSql);
    ExecStatements(db.get(), "PRAGMA synchronous=FULL;");
    // Attaching is refused inside a transaction, so the copy's begins after.
    // When attaching fails (another text encoding, say) the rows are copied
    // one by one from source, which then reports what is wrong with it.
    if (const QString sourceFile = SourceFile(source); !sourceFile.isEmpty()) {
        SqliteStatement attach = MustPrepare(db.get(), kAttachSourceSql);
        const QByteArray uri = FileUri(sourceFile) + "?mode=ro";
        sqlite3_bind_text(attach.get(), 1, uri.constData(), static_cast<int>(uri.size()), SQLITE_TRANSIENT);
        sqlite3_step(attach.get());
    }
    ExecStatements(db.get(), kBeginTransactionSql);
    return db;
}

void CopyMarksAndInformation(sqlite3 *exportDb, sqlite3 *source) {
    if (!sqlite3_db_filename(exportDb, "kiln_source")) {
        CopyMarkRows(exportDb, source, kExportSelectMarksSql);
        CopyInformationRows(exportDb, source, kExportSelectInformationSql);
        return;
    }
    // Both tables are read inside the export's transaction, so they come
    // from one state of the report.
    ExecStatements(exportDb, kCopyMarksSql);
    // A count that differs means a row went missing, and an export that
    // looks complete must not.
    if (sqlite3_changes64(exportDb) != Scalar(exportDb, kCountSourceMarksSql))
        throw std::runtime_error("The export did not copy every marks row");
    CopyInformationRows(exportDb, exportDb, kSelectSourceInformationSql);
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
        SqliteConnection db = CreateExportDatabase(work.Path(), source);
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
