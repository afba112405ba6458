// Ticking and unticking the widest folder (about a tenth of all rows) when
// some of its children have marks rows and nothing lies between: the rows
// below must all take the mark, beside the bare UPDATE over the folder's
// subtree. A chain of 3,000 nested folders shows that a tick at the bottom
// costs in proportion to the depth.
#include "bench/BenchReport.h"
#include "bench/BrowseReport.h"
#include "bench/FloorRatio.h"
#include "marks/uMarkPropagation.h"
#include "report/uCheckHelper.h"
#include "report/uSQLiteFunc.h"
#include "report/utLoadThread.h"

#include <sqlite3.h>

#include <string>

namespace {

std::string WithId(const char *sql, int64_t id) {
    std::string text(sql);
    for (std::size_t at; (at = text.find("@")) != std::string::npos;)
        text.replace(at, 1, std::to_string(id));
    return text;
}

// Every tenth child of the folder has an unticked row; the folder and its
// ancestors have none.
constexpr char kFillMarks[] =
    "INSERT INTO check_and_comment_map(fileID, checked, checkForFolder, id_parent)"
    " SELECT ID_FILE, 0, 0, ID_PARENT FROM struct_drive_table WHERE ID_PARENT = @ AND ID_FILE % 10 = 0;";

constexpr char kResetMarks[] =
    "DELETE FROM check_and_comment_map WHERE id_parent <> @;"
    "UPDATE check_and_comment_map SET checked = 0, checkForFolder = 0;";

// The bare SQL of a whole mark: the folder's own row (under its parent, #),
// then every row whose parent is the folder or a folder below it.
constexpr char kFloor[] =
    "INSERT INTO check_and_comment_map(fileID, checked, checkForFolder, id_parent) VALUES (@, 1, 1, #);"
    "WITH RECURSIVE below(id) AS (SELECT @ UNION SELECT s.ID_FILE FROM struct_drive_table s"
    " JOIN below b ON s.ID_PARENT = b.id WHERE s.IS_FOLDER = 1)"
    " UPDATE check_and_comment_map SET checked = 1, checkForFolder = 1 WHERE id_parent IN below AND fileID <> @;";

constexpr char kRowsTicked[] = "SELECT count(*) FROM check_and_comment_map WHERE id_parent = @ AND checked = 1;";

void BM_TickWidestFolder(benchmark::State &state) {
    const std::string path = (BenchScratchDir() / "folder-marks.veskrep").string();
    if (!CopyReport(BenchReportPath(), path) || !PrepareReport(QString::fromStdString(path), {})) {
        state.SkipWithError("cannot prepare the report");
        return;
    }
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const int64_t folder = ScalarOf(
        db, "SELECT ID_PARENT FROM struct_drive_table GROUP BY ID_PARENT ORDER BY count(*) DESC LIMIT 1;");
    const int64_t rows = [&] {
        ExecSql(db, "BEGIN TRANSACTION;");
        ExecSql(db, WithId(kFillMarks, folder).c_str());
        return ScalarOf(db, WithId("SELECT count(*) FROM check_and_comment_map WHERE id_parent = @;", folder));
    }();
    state.counters["children"] = benchmark::Counter(static_cast<double>(
        ScalarOf(db, WithId("SELECT count(*) FROM struct_drive_table WHERE ID_PARENT = @;", folder))));
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows));

    FloorRatio totals;
    const std::string reset = WithId(kResetMarks, folder);
    std::string floor = WithId(kFloor, folder);
    floor.replace(floor.find('#'), 1,
                  std::to_string(ScalarOf(db, WithId("SELECT ID_PARENT FROM struct_drive_table WHERE ID_FILE = @;", folder))));
    const std::string ticked = WithId(kRowsTicked, folder);
    for (auto _ : state) {
        TInt64List changed;
        bool ok = ExecSql(db, reset.c_str());
        const double opSeconds = TimeIt([&] {
            ApplyMark(db, CheckState::Ticked, changed, folder);
            ApplyMark(db, CheckState::Unticked, changed, folder);
            ApplyMark(db, CheckState::Ticked, changed, folder);
        });
        ok = ok && ScalarOf(db, ticked) == rows;
        ok = ok && ExecSql(db, reset.c_str());
        bool bare = false;
        const double floorSeconds = TimeIt([&] {
            bare = ExecSql(db, floor.c_str());
            bare = bare && ExecSql(db, floor.c_str());
            bare = bare && ExecSql(db, floor.c_str());
        });
        if (!ok || !bare || ScalarOf(db, ticked) != rows) {
            state.SkipWithError("the folder's rows did not all take the mark");
            break;
        }
        state.SetIterationTime(opSeconds);
        totals.Add(opSeconds, floorSeconds);
    }
    totals.Report(state, "ApplyMark(widest folder, tick/untick/tick)");
    FreeCheckHelper();
    ExecSql(db, "ROLLBACK;");
    sqlite3_close(db);
}

// A chain of kDepth nested folders with a file at the bottom, in memory.
constexpr int kDepth = 3000;

void OpenChain(sqlite3 *&db) {
    sqlite3_open(":memory:", &db);
    std::string build =
        "CREATE TABLE struct_drive_table(ID_FILE INTEGER, ID_PARENT INTEGER, IS_FOLDER INTEGER, "
        "IS_DELETED INTEGER, F_NAME TEXT, F_SIZE INTEGER, F_ATTR INTEGER, F_CREATE TEXT, F_UPDATE TEXT, "
        "F_ACCESS TEXT, F_FLAGS INTEGER, F_CHILDREN_SIZE INTEGER);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i <= " +
        std::to_string(kDepth) +
        ") INSERT INTO struct_drive_table(ID_FILE, ID_PARENT, IS_FOLDER) SELECT i, CASE i WHEN 1 THEN -1 "
        "ELSE i - 1 END, i <= " + std::to_string(kDepth) + " FROM n;";
    build += kCreateMarksTableSql;
    for (const char *sql : kIndexSql)
        build += sql;
    ExecSql(db, build.c_str());
    ExecSql(db, "BEGIN TRANSACTION;");
}

// Ticking the file at the bottom of 3,000 nested folders makes every folder
// of the chain ticked; the floor writes one row per level, on a copy of the
// chain of its own, where the viewer keeps no triggers of its own.
void BM_TickBottomOfDeepChain(benchmark::State &state) {
    sqlite3 *db = nullptr;
    sqlite3 *bare = nullptr;
    OpenChain(db);
    OpenChain(bare);
    const int64_t file = kDepth + 1;
    FloorRatio totals;
    for (auto _ : state) {
        TInt64List changed;
        ExecSql(db, "DELETE FROM check_and_comment_map;");
        const double opSeconds = TimeIt([&] { ApplyMark(db, CheckState::Ticked, changed, file); });
        const bool ok = ScalarOf(db, "SELECT count(*) FROM check_and_comment_map WHERE checked = 1;") == kDepth + 2;
        ExecSql(bare, "DELETE FROM check_and_comment_map;");
        const double floorSeconds = TimeIt([&] {
            ExecSql(bare, "INSERT INTO check_and_comment_map(fileID, checked, checkForFolder, id_parent)"
                          " SELECT ID_FILE, 1, 1, ID_PARENT FROM struct_drive_table;"
                          "INSERT INTO check_and_comment_map(fileID, checked, checkForFolder, id_parent)"
                          " VALUES (-1, 1, 1, -1);");
        });
        if (!ok) {
            state.SkipWithError("the chain did not become ticked");
            break;
        }
        state.SetIterationTime(opSeconds);
        totals.Add(opSeconds, floorSeconds);
    }
    totals.Report(state, "ApplyMark(bottom of 3,000 nested folders)");
    FreeCheckHelper();
    sqlite3_close(db);
    sqlite3_close(bare);
}

} // namespace

BENCHMARK(BM_TickWidestFolder)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickBottomOfDeepChain)->UseManualTime()->Unit(benchmark::kMillisecond);
