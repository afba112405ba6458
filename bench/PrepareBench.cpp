// Preparing a report: the viewer's eight indexes, its marks table and that
// table's two indexes, beside the same statements run bare in one transaction.
#include "bench/BenchReport.h"
#include "bench/FloorRatio.h"
#include "report/utLoadThread.h"

#include <sqlite3.h>

#include <string>

namespace {

bool BarePreparation(const std::string &path) {
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const PreparationStep &step : kPreparationSteps)
        ok = ok && sqlite3_exec(db, step.sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Indexes and tables in the file, to see that both runs built the same objects.
int SchemaObjects(const std::string &path) {
    sqlite3 *db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master;", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return count;
}

void BM_PrepareReport(benchmark::State &state) {
    const std::string &source = BenchReportPath();
    const std::string op = (BenchScratchDir() / "prepare-op.veskrep").string();
    const std::string floor = (BenchScratchDir() / "prepare-floor.veskrep").string();
    FloorRatio totals;
    for (auto _ : state) {
        if (!CopyReport(source, op) || !CopyReport(source, floor)) {
            state.SkipWithError("cannot copy the report");
            break;
        }
        int texts = 0;
        bool prepared = false, bare = false;
        const auto runOp = [&] {
            prepared = PrepareReport(QString::fromStdString(op), [&texts](const QString &) { ++texts; });
        };
        const auto runFloor = [&] { bare = BarePreparation(floor); };
        double opSeconds = 0, floorSeconds = 0;
        TimeBoth(state.iterations(), runOp, runFloor, opSeconds, floorSeconds);
        // Nine steps told (and each index's progress besides); two tables of the
        // producer, eight indexes, the marks table and its two indexes.
        if (!prepared || !bare || texts < 9 || SchemaObjects(op) != 13 || SchemaObjects(floor) != 13) {
            state.SkipWithError("the preparation did not build every object");
            break;
        }
        state.SetIterationTime(opSeconds);
        totals.Add(opSeconds, floorSeconds);
    }
    totals.Report(state, "PrepareReport");
}

} // namespace

BENCHMARK(BM_PrepareReport)->UseManualTime()->Unit(benchmark::kMillisecond);
