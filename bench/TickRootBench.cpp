// Ticking the report root when 100,000 or 1,000,000 marks rows lie below it: the stored
// mark, the downward pass over every row, beside one UPDATE of every row; and undoing
// that tick, beside the tick as the viewer runs it (copying the rows for undo).
#include "bench/BenchReport.h"
#include "bench/BrowseReport.h"
#include "bench/FloorRatio.h"
#include "marks/uMarkHistory.h"
#include "marks/uMarkPropagation.h"
#include "report/uCheckHelper.h"
#include "report/utLoadThread.h"

#include <sqlite3.h>

#include <string>

namespace {

// Whole subtrees first, depth first from the top, as a user who marked and
// expanded some top folders leaves them; each row's parent is stored too.
std::string FillMarksSql(int64_t markRows) {
    return "WITH RECURSIVE below(id, parent, depth) AS ("
           " SELECT ID_FILE, ID_PARENT, 1 FROM struct_drive_table WHERE ID_PARENT = -1"
           " UNION ALL"
           " SELECT s.ID_FILE, s.ID_PARENT, b.depth + 1 FROM struct_drive_table s"
           " JOIN below b ON s.ID_PARENT = b.id ORDER BY 3 DESC LIMIT " +
           std::to_string(markRows) +
           ")"
           " INSERT INTO check_and_comment_map(fileID, checked, checkForFolder, id_parent)"
           " SELECT id, 0, 0, parent FROM below;"
           "INSERT INTO check_and_comment_map(fileID, checked, checkForFolder, id_parent)"
           " VALUES (-1, 2, 0, -1);";
}

constexpr char kResetMarks[] =
    "UPDATE check_and_comment_map SET checked = 0, checkForFolder = 0 WHERE fileID <> -1;"
    "UPDATE check_and_comment_map SET checked = 2, checkForFolder = 0 WHERE fileID = -1;";

// The least bare SQL with the same result: every marks row lies below the
// root, so its own row and one pass over all the others.
constexpr char kFloor[] =
    "UPDATE check_and_comment_map SET checked = 1, checkForFolder = 1 WHERE fileID = -1;"
    "UPDATE check_and_comment_map SET checked = 1 WHERE fileID <> -1;";

constexpr char kAllTicked[] =
    "SELECT count(*) = (SELECT count(*) FROM check_and_comment_map) FROM check_and_comment_map"
    " WHERE checked = 1;";

constexpr char kNoneTicked[] = "SELECT count(*) = 1 FROM check_and_comment_map WHERE checked <> 0;";

// The prepared report with markRows rows below the root, open inside one
// transaction as the viewer's main connection is; null (skipped) on failure.
// withUndo: the undo history's capture is in place, as in the viewer.
sqlite3 *OpenFilled(benchmark::State &state, int64_t markRows, bool withUndo) {
    const std::string path = (BenchScratchDir() / "marks.veskrep").string();
    if (!CopyReport(BenchReportPath(), path) || !PrepareReport(QString::fromStdString(path), {})) {
        state.SkipWithError("cannot prepare the report");
        return nullptr;
    }
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    bool ok = true;
    if (withUndo) {
        try {
            InstallUndoCapture(db);
        } catch (...) {
            ok = false;
        }
    }
    if (!ok || !ExecSql(db, "BEGIN TRANSACTION;") || !ExecSql(db, FillMarksSql(markRows).c_str()) ||
        ScalarOf(db, "SELECT count(*) FROM check_and_comment_map;") != markRows + 1) {
        state.SkipWithError("cannot fill the marks table");
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

void BM_TickRoot(benchmark::State &state) {
    const int64_t kMarkRows = state.range(0);
    sqlite3 *db = OpenFilled(state, kMarkRows, false);
    if (!db)
        return;
    state.counters["depth"] = benchmark::Counter(static_cast<double>(ScalarOf(
        db, "WITH RECURSIVE d(id, n) AS (SELECT fileID, 1 FROM check_and_comment_map WHERE id_parent = -1"
            " AND fileID <> -1 UNION ALL SELECT c.fileID, n + 1 FROM check_and_comment_map c JOIN d"
            " ON c.id_parent = d.id) SELECT max(n) FROM d;")));

    FloorRatio totals;
    for (auto _ : state) {
        TInt64List changed;
        bool ok = ExecSql(db, kResetMarks);
        const double opSeconds = TimeIt([&] { ApplyMark(db, CheckState::Ticked, changed, -1); });
        ok = ok && changed == TInt64List{-1} && ScalarOf(db, kAllTicked) == 1;
        ok = ok && ExecSql(db, kResetMarks);
        bool bare = false;
        const double floorSeconds = TimeIt([&] { bare = ExecSql(db, kFloor); });
        if (!ok || !bare || ScalarOf(db, kAllTicked) != 1) {
            state.SkipWithError("ticking the root did not tick every row");
            break;
        }
        state.SetIterationTime(opSeconds);
        totals.Add(opSeconds, floorSeconds);
    }
    totals.Report(state, ("ApplyMark(root, " + std::to_string(kMarkRows / 1000) + "k rows)").c_str());
    FreeCheckHelper();
    ExecSql(db, "ROLLBACK;");
    sqlite3_close(db);
}

} // namespace

// Undoing a root tick writes back every row the tick changed; the floor is the
// tick itself, with its rows copied for undo as the viewer does.
void BM_UndoTickRoot(benchmark::State &state) {
    const int64_t kMarkRows = state.range(0);
    sqlite3 *db = OpenFilled(state, kMarkRows, true);
    if (!db)
        return;
    FloorRatio totals;
    for (auto _ : state) {
        MarkHistory history;
        bool ok = ExecSql(db, kResetMarks);
        double tickSeconds = 0, undoSeconds = 0;
        try {
            tickSeconds = TimeIt([&] { history.Run(db, MarkOperation::Mark(-1, CheckState::Ticked)); });
            ok = ok && ScalarOf(db, kAllTicked) == 1;
            undoSeconds = TimeIt([&] { history.Run(db, MarkOperation::Undo()); });
            ok = ok && ScalarOf(db, kNoneTicked) == 1 && history.CanRedo();
            DropSlotsAfter(db, 0);
        } catch (...) {
            ok = false;
        }
        if (!ok) {
            state.SkipWithError("the undo did not bring back every row");
            break;
        }
        state.SetIterationTime(undoSeconds);
        totals.Add(undoSeconds, tickSeconds);
    }
    totals.Report(state, ("Undo(root tick, " + std::to_string(kMarkRows / 1000) + "k rows)").c_str());
    FreeCheckHelper();
    ExecSql(db, "ROLLBACK;");
    sqlite3_close(db);
}

BENCHMARK(BM_TickRoot)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoTickRoot)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);
