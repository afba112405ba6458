#pragma once
// The report store: the SQL texts of the viewer's own objects and the
// statement conventions every subsystem uses on a report database.

// The viewer's marks and comments; created when a report is prepared.
inline constexpr char kCreateMarksTableSql[] =
    "CREATE TABLE IF NOT EXISTS check_and_comment_map(id               INTEGER PRIMARY KEY, "
    "comment          TEXT,    checked          INTEGER, fileID           INTEGER, "
    "id_parent        INTEGER, flag             INTEGER, checkForFolder   INTEGER);";

// The indexes the viewer adds, in the order they are created. The last two
// are on the marks table and can only be created after it; the one on fileID
// serves every lookup of one item's mark or comment, which would otherwise
// scan the whole marks table.
inline constexpr int kIndexCount = 10;
inline constexpr const char *kIndexSql[kIndexCount] = {
    "CREATE INDEX IF NOT EXISTS idInd ON struct_drive_table(ID_FILE);",
    "CREATE INDEX IF NOT EXISTS pidInd ON struct_drive_table(ID_PARENT);",
    "CREATE INDEX IF NOT EXISTS delInd ON struct_drive_table(IS_DELETED);",
    "CREATE INDEX IF NOT EXISTS foldInd ON struct_drive_table(IS_FOLDER);",
    "CREATE INDEX IF NOT EXISTS sizeInd ON struct_drive_table(F_SIZE);",
    "CREATE INDEX IF NOT EXISTS createInd ON struct_drive_table(F_CREATE);",
    "CREATE INDEX IF NOT EXISTS updateInd ON struct_drive_table(F_UPDATE);",
    "CREATE INDEX IF NOT EXISTS pIDAndIsFoldInd ON struct_drive_table (ID_PARENT, IS_FOLDER DESC);",
    "CREATE INDEX IF NOT EXISTS id_parAndCheckIndex ON check_and_comment_map ( id_parent, checked);",
    "CREATE INDEX IF NOT EXISTS fileIdInd ON check_and_comment_map(fileID);",
};

inline constexpr char kBeginTransactionSql[] = "BEGIN TRANSACTION;";
inline constexpr char kCommitSql[] = "COMMIT;";

// "version" in double quotes names no column, so SQLite reads it as a text
// literal. The query does not compile when the file is not a database or has
// no information table; that is how a file that is no report is recognised.
inline constexpr char kVersionQuerySql[] =
    "SELECT value FROM information WHERE field_Name  = \"version\";";

#include "report/ESQLite3.h"
#include "report/ExecStatements.h"
#include "report/ReportFile.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"
#include "report/uCheckHelper.h"
