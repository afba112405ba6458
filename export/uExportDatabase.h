#pragma once
// The export database: a copy of the report's marks and comments table and of
// its information table, in a separate file beside the report. Every function
// raises ESQLite3 (or std::runtime_error for file operations) on failure.
#include "report/SqliteHandles.h"

#include <QString>

inline constexpr char kExportDropMarksSql[] = "DROP TABLE IF EXISTS check_and_comment_map;";
inline constexpr char kExportCreateInformationSql[] =
    "CREATE TABLE IF NOT EXISTS information (field_Name TEXT, value);";
inline constexpr char kExportEmptyInformationSql[] = "DELETE FROM information;";
inline constexpr char kExportSelectMarksSql[] =
    "SELECT id, comment, checked, fileID, id_parent, flag, checkForFolder FROM check_and_comment_map;";
inline constexpr char kExportInsertMarksSql[] =
    "INSERT INTO check_and_comment_map (id, comment, checked, fileID, id_parent, flag, checkForFolder) "
    "VALUES (?, ?, ?, ?, ?, ?, ?);";
inline constexpr char kExportSelectInformationSql[] = "SELECT field_Name, value FROM information;";
inline constexpr char kExportInsertInformationSql[] = "INSERT INTO information (field_Name, value) VALUES (?, ?);";

// Opens (creating) the database at path, drops and re-creates the marks
// table, creates and empties information, attaches the file of source for
// reading only (when it has one) and begins the copy's transaction.
SqliteConnection CreateExportDatabase(const QString &path, sqlite3 *source);

// Copies every row of both tables from source into the export connection:
// the marks from the attached file with one INSERT ... SELECT that converts
// every value as the row-by-row copy does, and the number copied checked
// against the source's; without an attached file, row by row.
void CopyMarksAndInformation(sqlite3 *exportDb, sqlite3 *source);

// Commits the copy and closes the connection.
void CloseExportDatabase(SqliteConnection exportDb);

// Builds the export file at exportPath from source. The work is done on a
// copy beside it that replaces the export file only once it is complete, so a
// failure leaves the previous export (or none) in place. Other tables that
// the export file held are kept. Work files that an earlier export ended by a
// kill left beside it are removed first.
void BuildExportReport(const QString &exportPath, sqlite3 *source);

// The export worker's work: opens its own read-only connection on the report,
// reads inside one transaction and builds the export file. Does nothing for
// an empty report path.
void ExportReport(const QString &reportPath, const QString &exportPath);
