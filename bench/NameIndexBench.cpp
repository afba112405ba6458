// The name index on the benchmark report: building it (folded names into a
// contentless trigram table of a side file, merged, renamed into place)
// beside the bare INSERT ... SELECT of the raw names into such a table,
// merged; and the fast search through it, count and first page from one
// statement, as the viewer runs it once the index is ready, beside the bare
// SQL it needs:
// the index's candidates for the same phrase counted, then the first page
// of those rows read from the table; for a search by extension, its count
// read from the index's table of extensions, then the first page of the
// phrase's matches read from the table.
#include "bench/BenchReport.h"
#include "bench/BrowseReport.h"
#include "bench/FloorRatio.h"
#include "platform/CheckTree.h"
#include "search/uNameIndex.h"
#include "search/uSearchFunctions.h"
#include "search/utContinueSearchThread.h"

#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kPageLimit = 1000;

volatile uint64_t g_sink = 0;

std::string IndexPath() { return (BenchScratchDir() / "report.names").string(); }

// The index of the prepared report, built once per run; its build time in
// seconds, negative when it failed.
double EnsureIndex() {
    static const double seconds = [] {
        std::atomic_bool cancel{false};
        TNameIndexBuild result = TNameIndexBuild::Failed;
        const double s = TimeIt([&] {
            result = BuildNameIndex(QString::fromStdString(PreparedBrowseReport()),
                                    QString::fromStdString(IndexPath()), cancel);
        });
        return result == TNameIndexBuild::Built ? s : -1.0;
    }();
    return seconds;
}

// The bare build: the names as stored, into a fresh table of the same kind,
// with the build's two settings (pending trigrams kept up to 64 MB, no
// merging as it goes: faster than SQLite's defaults), merged once at its end.
bool BareBuild(const std::string &report, const std::string &target) {
    std::error_code ec;
    std::filesystem::remove(target, ec);
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    sqlite3_stmt *attach = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS src;", -1, &attach, nullptr) == SQLITE_OK &&
         sqlite3_bind_text(attach, 1, report.c_str(), -1, SQLITE_STATIC) == SQLITE_OK &&
         sqlite3_step(attach) == SQLITE_DONE;
    sqlite3_finalize(attach);
    ok = ok && ExecSql(db, "BEGIN TRANSACTION;") &&
         ExecSql(db, "CREATE VIRTUAL TABLE names USING fts5(name, content='', columnsize=0,"
                     " tokenize='trigram case_sensitive 1');") &&
         ExecSql(db, "INSERT INTO names (names, rank) VALUES ('hashsize', 67108864);"
                     "INSERT INTO names (names, rank) VALUES ('automerge', 0);") &&
         ExecSql(db, "INSERT INTO names (rowid, name) SELECT rowid, F_NAME FROM src.struct_drive_table"
                     " WHERE F_NAME IS NOT NULL;") &&
         ExecSql(db, "INSERT INTO names (names) VALUES ('optimize');") && ExecSql(db, "COMMIT;");
    sqlite3_close(db);
    std::filesystem::remove(target, ec);
    return ok;
}

void BM_NameIndexBuild(benchmark::State &state) {
    const std::string &report = PreparedBrowseReport();
    if (report.empty()) {
        state.SkipWithError("cannot prepare the report");
        return;
    }
    FloorRatio totals;
    for (auto _ : state) {
        const double op = EnsureIndex();
        bool bare = false;
        const double floor = TimeIt([&] { bare = BareBuild(report, IndexPath() + ".floor"); });
        if (op < 0 || !bare) {
            state.SkipWithError("the index was not built");
            break;
        }
        state.SetIterationTime(op);
        totals.Add(op, floor);
    }
    state.counters["index_mb"] =
        benchmark::Counter(static_cast<double>(std::filesystem::file_size(IndexPath())) / 1e6);
    totals.Report(state, "Name index build");
}

// The first page of the search as the window shows it.
struct ShownPage {
    TSearchPage page;
    std::unique_ptr<CheckTree> fileList = std::make_unique<CheckTree>();
    ~ShownPage() { fileList.reset(); }
};

// The bare SQL: the candidates of the same expression counted on the index,
// then up to a page of those rows read from the report by rowid.
bool BareIndexed(sqlite3 *report, sqlite3 *index, const QByteArray &expression, int64_t &candidates) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(index, "SELECT rowid FROM names WHERE names MATCH ?;", -1, &st, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(st, 1, expression.constData(), static_cast<int>(expression.size()), SQLITE_STATIC);
    std::string page = "SELECT * FROM struct_drive_table WHERE rowid IN (";
    candidates = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (candidates++ < kPageLimit)
            page += std::to_string(sqlite3_column_int64(st, 0)) + ",";
    }
    sqlite3_finalize(st);
    page.back() = page.back() == ',' ? ')' : page.back();
    if (candidates == 0)
        return true;
    const int64_t rows = StepAllColumns(report, page);
    g_sink = g_sink + static_cast<uint64_t>(rows);
    return rows > 0;
}

// The bare SQL of a search by extension: its count looked up, then the
// phrase's first page of matches read from the report by rowid.
bool BareByExtension(sqlite3 *report, sqlite3 *index, const std::string &extension, int64_t &counted) {
    sqlite3_stmt *st = nullptr;
    counted = -1;
    if (sqlite3_prepare_v2(index, "SELECT n FROM extensions WHERE ext = ?;", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(st, 1, extension.c_str(), -1, SQLITE_STATIC) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        counted = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    const std::string phrase = "\"." + extension + "\x01\"";
    std::string page = "SELECT * FROM struct_drive_table WHERE rowid IN (";
    if (counted < 0 || sqlite3_prepare_v2(index, "SELECT rowid FROM names WHERE names MATCH ? ORDER BY rowid LIMIT ?;",
                                          -1, &st, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(st, 1, phrase.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, kPageLimit);
    while (sqlite3_step(st) == SQLITE_ROW)
        page += std::to_string(sqlite3_column_int64(st, 0)) + ",";
    sqlite3_finalize(st);
    if (page.back() != ',')
        return true;
    page.back() = ')';
    const int64_t rows = StepAllColumns(report, page);
    g_sink = g_sink + static_cast<uint64_t>(rows);
    return rows > 0;
}

QString RareAsciiName(sqlite3 *db) {
    sqlite3_stmt *st = nullptr;
    QString name;
    if (sqlite3_prepare_v2(db,
                           "SELECT F_NAME FROM struct_drive_table WHERE F_NAME NOT GLOB '*[*;,_]*'"
                           " AND F_NAME NOT GLOB '*[^ -~]*' AND length(F_NAME) >= 6"
                           " GROUP BY lower(F_NAME) HAVING count(*) = 1"
                           " AND min(rowid) > (SELECT max(rowid) / 2 FROM struct_drive_table) LIMIT 1;",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return name;
}

// extension: the one a search by extension asks for, null for other texts.
void BM_FastSearchIndexed(benchmark::State &state, const char *text, const char *label, const char *extension) {
    if (EnsureIndex() < 0) {
        state.SkipWithError("the index was not built");
        return;
    }
    BenchConnection conn(PreparedBrowseReport());
    sqlite3 *indexDb = nullptr;
    if (!conn.ok() ||
        sqlite3_open_v2(IndexPath().c_str(), &indexDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(indexDb);
        state.SkipWithError("cannot open the report or its index");
        return;
    }
    sqlite3 *db = conn.get();
    EnsureSearchFunctions(db);
    const QString searchText = *text ? QString::fromUtf8(text) : RareAsciiName(db);
    std::unique_ptr<TNameIndex> index = TNameIndex::Open(db, QString::fromStdString(IndexPath()));
    const QByteArray expression = TNameIndex::MatchExpression(searchText);
    if (!index || expression.isEmpty()) {
        sqlite3_close(indexDb);
        state.SkipWithError("the index does not answer this search");
        return;
    }
    FloorRatio totals;
    int64_t found = -1;
    for (auto _ : state) {
        auto shown = std::make_unique<ShownPage>();
        qint64 count = -1;
        TPageOutcome outcome;
        bool usedIndex = false;
        const double op = TimeIt([&] {
            SqliteStatement st = PrepareSearch(db, BuildCountedFastSearchQuery(db, searchText, index.get(), &usedIndex));
            if (!st)
                return;
            TSearchPage &page = shown->page;
            page.selectAll = MakeSelectAllRecord(db);
            CheckNode *selectAll = AddNode(*shown->fileList, nullptr, page.selectAll.get());
            shown->fileList->BeginUpdate();
            // The count arrives with the first row, read by the page loader as in the viewer.
            outcome = LoadResultPage(db, st.get(), *shown->fileList, selectAll, kPageLimit, page, [](int) {});
            count = std::max<qint64>(outcome.total, 0);
            shown->fileList->EndUpdate();
        });
        int64_t candidates = 0;
        bool bare = false;
        const double floor = TimeIt([&] {
            bare = extension ? BareByExtension(db, indexDb, extension, candidates)
                             : BareIndexed(db, indexDb, expression, candidates);
        });
        shown.reset();
        if (!usedIndex || !bare || count < 0 || outcome.added != std::min<qint64>(count, kPageLimit) ||
            (extension ? candidates > count : candidates < count)) {
            state.SkipWithError("the indexed search did not count and page its results whole");
            break;
        }
        found = count;
        state.SetIterationTime(op);
        totals.Add(op, floor);
    }
    sqlite3_close(indexDb);
    state.counters["found"] = benchmark::Counter(static_cast<double>(found));
    totals.Report(state, (std::string("Indexed search ") + label).c_str());
}

} // namespace

BENCHMARK(BM_NameIndexBuild)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FastSearchIndexed, many, "*.jpg", "*.jpg", "jpg")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FastSearchIndexed, cyrillic, "дети*", "дети*", nullptr)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FastSearchIndexed, tested, "*.jp?", "*.jp?", nullptr)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FastSearchIndexed, rare, "", "rare name", nullptr)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
