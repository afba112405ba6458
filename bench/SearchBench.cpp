// Fast search on the 1,000,000-row report: preparing its statement, counting
// the results to their end and loading the first page into a fresh file list
// (records, nodes and each result's effective mark), beside the floor: the
// same SELECT with SQLite's plain LIKE (letters A to Z folded only), run bare:
// counted, then its first page of rows read. The difference is what folding
// every cased letter costs.
#include "bench/BrowseReport.h"
#include "bench/FloorRatio.h"
#include "browse/uDirectoryList.h"
#include "platform/CheckTree.h"
#include "search/uSearchFunctions.h"
#include "search/uSearchQuery.h"
#include "search/utContinueSearchThread.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr int kPageLimit = 1000;

// Keeps the column reads of the floor from being optimised away.
volatile uint64_t g_sink = 0;

// Every column of the current row, read by its stored type as the page
// loader reads them.
uint64_t ReadRow(sqlite3_stmt *st) {
    uint64_t sum = 0;
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        if (sqlite3_column_type(st, i) == SQLITE_TEXT) {
            const unsigned char *text = sqlite3_column_text(st, i);
            const int bytes = sqlite3_column_bytes(st, i);
            sum += static_cast<uint64_t>(bytes) + (text && bytes > 0 ? text[0] : 0);
        } else {
            sum += static_cast<uint64_t>(sqlite3_column_int64(st, i));
        }
    }
    return sum;
}

// The search's values as UTF-8, converted before the timing starts.
QList<QByteArray> Utf8Params(const TSearchQuery &query) {
    QList<QByteArray> out;
    for (const QVariant &v : query.params)
        out << v.toString().toUtf8();
    return out;
}

// The floor's statement: the fast search's patterns under SQLite's own LIKE.
QByteArray PlainLikeText(qsizetype patterns) {
    QByteArray conditions;
    for (qsizetype i = 0; i < patterns; ++i)
        conditions += " sdt.F_NAME like ? ESCAPE '\\' or";
    conditions.chop(3);
    return QByteArray(kSearchColumns) + " FROM  struct_drive_table as sdt    WHERE (" + conditions + " );";
}

struct BareOutcome {
    int64_t count = -1;
    int64_t pageRows = 0;
};

// The bare statement: prepared, bound and stepped to its end.
sqlite3_stmt *BareCount(sqlite3 *db, const QByteArray &text, const QList<QByteArray> &params, BareOutcome &out) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    for (int i = 0; i < params.size(); ++i)
        sqlite3_bind_text(st, i + 1, params[i].constData(), static_cast<int>(params[i].size()), SQLITE_STATIC);
    out.count = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++out.count;
    return st;
}

// The first page of the bare statement: up to the limit of rows, every column read.
void BarePage(sqlite3_stmt *st, BareOutcome &out) {
    uint64_t sum = 0;
    while (out.pageRows < kPageLimit && sqlite3_step(st) == SQLITE_ROW) {
        sum += ReadRow(st);
        ++out.pageRows;
    }
    g_sink = g_sink + sum;
}

// One page as the search shows it; the nodes go before the records they refer to.
struct ShownPage {
    TSearchPage page;
    std::unique_ptr<CheckTree> fileList = std::make_unique<CheckTree>();
    ~ShownPage() { fileList.reset(); }
};

struct Parts {
    FloorRatio count, page, both;
    double countTotal = 0, pageTotal = 0;
};

void ReportPart(benchmark::State &state, const FloorRatio &part, double opTotal, const std::string &name,
                const std::string &prefix) {
    part.Report(state, name.c_str());
    state.counters[prefix + "_floor_ms"] = state.counters["floor_ms"];
    state.counters[prefix + "_ratio"] = state.counters["ratio"];
    if (state.iterations() > 0)
        state.counters[prefix + "_ms"] = benchmark::Counter(opTotal / state.iterations() * 1e3);
}

// A name of printable ASCII that only one row bears (letters A to Z compared
// without regard to case), without the characters the fast search reads as
// separators or wildcards; picked from the second half of the rows. Folding
// finds no more rows for it than the floor does.
QString RareName(sqlite3 *db) {
    sqlite3_stmt *st = nullptr;
    QString name;
    if (sqlite3_prepare_v2(db,
                           "SELECT F_NAME FROM struct_drive_table WHERE F_NAME NOT GLOB '*[*;,_]*'"
                           " AND F_NAME NOT GLOB '*[^ -~]*'"
                           " GROUP BY lower(F_NAME) HAVING count(*) = 1"
                           " AND min(rowid) > (SELECT max(rowid) / 2 FROM struct_drive_table) LIMIT 1;",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                                 sqlite3_column_bytes(st, 0));
    sqlite3_finalize(st);
    return name;
}

// text empty: search for a rare name instead.
void BM_FastSearch(benchmark::State &state, const char *text, const char *label) {
    const std::string &path = PreparedBrowseReport();
    BenchConnection conn(path);
    if (!conn.ok()) {
        state.SkipWithError("cannot open the prepared report");
        return;
    }
    sqlite3 *db = conn.get();
    const QString searchText = *text ? QString::fromUtf8(text) : RareName(db);
    if (searchText.isEmpty()) {
        state.SkipWithError("no rare name in the report");
        return;
    }
    const TSearchQuery query = BuildFastSearchQuery(searchText);
    const QList<QByteArray> params = Utf8Params(query);
    const QByteArray floorText = PlainLikeText(params.size());
    EnsureSearchFunctions(db);

    Parts parts;
    int64_t found = -1;
    for (auto _ : state) {
        auto shown = std::make_unique<ShownPage>();
        SqliteStatement statement;
        qint64 count = 0;
        TPageOutcome outcome;
        int messages = 0;
        BareOutcome bare;
        sqlite3_stmt *bareSt = nullptr;

        // The operation and its floor take turns at going first, so that
        // neither always meets the colder cache.
        const auto opCount = [&] {
            statement = PrepareSearch(db, query);
            count = CountSearchRows(statement.get());
        };
        const auto opPage = [&] {
            TSearchPage &page = shown->page;
            CheckTree &fileList = *shown->fileList;
            page.selectAll = MakeSelectAllRecord(db);
            CheckNode *selectAll = AddNode(fileList, nullptr, page.selectAll.get());
            fileList.BeginUpdate();
            outcome = LoadResultPage(db, statement.get(), fileList, selectAll, kPageLimit, page,
                                     [&](int) { ++messages; });
            fileList.EndUpdate();
        };
        const auto floorCount = [&] { bareSt = BareCount(db, floorText, params, bare); };
        const auto floorPage = [&] { BarePage(bareSt, bare); };

        double countOp = 0, pageOp = 0, countFloor = 0, pageFloor = 0;
        if (state.iterations() % 2 == 0) {
            countOp = TimeIt(opCount);
            pageOp = TimeIt(opPage);
            countFloor = TimeIt(floorCount);
            pageFloor = bareSt ? TimeIt(floorPage) : 0;
        } else {
            countFloor = TimeIt(floorCount);
            pageFloor = bareSt ? TimeIt(floorPage) : 0;
            countOp = TimeIt(opCount);
            pageOp = TimeIt(opPage);
        }
        const bool bareRan = bareSt != nullptr;
        sqlite3_finalize(bareSt);

        // Folding finds at least what the floor finds; the floor's page is
        // as full as its own count allows.
        const int64_t expectedPage = std::min<int64_t>(count, kPageLimit);
        const bool whole = statement && bareRan && count >= bare.count && outcome.added == expectedPage &&
                           bare.pageRows == std::min<int64_t>(bare.count, kPageLimit) &&
                           shown->fileList->TotalCount() == expectedPage + 1 &&
                           static_cast<int64_t>(shown->page.results.size()) == expectedPage &&
                           outcome.ended == (count < kPageLimit) && messages >= outcome.added;
        // Destroyed outside the timed parts.
        statement.reset();
        shown.reset();
        if (!whole) {
            state.SkipWithError("the search did not count and page its results whole");
            break;
        }
        found = count;
        state.SetIterationTime(countOp + pageOp);
        parts.count.Add(countOp, countFloor);
        parts.page.Add(pageOp, pageFloor);
        parts.both.Add(countOp + pageOp, countFloor + pageFloor);
        parts.countTotal += countOp;
        parts.pageTotal += pageOp;
    }
    if (state.iterations() == 0 || found < 0)
        return;
    state.counters["found"] = benchmark::Counter(static_cast<double>(found));
    const std::string name = std::string("Fast search ") + label;
    ReportPart(state, parts.count, parts.countTotal, name + ": count", "count");
    ReportPart(state, parts.page, parts.pageTotal, name + ": page", "page");
    parts.both.Report(state, name.c_str());
}

} // namespace

BENCHMARK_CAPTURE(BM_FastSearch, many, "*.jpg", "*.jpg")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FastSearch, cyrillic, "дети*", "дети*")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FastSearch, rare, "", "rare name")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
