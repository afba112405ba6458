#include "marks/uTreeOnlyPass.h"

#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"

#include <sqlite3.h>

#include <limits>
#include <string>

namespace {

// The row's item is a folder that the tree puts under the row's parent, so
// the folders reach it from there anyway. The unary plus keeps the look-up on
// the index of ID_FILE rather than on a parent's list of children.
std::string TreeFolderUnderItsParent(const std::string &row) {
    return "EXISTS (SELECT 1 FROM main.struct_drive_table f WHERE f.ID_FILE = " + row + ".fileID AND +f.ID_PARENT = " +
           row + ".id_parent AND +f.IS_FOLDER = 1)";
}

// The pass goes on from a row's item when a row or a folder of the tree hangs
// from it (the pass's own test); the row leads it aside when the folders
// would not bring it there and the row is not its own parent, which only
// leads back to where the pass already is.
std::string LeadsAside(const std::string &row) {
    return row + ".fileID IS NOT " + row + ".id_parent AND (EXISTS (SELECT 1 FROM main.check_and_comment_map d" +
           " WHERE d.id_parent = " + row + ".fileID) OR EXISTS (SELECT 1 FROM main.struct_drive_table t" +
           " WHERE t.ID_PARENT = " + row + ".fileID AND t.IS_FOLDER = 1)) AND NOT " + TreeFolderUnderItsParent(row);
}

// kiln_marks_pass holds one row: what the connection learned, and the
// versions it holds for. A row the connection adds or moves that makes a row
// lead aside (itself, or the row of the item it now hangs from) sets plain to
// 0; a change of the tree forgets everything. Deleting rows and writing
// marks or comments never make a row lead aside.
const std::string &CreateSql() {
    static const std::string sql = [] {
        const std::string aside = " WHEN (SELECT plain FROM temp.kiln_marks_pass) AND (" + LeadsAside("new") +
                                  " OR EXISTS (SELECT 1 FROM main.check_and_comment_map r WHERE r.fileID = new.id_parent"
                                  " AND r.fileID IS NOT r.id_parent AND NOT " +
                                  TreeFolderUnderItsParent("r") + ")) BEGIN UPDATE kiln_marks_pass SET plain = 0; END;";
        const std::string forget = " BEGIN DELETE FROM kiln_marks_pass; END;";
        return "CREATE TEMP TABLE IF NOT EXISTS kiln_marks_pass(data_version INTEGER, schema_version INTEGER,"
               " next_rowid INTEGER, read_all INTEGER, plain INTEGER);"
               "CREATE TEMP TRIGGER IF NOT EXISTS kiln_marks_pass_row_added AFTER INSERT ON main.check_and_comment_map" +
               aside +
               "CREATE TEMP TRIGGER IF NOT EXISTS kiln_marks_pass_row_moved"
               " AFTER UPDATE OF fileID, id_parent ON main.check_and_comment_map" +
               aside +
               "CREATE TEMP TRIGGER IF NOT EXISTS kiln_marks_pass_item_added AFTER INSERT ON main.struct_drive_table" +
               forget +
               "CREATE TEMP TRIGGER IF NOT EXISTS kiln_marks_pass_item_removed AFTER DELETE ON main.struct_drive_table" +
               forget +
               "CREATE TEMP TRIGGER IF NOT EXISTS kiln_marks_pass_item_moved"
               " AFTER UPDATE OF ID_FILE, ID_PARENT, IS_FOLDER ON main.struct_drive_table" +
               forget;
    }();
    return sql;
}

// The pass names its tables without a schema: a temporary table of the same
// name would be read and written instead of the report's, which the triggers
// do not watch. The view that stands in for a tree table without some shown
// columns passes the report's rows through and changes nothing here.
#define KILN_NO_STAND_IN_TABLE                                                                                         \
    " NOT EXISTS (SELECT 1 FROM temp.sqlite_master WHERE name COLLATE NOCASE = 'check_and_comment_map'"               \
    " OR (type = 'table' AND name COLLATE NOCASE = 'struct_drive_table'))"

// What was learned, while no other connection committed and the schema of
// the report stayed.
constexpr char kStateSql[] = "SELECT plain, read_all, next_rowid FROM temp.kiln_marks_pass"
                             " WHERE data_version = (SELECT data_version FROM pragma_data_version)"
                             " AND schema_version = (SELECT schema_version FROM pragma_schema_version)"
                             " AND" KILN_NO_STAND_IN_TABLE ";";

constexpr char kStartSql[] =
    "INSERT INTO temp.kiln_marks_pass(data_version, schema_version, next_rowid, read_all, plain)"
    " SELECT (SELECT data_version FROM pragma_data_version), (SELECT schema_version FROM pragma_schema_version),"
    " ?1, 0, 1 WHERE" KILN_NO_STAND_IN_TABLE ";";

#undef KILN_NO_STAND_IN_TABLE

// The test stands in a CASE: as a plain value SQLite would work out every
// term of it, where a condition stops at the first that decides (most rows
// have nothing hanging from them and need no look-up of their item).
const std::string &ReadSliceSql() {
    static const std::string sql = "SELECT count(*), max(rid), max(aside) FROM (SELECT c.rowid AS rid, CASE WHEN " +
                                   LeadsAside("c") +
                                   " THEN 1 ELSE 0 END AS aside FROM main.check_and_comment_map c WHERE c.rowid >= ?1"
                                   " ORDER BY c.rowid LIMIT ?2);";
    return sql;
}

constexpr char kStoreSliceSql[] =
    "UPDATE temp.kiln_marks_pass SET next_rowid = ?1, read_all = ?2, plain = plain AND NOT ?3;";

struct Learned {
    bool plain = true;
    bool readAll = false;
    sqlite3_int64 nextRowid = std::numeric_limits<sqlite3_int64>::min();
};

SqliteStatement Compiled(sqlite3 *db, const char *sql) {
    int rc = SQLITE_OK;
    SqliteStatement st = Prepare(db, sql, &rc);
    if (!st)
        CheckResult(rc != SQLITE_OK ? rc : SQLITE_ERROR, db);
    return st;
}

// False when nothing valid is stored, also before the table exists.
bool ReadLearned(sqlite3 *db, Learned &learned) {
    SqliteStatement st = Prepare(db, kStateSql);
    if (!st || sqlite3_step(st.get()) != SQLITE_ROW)
        return false;
    learned = {sqlite3_column_int(st.get(), 0) != 0, sqlite3_column_int(st.get(), 1) != 0,
               sqlite3_column_int64(st.get(), 2)};
    return true;
}

// Forgets what no longer holds and begins again from the first row; false
// when a temporary table stands in for one of the report's.
bool StartLearning(sqlite3 *db) {
    ExecStatements(db, CreateSql().c_str());
    ExecStatements(db, "DELETE FROM temp.kiln_marks_pass;");
    SqliteStatement st = Compiled(db, kStartSql);
    sqlite3_bind_int64(st.get(), 1, Learned{}.nextRowid);
    CheckResult(sqlite3_step(st.get()), db);
    return sqlite3_changes(db) == 1;
}

// Reads the next slice of rows in rowid order. A row added before the point
// reached (a reused rowid) was seen by the triggers instead.
void ReadSlice(sqlite3 *db, Learned &learned) {
    SqliteStatement read = Compiled(db, ReadSliceSql().c_str());
    sqlite3_bind_int64(read.get(), 1, learned.nextRowid);
    sqlite3_bind_int(read.get(), 2, kMarksRowsReadPerCall);
    const int rc = sqlite3_step(read.get());
    if (rc != SQLITE_ROW)
        CheckResult(rc == SQLITE_DONE ? SQLITE_ERROR : rc, db);
    const sqlite3_int64 rows = sqlite3_column_int64(read.get(), 0);
    const sqlite3_int64 last = sqlite3_column_int64(read.get(), 1);
    const bool aside = sqlite3_column_int(read.get(), 2) != 0;
    learned.plain = learned.plain && !aside;
    learned.readAll = rows < kMarksRowsReadPerCall || last == std::numeric_limits<sqlite3_int64>::max();
    if (rows > 0 && !learned.readAll)
        learned.nextRowid = last + 1;
    read.reset();

    SqliteStatement store = Compiled(db, kStoreSliceSql);
    sqlite3_bind_int64(store.get(), 1, learned.nextRowid);
    sqlite3_bind_int(store.get(), 2, learned.readAll ? 1 : 0);
    sqlite3_bind_int(store.get(), 3, aside ? 1 : 0);
    CheckResult(sqlite3_step(store.get()), db);
}

} // namespace

bool TreeOnlyPassIsExact(sqlite3 *db) {
    try {
        Learned learned;
        if (!ReadLearned(db, learned) && !StartLearning(db))
            return false;
        if (learned.plain && !learned.readAll)
            ReadSlice(db, learned);
        return learned.plain && learned.readAll;
    } catch (...) {
        return false;
    }
}
