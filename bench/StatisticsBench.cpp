// The statistics tab's whole-report figures on the main connection, beside
// one plain pass over the tree table that reads every row's size and name.
// The machine is shared, so the processor time of the figures and of the
// floor is reported too (cpu_ms, floor_cpu_ms): wall time alone mostly
// measures the other work.
#include "bench/BrowseReport.h"
#include "bench/FloorRatio.h"
#include "marks/uMarkPropagation.h"
#include "marks/uMarkStatistics.h"
#include "report/uCheckHelper.h"

#include <sqlite3.h>

#include <ctime>
#include <string>

namespace {

// 100,000 rows of whole subtrees from the top, as a user who marked and
// expanded some top folders leaves them.
constexpr char kFillMarks[] =
    "WITH RECURSIVE below(id, parent, depth) AS ("
    " SELECT ID_FILE, ID_PARENT, 1 FROM struct_drive_table WHERE ID_PARENT = -1"
    " UNION ALL"
    " SELECT s.ID_FILE, s.ID_PARENT, b.depth + 1 FROM struct_drive_table s"
    " JOIN below b ON s.ID_PARENT = b.id ORDER BY 3 DESC LIMIT 100000)"
    " INSERT INTO check_and_comment_map(fileID, checked, checkForFolder, id_parent)"
    " SELECT id, 0, 0, parent FROM below;";

constexpr char kFloor[] = "SELECT count(*), total(F_SIZE), total(length(F_NAME)) FROM struct_drive_table;";

// Arg 0: every other top-level folder ticked, the marks table small.
// Arg 1: the root ticked over 100,000 marks rows, so every row is ticked.
void BM_ReportStatistics(benchmark::State &state) {
    const bool wholeTree = state.range(0) == 1;
    const std::string &path = PreparedBrowseReport();
    if (path.empty()) {
        state.SkipWithError("no prepared report");
        return;
    }
    FreeCheckHelper();
    {
        BenchConnection conn(path);
        sqlite3 *db = conn.get();
        TInt64List changed;
        if (!conn.ok() || (wholeTree && !ExecSql(db, kFillMarks))) {
            state.SkipWithError("cannot fill the marks table");
            return;
        }
        if (wholeTree) {
            ApplyMark(db, CheckState::Ticked, changed, -1);
        } else {
            bool every = true;
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, "SELECT ID_FILE FROM struct_drive_table WHERE ID_PARENT = -1 AND IS_FOLDER = 1;", -1,
                               &st, nullptr);
            TInt64List folders;
            while (st && sqlite3_step(st) == SQLITE_ROW)
                folders.append(sqlite3_column_int64(st, 0));
            sqlite3_finalize(st);
            for (qint64 id : folders) {
                if (every)
                    ApplyMark(db, CheckState::Ticked, changed, id);
                every = !every;
            }
        }
        const int64_t rows = ScalarOf(db, "SELECT count(*) FROM struct_drive_table;");

        FloorRatio totals;
        MarkStatistics figures;
        double cpuSeconds = 0;
        double floorCpuSeconds = 0;
        const auto cpuOf = [](auto &&f, double &into) {
            const std::clock_t start = std::clock();
            f();
            into += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        };
        for (auto _ : state) {
            StatisticsOutcome outcome;
            int64_t floorRows = -1;
            double opSeconds = 0, floorSeconds = 0;
            TimeBoth(
                state.iterations(), [&] { cpuOf([&] { outcome = ReportStatistics(db); }, cpuSeconds); },
                [&] { cpuOf([&] { floorRows = ScalarOf(db, kFloor); }, floorCpuSeconds); }, opSeconds, floorSeconds);
            const int64_t ticked = outcome.figures.tickedFiles + outcome.figures.tickedFolders;
            if (outcome.result != StatisticsOutcome::Result::Done || floorRows != rows || ticked == 0 ||
                (wholeTree && ticked != rows)) {
                state.SkipWithError("the figures do not count what is ticked");
                break;
            }
            figures = outcome.figures;
            state.SetIterationTime(opSeconds);
            totals.Add(opSeconds, floorSeconds);
        }
        state.counters["ticked_files"] = benchmark::Counter(static_cast<double>(figures.tickedFiles));
        if (state.iterations() > 0) {
            const double n = static_cast<double>(state.iterations());
            state.counters["cpu_ms"] = benchmark::Counter(cpuSeconds * 1e3 / n);
            state.counters["floor_cpu_ms"] = benchmark::Counter(floorCpuSeconds * 1e3 / n);
        }
        totals.Report(state, wholeTree ? "statistics, root ticked" : "statistics, half the tops");
    }
    FreeCheckHelper();
}

} // namespace

BENCHMARK(BM_ReportStatistics)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
