#pragma once
// The prepared report the browsing benchmarks read, its main connection and
// the bare queries their floors are made of.
#include <sqlite3.h>

#include <cstdint>
#include <string>

// A prepared copy of the benchmark report, made once per run; empty when the
// copy or the preparation failed.
const std::string &PreparedBrowseReport();

// The viewer's main connection: read-write, inside one open transaction,
// rolled back and closed at the end.
class BenchConnection {
public:
    explicit BenchConnection(const std::string &path);
    ~BenchConnection();
    BenchConnection(const BenchConnection &) = delete;
    BenchConnection &operator=(const BenchConnection &) = delete;

    sqlite3 *get() const { return db_; }
    bool ok() const { return ok_; }

private:
    sqlite3 *db_ = nullptr;
    bool ok_ = false;
};

// Runs every statement of sql; whether all of them succeeded.
bool ExecSql(sqlite3 *db, const char *sql);

// The first column of the first row; fallback when there is none.
int64_t ScalarOf(sqlite3 *db, const std::string &sql, int64_t fallback = -1);

// Steps sql to the end reading every column of every row by its stored type;
// the number of rows, -1 when it does not compile.
int64_t StepAllColumns(sqlite3 *db, const std::string &sql);

// The folder loader's children query for folderId, as the bare query.
std::string FolderChildrenQuery(int64_t folderId);

// The per-child probes of the loader (comment, own mark, subfolder for a
// folder) with statements compiled once and re-bound, over the children
// query; the rows read, -1 on failure.
int64_t StepChildrenWithProbes(sqlite3 *db, int64_t folderId);

// The marks the filler reads, as set-based SQL: the folder's own mark and
// every mark stored for its children; the rows read.
int64_t ReadChildrenMarks(sqlite3 *db, int64_t folderId);
