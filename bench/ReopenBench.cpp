// Reopening a report the viewer prepared before: from the open command to the
// root's children in the tree, beside opening a connection and reading those
// children bare. A second row opens the same report after a change the
// viewer did not make, which checks its pages first.
#include "bench/BenchReport.h"
#include "bench/BrowseReport.h"
#include "bench/FloorRatio.h"
#include "browse/uDirectoryList.h"
#include "browse/utExpand.h"
#include "platform/CheckTree.h"
#include "report/ReportFile.h"
#include "report/SeenWholeKeeper.h"
#include "report/uCheckHelper.h"
#include "report/utLoadThread.h"

#include <QString>

#include <memory>
#include <string>

namespace {

// What the window does between the open command and the tree: the file's
// check, the preparation, the main connection inside its transaction with
// the stamp kept current, the root and its children. The children loaded,
// -1 when a step failed.
int ReopenAsTheWindowDoes(const std::string &path, const QString &store, bool *checked) {
    const QString qpath = QString::fromStdString(path);
    if (EvaluateReportFile(qpath, {}, false) != ReportCheckOutcome::Accepted)
        return -1;
    WholeState whole;
    whole.seenWhole = SeenWholeStamp(qpath, store);
    if (!PrepareReport(qpath, [](const QString &) {}, nullptr, &whole) || !whole.now)
        return -1;
    *checked = whole.readWhole;
    RememberSeenWhole(qpath, *whole.now, store);
    SqliteConnection db = OpenConnection(qpath);
    if (!db)
        return -1;
    const SeenWholeKeeper keeper(db.get(), qpath, *whole.now, store);
    if (!keeper.Trusted() || !ExecSql(db.get(), "BEGIN TRANSACTION;"))
        return -1;
    int loaded = -1;
    {
        CheckTree tree;
        std::unique_ptr<TDirectoryList> root = MakeReportRoot(db.get(), qpath);
        CheckNode *node = AddReportRootNode(db.get(), tree, *root);
        loaded = LoadFolderChildren(db.get(), tree, node, *root);
        tree.Clear(); // the nodes go before the records they refer to
    }
    FreeCheckHelper();
    return loaded;
}

int64_t BareRootChildren(const std::string &path) {
    BenchConnection conn(path);
    return conn.ok() ? StepAllColumns(conn.get(), FolderChildrenQuery(kReportRootId)) : -1;
}

// state.range(0): 1 when the viewer saw the file whole last, 0 when another
// program changed it since (the stamp kept is not the file's).
void BM_Reopen(benchmark::State &state) {
    const std::string &path = PreparedBrowseReport();
    const bool known = state.range(0) == 1;
    const QString store = QString::fromStdString((BenchScratchDir() / "seen-whole.ini").string());
    int64_t expected = -1;
    {
        BenchConnection conn(path);
        expected = conn.ok() ? ScalarOf(conn.get(), "SELECT count(*) FROM struct_drive_table WHERE ID_PARENT = -1;")
                             : -1;
    }
    bool checked = false;
    // The viewer prepared it before: its stamp is kept.
    if (ReopenAsTheWindowDoes(path, store, &checked) != expected) {
        state.SkipWithError("cannot open the prepared report");
        return;
    }
    FloorRatio totals;
    for (auto _ : state) {
        if (!known) {
            state.PauseTiming();
            std::optional<ReportStamp> stamp = ReadReportStamp(QString::fromStdString(path));
            if (stamp) {
                ++stamp->changeCounter;
                RememberSeenWhole(QString::fromStdString(path), *stamp, store);
            }
            state.ResumeTiming();
        }
        int loaded = 0;
        int64_t rows = 0;
        double opSeconds = 0, floorSeconds = 0;
        const auto op = [&] { loaded = ReopenAsTheWindowDoes(path, store, &checked); };
        const auto floor = [&] { rows = BareRootChildren(path); };
        TimeBoth(state.iterations(), op, floor, opSeconds, floorSeconds);
        if (loaded != expected || rows != expected || checked == known) {
            state.SkipWithError(known ? "the reopening read the file whole" : "the changed file was not checked");
            break;
        }
        state.SetIterationTime(opSeconds);
        totals.Add(opSeconds, floorSeconds);
    }
    state.counters["children"] = benchmark::Counter(static_cast<double>(expected));
    totals.Report(state, known ? "Reopen prepared report" : "Reopen changed report");
}

} // namespace

BENCHMARK(BM_Reopen)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reopen)->Arg(0)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
