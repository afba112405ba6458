/*
 * Provides the browsing benchmarks' prepared report and the hand-written SQL floors the viewer is
 * measured against. PreparedBrowseReport copies the cached report into the scratch folder and
 * prepares it once. BenchConnection keeps the copy open inside one transaction, which its
 * destructor rolls back, so rows a benchmark inserts do not persist. The floor functions read
 * every column through ReadColumns and fold the values into g_sink, so the reads cannot be
 * optimised away.
 */
#include "bench/BrowseReport.h"

#include "bench/BenchReport.h"
#include "browse/utExpand.h"
#include "report/uCheckHelper.h"
#include "report/utLoadThread.h"

#include <QString>

#include <cstdio>

namespace {

// Keeps the column reads of the floors from being optimised away.
volatile uint64_t g_sink = 0;

struct Statement {
    // st stays null when the SQL fails to compile; sqlite3_finalize on a null pointer does
    // nothing.
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    sqlite3_stmt *st = nullptr;
};

// Reads each column by its stored type and folds it into a checksum. For text and blobs only the
// length and the first byte count: "abc" adds 3 + 97 = 100.
uint64_t ReadColumns(sqlite3_stmt *st) {
    uint64_t sum = 0;
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            sum += static_cast<uint64_t>(sqlite3_column_int64(st, i));
            break;
        case SQLITE_FLOAT:
            sum += static_cast<uint64_t>(sqlite3_column_double(st, i));
            break;
        case SQLITE_NULL:
            break;
        default: {
            const unsigned char *text = sqlite3_column_text(st, i);
            const int bytes = sqlite3_column_bytes(st, i);
            sum += static_cast<uint64_t>(bytes) + (text && bytes > 0 ? text[0] : 0);
        }
        }
    }
    return sum;
}

// One probe with a statement compiled once: bind, step once, reset.
bool Probe(sqlite3_stmt *st, int64_t id, uint64_t &sum) {
    sqlite3_bind_int64(st, 1, id);
    const bool row = sqlite3_step(st) == SQLITE_ROW;
    if (row)
        sum += ReadColumns(st);
    // Resetting lets the same compiled statement be bound and stepped again for the next id.
    sqlite3_reset(st);
    return row;
}

} // namespace

const std::string &PreparedBrowseReport() {
    static const std::string path = [] {
        const std::string copy = (BenchScratchDir() / "browse.veskrep").string();
        // Either failure leaves an empty path, which BenchConnection treats as not ok, so the
        // benchmarks skip. The static keeps that result for the rest of the run.
        if (!CopyReport(BenchReportPath(), copy) || !PrepareReport(QString::fromStdString(copy), {}))
            return std::string();
        return copy;
    }();
    return path;
}

BenchConnection::BenchConnection(const std::string &path) {
    // ok_ requires a non-empty path, a read-write open and a started transaction; evaluation stops
    // at the first failure.
    ok_ = !path.empty() &&
          sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
          sqlite3_exec(db_, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr) == SQLITE_OK;
}

BenchConnection::~BenchConnection() {
    FreeCheckHelper();
    if (db_) {
        // The rollback discards whatever the benchmark wrote, so the next benchmark starts from
        // the same prepared copy.
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
}

bool ExecSql(sqlite3 *db, const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

int64_t ScalarOf(sqlite3 *db, const std::string &sql, int64_t fallback) {
    Statement s(db, sql.c_str());
    // A NULL first column also yields the fallback, as for max() over no rows.
    if (s.st && sqlite3_step(s.st) == SQLITE_ROW && sqlite3_column_type(s.st, 0) != SQLITE_NULL)
        return sqlite3_column_int64(s.st, 0);
    return fallback;
}

int64_t StepAllColumns(sqlite3 *db, const std::string &sql) {
    Statement s(db, sql.c_str());
    if (!s.st)
        return -1;
    int64_t rows = 0;
    uint64_t sum = 0;
    while (sqlite3_step(s.st) == SQLITE_ROW) {
        sum += ReadColumns(s.st);
        ++rows;
    }
    g_sink = g_sink + sum;
    return rows;
}

std::string FolderChildrenQuery(int64_t folderId) {
    char sql[320];
    // kFolderChildrenSql serves as the printf format, with the id passed as a long long; the
    // result must fit the 320-byte buffer.
    std::snprintf(sql, sizeof sql, kFolderChildrenSql, static_cast<long long>(folderId));
    return sql;
}

int64_t StepChildrenWithProbes(sqlite3 *db, int64_t folderId) {
    Statement children(db, FolderChildrenQuery(folderId).c_str());
    Statement comment(db, "SELECT comment FROM check_and_comment_map WHERE (fileId = ? );");
    Statement mark(db, TCheck_Helper::kLookupMarkText);
    Statement subfolder(db, "SELECT rowid FROM struct_drive_table WHERE ((id_parent = ? ) and (is_folder = 1) )");
    if (!children.st || !comment.st || !mark.st || !subfolder.st)
        return -1;
    int64_t rows = 0;
    uint64_t sum = 0;
    // The folder's own mark is probed once, before its children.
    Probe(mark.st, folderId, sum);
    while (sqlite3_step(children.st) == SQLITE_ROW) {
        sum += ReadColumns(children.st);
        const int64_t id = sqlite3_column_int64(children.st, 0);
        Probe(comment.st, id, sum);
        Probe(mark.st, id, sum);
        // A child whose column 2 is 1 gets the extra subfolder probe, which looks for rows with
        // is_folder = 1 under that child.
        if (sqlite3_column_int(children.st, 2) == 1)
            Probe(subfolder.st, id, sum);
        ++rows;
    }
    g_sink = g_sink + sum;
    return rows;
}

int64_t ReadChildrenMarks(sqlite3 *db, int64_t folderId) {
    const std::string id = std::to_string(folderId);
    // Adds the folder's own mark rows to the rows stored with id_parent equal to the folder.
    return StepAllColumns(db, "SELECT checked, checkForFolder FROM check_and_comment_map WHERE (fileID = " + id +
                                  ");") +
           StepAllColumns(db, "SELECT fileID, checked, checkForFolder FROM check_and_comment_map"
                              " WHERE (id_parent = " + id + ");");
}
