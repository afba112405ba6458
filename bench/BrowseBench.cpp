// Browsing the 1,000,000-row report: expanding the root, and focusing the
// widest folder (about a tenth of all rows), each beside the bare SQL it
// needs; and the memory a loaded child costs.
#include "bench/BenchReport.h"
#include "bench/BrowseReport.h"
#include "bench/FloorRatio.h"
#include "browse/uDirectoryList.h"
#include "browse/utAddingFiles.h"
#include "browse/utExpand.h"
#include "platform/CheckTree.h"
#include "report/TreeRow.h"
#include "report/uCheckHelper.h"
#include "marks/uMarkStates.h"

#include <QString>

#ifdef _WIN32
#include <windows.h>
#endif
#include <malloc.h>
#include <memory>
#include <string>

namespace {

// Heap bytes in use, SQLite's own allocations (its page cache) left out:
// they belong to the connection, not to the loaded children. On Windows
// the C runtime's heap is walked for its blocks in use.
double HeapBytesOutsideSqlite() {
#ifdef _WIN32
    double inUse = 0;
    const HANDLE heap = reinterpret_cast<HANDLE>(_get_heap_handle());
    PROCESS_HEAP_ENTRY entry{};
    HeapLock(heap);
    while (HeapWalk(heap, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            inUse += static_cast<double>(entry.cbData);
    HeapUnlock(heap);
#else
    const struct mallinfo2 m = mallinfo2();
    const double inUse = static_cast<double>(m.uordblks + m.hblkhd);
#endif
    return inUse - static_cast<double>(sqlite3_memory_used());
}

// A fresh folder tree holding only the report root, as after opening.
struct FreshTree {
    FreshTree(sqlite3 *db, const std::string &path)
        : tree(std::make_unique<CheckTree>()), root(MakeReportRoot(db, QString::fromStdString(path))) {
        rootNode = AddReportRootNode(db, *tree, *root);
    }
    // The nodes go before the records they refer to.
    ~FreshTree() {
        tree.reset();
        root.reset();
    }
    std::unique_ptr<CheckTree> tree;
    std::unique_ptr<TDirectoryList> root;
    CheckNode *rootNode = nullptr;
};

// Marks rows a user leaves behind, stored for rows below the top level and
// unticked, so that loading changes no state and writes nothing.
std::string FillMarksSql(int64_t rows) {
    return "INSERT INTO check_and_comment_map(fileID, checked, checkForFolder, id_parent)"
           " SELECT ID_FILE, 0, 0, ID_PARENT FROM struct_drive_table WHERE ID_PARENT <> -1 LIMIT " +
           std::to_string(rows) + ";";
}

// state.range(0) marks rows are stored (inside the connection's transaction).
void BM_BrowseExpandRoot(benchmark::State &state) {
    const std::string &path = PreparedBrowseReport();
    BenchConnection conn(path);
    if (!conn.ok()) {
        state.SkipWithError("cannot open the prepared report");
        return;
    }
    sqlite3 *db = conn.get();
    const int64_t markRows = state.range(0);
    if (markRows > 0 &&
        (sqlite3_exec(db, FillMarksSql(markRows).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
         ScalarOf(db, "SELECT count(*) FROM check_and_comment_map;") != markRows)) {
        state.SkipWithError("cannot store the marks rows");
        return;
    }
    // One mark read of the loader and the filler, by the item's id.
    {
        CheckState mark, whole;
        ReadMark(db, 0, mark, whole);
        state.counters["mark_read_us"] = benchmark::Counter(TimeIt([&] { ReadMark(db, 0, mark, whole); }) * 1e6);
    }
    const std::string query = FolderChildrenQuery(kReportRootId);
    const int64_t expected = ScalarOf(db, "SELECT count(*) FROM struct_drive_table WHERE ID_PARENT = -1;");

    FloorRatio totals;
    double probeSeconds = 0;
    for (auto _ : state) {
        FreshTree fresh(db, path);
        int loaded = 0;
        int64_t rows = 0, probed = 0;
        double opSeconds = 0, floorSeconds = 0;
        TimeBoth(
            state.iterations(), [&] { loaded = LoadFolderChildren(db, *fresh.tree, fresh.rootNode, *fresh.root); },
            [&] { rows = StepAllColumns(db, query); }, opSeconds, floorSeconds);
        probeSeconds += TimeIt([&] { probed = StepChildrenWithProbes(db, kReportRootId); });
        if (loaded != expected || rows != expected || probed != expected ||
            static_cast<int64_t>(fresh.root->Children().size()) != expected) {
            state.SkipWithError("the root did not load every top-level row");
            break;
        }
        state.SetIterationTime(opSeconds);
        totals.Add(opSeconds, floorSeconds);
    }
    state.counters["children"] = benchmark::Counter(static_cast<double>(expected));
    if (state.iterations() > 0)
        state.counters["probes_floor_ms"] = benchmark::Counter(probeSeconds / state.iterations() * 1e3);
    const std::string name =
        markRows > 0 ? "Expand root, " + std::to_string(markRows) + " marks" : std::string("Expand root");
    totals.Report(state, name.c_str());
}

// The time, floor and ratio of one part under its own counter names; the
// summary gets a line for it too.
void ReportPart(benchmark::State &state, const FloorRatio &part, double opTotal, const char *name,
                const std::string &prefix) {
    part.Report(state, name);
    state.counters[prefix + "_floor_ms"] = state.counters["floor_ms"];
    state.counters[prefix + "_ratio"] = state.counters["ratio"];
    if (state.iterations() > 0)
        state.counters[prefix + "_ms"] = benchmark::Counter(opTotal / state.iterations() * 1e3);
}

void BM_BrowseFocusWideFolder(benchmark::State &state) {
    const std::string &path = PreparedBrowseReport();
    BenchConnection conn(path);
    if (!conn.ok()) {
        state.SkipWithError("cannot open the prepared report");
        return;
    }
    sqlite3 *db = conn.get();
    // The folder with the most children: the generator's camera folder.
    const int64_t folderId = ScalarOf(
        db, "SELECT ID_PARENT FROM struct_drive_table GROUP BY ID_PARENT ORDER BY count(*) DESC LIMIT 1;");
    const int64_t expected =
        ScalarOf(db, "SELECT count(*) FROM struct_drive_table WHERE ID_PARENT = " + std::to_string(folderId) + ";");
    const std::string query = FolderChildrenQuery(folderId);
    const std::string folderRow = TreeSelectText<TreeSelect::Folder, " FROM struct_drive_table WHERE ID_FILE = ">() +
                                  std::to_string(folderId) + ";";

    FloorRatio load, fill, both;
    double loadTotal = 0, fillTotal = 0, probeSeconds = 0, freeSeconds = 0;
    double loadBytes = 0, fillBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<FreshTree>(db, path);
        sqlite3_stmt *row = nullptr;
        sqlite3_prepare_v2(db, folderRow.c_str(), -1, &row, nullptr);
        CheckNode *folderNode = nullptr;
        if (row && sqlite3_step(row) == SQLITE_ROW)
            folderNode = AttachChild(*fresh->root, db, *fresh->tree, RecordFromRow(db, row), fresh->rootNode);
        sqlite3_finalize(row);
        TDirectoryList *folder = RecordOfNode(*fresh->tree, folderNode);
        auto fileList = std::make_unique<CheckTree>();
        state.ResumeTiming();
        if (!folder) {
            state.SkipWithError("cannot read the folder's row");
            break;
        }

        int loaded = 0, added = 0, progressCalls = 0;
        int64_t rows = 0, marks = 0, probed = 0;
        double loadSeconds = 0, fillSeconds = 0, loadFloor = 0, fillFloor = 0;
        const double beforeLoad = HeapBytesOutsideSqlite();
        TimeBoth(
            state.iterations(), [&] { loaded = LoadFolderChildren(db, *fresh->tree, folderNode, *folder); },
            [&] { rows = StepAllColumns(db, query); }, loadSeconds, loadFloor);
        const double afterLoad = HeapBytesOutsideSqlite();
        TimeBoth(
            state.iterations(),
            [&] {
                // As when the user focuses the folder: the load and the fill in one job.
                added = FillFileList(
                    db, *fileList, folderNode, *fresh->tree, *folder,
                    [&](qint64 remaining) {
                        ++progressCalls;
                        benchmark::DoNotOptimize(AddingFilesText(remaining));
                    },
                    nullptr, true);
            },
            [&] { marks = ReadChildrenMarks(db, folderId); }, fillSeconds, fillFloor);
        const double afterFill = HeapBytesOutsideSqlite();
        probeSeconds += TimeIt([&] { probed = StepChildrenWithProbes(db, folderId); });

        const bool whole = loaded == expected && rows == expected && probed == expected && added == expected &&
                           fileList->TotalCount() == expected && marks >= 0 &&
                           progressCalls == (expected + 499) / 500;
        freeSeconds += TimeIt([&] {
            fileList.reset();
            fresh.reset();
        });
        if (!whole) {
            state.SkipWithError("the folder was not loaded and listed whole");
            break;
        }
        loadBytes = (afterLoad - beforeLoad) / loaded;
        fillBytes = (afterFill - afterLoad) / added;
        state.SetIterationTime(loadSeconds + fillSeconds);
        load.Add(loadSeconds, loadFloor);
        fill.Add(fillSeconds, fillFloor);
        both.Add(loadSeconds + fillSeconds, loadFloor + fillFloor);
        loadTotal += loadSeconds;
        fillTotal += fillSeconds;
    }
    if (state.iterations() == 0)
        return;
    state.counters["children"] = benchmark::Counter(static_cast<double>(expected));
    state.counters["bytes_per_child"] = benchmark::Counter(loadBytes);
    state.counters["fill_bytes_per_child"] = benchmark::Counter(fillBytes);
    state.counters["probes_floor_ms"] = benchmark::Counter(probeSeconds / state.iterations() * 1e3);
    state.counters["free_ms"] = benchmark::Counter(freeSeconds / state.iterations() * 1e3);
    ReportPart(state, load, loadTotal, "Load widest folder", "load");
    ReportPart(state, fill, fillTotal, "Fill file list", "fill");
    both.Report(state, "Focus widest folder");
}

} // namespace

BENCHMARK(BM_BrowseExpandRoot)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowseExpandRoot)->Arg(100'000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowseFocusWideFolder)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
