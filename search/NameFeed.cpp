#include "search/NameFeed.h"

#include "report/SqliteHandles.h"
#include "search/TableFunction.h"

#include <new>

#include <sqlite3.h>

namespace {

constexpr char kFeedType[] = "kiln_name_feed";
constexpr int kIdColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kFeedArgument = 2;

struct FeedCursor {
    sqlite3_vtab_cursor base{};
    TNameFeed *feed = nullptr;
    qint64 id = 0;
    const char *name = nullptr;
    bool ended = true;
};

int Advance(FeedCursor *cursor) {
    cursor->ended = !cursor->feed || !cursor->feed->Next(cursor->id, cursor->name);
    if (!cursor->ended || !cursor->feed || !cursor->feed->Failed())
        return SQLITE_OK;
    sqlite3_free(cursor->base.pVtab->zErrMsg);
    cursor->base.pVtab->zErrMsg = sqlite3_mprintf("kiln_name_feed: the names could not be read");
    return SQLITE_ERROR;
}

int FeedConnect(sqlite3 *db, void *, int, const char *const *, sqlite3_vtab **table, char **) {
    return ConnectTableFunction(db, "CREATE TABLE x(id INTEGER, name TEXT, feed HIDDEN);", table);
}

int FeedBestIndex(sqlite3_vtab *, sqlite3_index_info *info) { return BestIndexWithArgument(info, kFeedArgument); }

int FeedOpen(sqlite3_vtab *, sqlite3_vtab_cursor **cursor) {
    auto *opened = new (std::nothrow) FeedCursor;
    if (!opened)
        return SQLITE_NOMEM;
    *cursor = &opened->base;
    return SQLITE_OK;
}

int FeedClose(sqlite3_vtab_cursor *cursor) {
    delete reinterpret_cast<FeedCursor *>(cursor);
    return SQLITE_OK;
}

int FeedFilter(sqlite3_vtab_cursor *base, int idxNum, const char *, int argc, sqlite3_value **argv) {
    auto *cursor = reinterpret_cast<FeedCursor *>(base);
    // A bound pointer reads as NULL to everything but its own type.
    cursor->feed = idxNum == 1 && argc > 0 ? static_cast<TNameFeed *>(sqlite3_value_pointer(argv[0], kFeedType))
                                           : nullptr;
    return Advance(cursor);
}

int FeedNext(sqlite3_vtab_cursor *base) { return Advance(reinterpret_cast<FeedCursor *>(base)); }

int FeedEof(sqlite3_vtab_cursor *base) { return reinterpret_cast<FeedCursor *>(base)->ended ? 1 : 0; }

int FeedColumn(sqlite3_vtab_cursor *base, sqlite3_context *ctx, int column) {
    const auto *cursor = reinterpret_cast<FeedCursor *>(base);
    if (column == kIdColumn)
        sqlite3_result_int64(ctx, cursor->id);
    // Not copied: the statement is done with a row before it asks for the
    // next, and only then does the feed reuse the bytes. Told by its NUL, so
    // that a reader of the text takes it as it is instead of copying it to
    // end it.
    else if (column == kNameColumn)
        sqlite3_result_text(ctx, cursor->name, -1, SQLITE_STATIC);
    return SQLITE_OK; // the hidden argument reads as NULL
}

int FeedRowid(sqlite3_vtab_cursor *base, sqlite3_int64 *rowid) {
    *rowid = reinterpret_cast<FeedCursor *>(base)->id;
    return SQLITE_OK;
}

sqlite3_module MakeFeedModule() {
    sqlite3_module m{};
    // No xCreate: usable only as kiln_name_feed(...), never by CREATE VIRTUAL TABLE.
    m.xConnect = FeedConnect;
    m.xBestIndex = FeedBestIndex;
    m.xDisconnect = DisconnectTableFunction;
    m.xOpen = FeedOpen;
    m.xClose = FeedClose;
    m.xFilter = FeedFilter;
    m.xNext = FeedNext;
    m.xEof = FeedEof;
    m.xColumn = FeedColumn;
    m.xRowid = FeedRowid;
    return m;
}

const sqlite3_module kFeedModule = MakeFeedModule();

} // namespace

bool EnsureNameFeed(sqlite3 *db) {
    constexpr char probe[] = "SELECT id FROM kiln_name_feed(NULL);";
    return Prepare(db, probe) ||
           (sqlite3_create_module_v2(db, kFeedType, &kFeedModule, nullptr, nullptr) == SQLITE_OK && Prepare(db, probe));
}

int BindNameFeed(sqlite3_stmt *st, int index, TNameFeed *feed) {
    return sqlite3_bind_pointer(st, index, feed, kFeedType, nullptr);
}
