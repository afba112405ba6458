// Exporting a report that holds 100,000 or 1,000,000 marks rows, some with comments: the
// export worker's work, writing the "_Export.roa" file from a connection of
// its own, beside the bare SQL that copies both tables into a fresh database
// (ATTACH and INSERT INTO ... SELECT in one transaction).
#include "bench/BenchReport.h"
#include "bench/BrowseReport.h"
#include "bench/FloorRatio.h"
#include "export/uExportDatabase.h"
#include "export/uExportPaths.h"
#include "report/uSQLiteFunc.h"
#include "report/utLoadThread.h"

#include <QString>

#include <map>

#include <sqlite3.h>

#include <exception>
#include <filesystem>
#include <string>

namespace {

// The root's row and markRows - 1 rows below it, as a user leaves them after
// marking: every state, the folders' whole marks, a comment on every tenth.
std::string FillMarksSql(int64_t markRows) {
    return "INSERT INTO check_and_comment_map(fileID, checked, checkForFolder, id_parent, comment)"
           " VALUES (-1, 2, 0, -1, NULL);"
           "INSERT INTO check_and_comment_map(fileID, checked, checkForFolder, id_parent, comment)"
           " SELECT ID_FILE, ID_FILE % 3, IS_FOLDER * (ID_FILE % 3 = 1), ID_PARENT,"
           " CASE WHEN ID_FILE % 10 = 0 THEN 'Проверить: ' || F_NAME END"
           " FROM struct_drive_table LIMIT " +
           std::to_string(markRows - 1) + ";";
}

// A prepared copy of the benchmark report with markRows marks rows committed,
// as the export finds it after its save; empty when that failed (a report
// with fewer rows).
const std::string &MarkedReport(int64_t markRows) {
    static std::map<int64_t, std::string> paths;
    if (const auto found = paths.find(markRows); found != paths.end())
        return found->second;
    std::string copy = (BenchScratchDir() / ("export-" + std::to_string(markRows) + ".veskrep")).string();
    bool ok = CopyReport(BenchReportPath(), copy) && PrepareReport(QString::fromStdString(copy), {});
    sqlite3 *db = nullptr;
    ok = ok && sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
         ExecSql(db, "BEGIN TRANSACTION;") && ExecSql(db, FillMarksSql(markRows).c_str()) &&
         ExecSql(db, "COMMIT;") && ScalarOf(db, "SELECT count(*) FROM check_and_comment_map;") == markRows;
    sqlite3_close(db);
    return paths.emplace(markRows, ok ? copy : std::string()).first->second;
}

// The bare copy: a fresh database, the report attached, both tables created
// and filled in one transaction.
bool BareExport(const std::string &reportPath, const std::string &floorPath) {
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(floorPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
              SQLITE_OK;
    sqlite3_stmt *attach = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS src;", -1, &attach, nullptr) == SQLITE_OK &&
         sqlite3_bind_text(attach, 1, reportPath.c_str(), -1, SQLITE_STATIC) == SQLITE_OK &&
         sqlite3_step(attach) == SQLITE_DONE;
    sqlite3_finalize(attach);
    ok = ok && ExecSql(db, "BEGIN TRANSACTION;") && ExecSql(db, kCreateMarksTableSql) &&
         ExecSql(db, kExportCreateInformationSql) &&
         ExecSql(db, "INSERT INTO main.check_and_comment_map (id, comment, checked, fileID, id_parent, flag,"
                  " checkForFolder) SELECT id, comment, checked, fileID, id_parent, flag, checkForFolder"
                  " FROM src.check_and_comment_map;") &&
         ExecSql(db, "INSERT INTO main.information (field_Name, value) SELECT field_Name, value"
                  " FROM src.information;") &&
         ExecSql(db, "COMMIT;");
    sqlite3_close(db);
    return ok;
}

struct Copied {
    int64_t marks = -1;
    int64_t comments = -1;
    int64_t information = -1;
};

Copied CountCopied(const std::string &path) {
    Copied c;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        c.marks = ScalarOf(db, "SELECT count(*) FROM check_and_comment_map;");
        c.comments = ScalarOf(db, "SELECT count(comment) FROM check_and_comment_map;");
        c.information = ScalarOf(db, "SELECT count(*) FROM information;");
    }
    sqlite3_close(db);
    return c;
}

bool SameCounts(const Copied &a, const Copied &b) {
    return a.marks == b.marks && a.comments == b.comments && a.information == b.information;
}

void RemoveDatabase(const std::string &path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::remove(path + "-journal", ec);
}

void BM_ExportReport(benchmark::State &state) {
    const int64_t markRows = state.range(0);
    const std::string &report = MarkedReport(markRows);
    if (report.empty()) {
        state.SkipWithError("cannot prepare the marked report");
        return;
    }
    const QString reportPath = QString::fromStdString(report);
    const QString exportPath = ExportPathFor(reportPath);
    const std::string exportFile = exportPath.toStdString();
    const std::string floorFile = (BenchScratchDir() / "export-floor.roa").string();
    const Copied source = CountCopied(report);

    FloorRatio totals;
    std::string error;
    for (auto _ : state) {
        // Every export starts without an export file.
        RemoveDatabase(exportFile);
        RemoveDatabase(floorFile);
        bool bare = false;
        const auto op = [&] {
            try {
                ExportReport(reportPath, exportPath);
            } catch (const std::exception &e) {
                error = e.what();
            }
        };
        const auto floor = [&] { bare = BareExport(report, floorFile); };
        double opSeconds = 0, floorSeconds = 0;
        TimeBoth(state.iterations(), op, floor, opSeconds, floorSeconds);
        if (!error.empty() || !bare) {
            state.SkipWithError(error.empty() ? "the bare copy failed" : error.c_str());
            break;
        }
        if (!SameCounts(CountCopied(exportFile), source) || !SameCounts(CountCopied(floorFile), source)) {
            state.SkipWithError("the export did not copy every row");
            break;
        }
        state.SetIterationTime(opSeconds);
        totals.Add(opSeconds, floorSeconds);
    }
    RemoveDatabase(exportFile);
    RemoveDatabase(floorFile);
    state.counters["marks_rows"] = benchmark::Counter(static_cast<double>(source.marks));
    state.counters["comments"] = benchmark::Counter(static_cast<double>(source.comments));
    const std::string name = "Export (" + std::to_string(markRows / 1000) + "k marks rows)";
    totals.Report(state, name.c_str());
}

} // namespace

BENCHMARK(BM_ExportReport)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
