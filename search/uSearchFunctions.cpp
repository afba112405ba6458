#include "search/uSearchFunctions.h"

#include "browse/uReportDate.h"
#include "report/SqliteHandles.h"
#include "search/TableFunction.h"

#include <QChar>
#include <QString>

#include <cstdint>
#include <cstring>
#include <vector>

// A malformed sequence reads as whatever its bits give; pattern and name go
// through the same reader, so such bytes still match themselves.
char32_t ReadUtf8(const unsigned char *&s, const unsigned char *end) {
    const unsigned lead = *s++;
    if (lead < 0xC0)
        return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t cp = lead & (0x3Fu >> extra);
    while (extra-- > 0 && s < end && (*s & 0xC0) == 0x80)
        cp = (cp << 6) | (*s++ & 0x3Fu);
    return cp;
}

namespace {

constexpr char32_t kEscape = U'\\';

struct Token {
    enum Kind : std::uint8_t { Literal, One, Any };
    char32_t cp = 0;
    Kind kind = Literal;
};

// A pattern read once per statement: folded literals and wildcards.
struct CompiledLike {
    std::vector<Token> tokens;
    bool never = false; // ends in a lone escape, as SQLite's LIKE: matches nothing
};

CompiledLike Compile(const unsigned char *p, const unsigned char *end) {
    CompiledLike out;
    out.tokens.reserve(static_cast<size_t>(end - p));
    while (p < end) {
        char32_t c = ReadUtf8(p, end);
        if (c == U'%') {
            if (out.tokens.empty() || out.tokens.back().kind != Token::Any)
                out.tokens.push_back({0, Token::Any});
            continue;
        }
        if (c == U'_') {
            out.tokens.push_back({0, Token::One});
            continue;
        }
        if (c == kEscape) {
            if (p >= end) {
                out.never = true;
                break;
            }
            c = ReadUtf8(p, end);
        }
        out.tokens.push_back({FoldCase(c), Token::Literal});
    }
    return out;
}

// Wildcard matching that backtracks to the last "%" only: "%" runs are
// collapsed, so time stays within pattern length times name length.
bool Match(const CompiledLike &like, const unsigned char *s, const unsigned char *end) {
    if (like.never)
        return false;
    const std::vector<Token> &t = like.tokens;
    const size_t n = t.size();
    size_t p = 0;
    size_t starP = SIZE_MAX;
    const unsigned char *starS = nullptr;
    while (s < end) {
        if (p < n && t[p].kind == Token::Any) {
            starP = ++p;
            starS = s;
            continue;
        }
        const unsigned char *next = s;
        const char32_t c = ReadUtf8(next, end);
        if (p < n && (t[p].kind == Token::One || t[p].cp == FoldCase(c))) {
            ++p;
            s = next;
            continue;
        }
        if (starP == SIZE_MAX)
            return false;
        p = starP;
        ReadUtf8(starS, end);
        s = starS;
    }
    while (p < n && t[p].kind == Token::Any)
        ++p;
    return p == n;
}

const unsigned char *Bytes(const char *text) { return reinterpret_cast<const unsigned char *>(text); }

void DeleteCompiled(void *p) { delete static_cast<CompiledLike *>(p); }

void SqlLike(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const unsigned char *pattern = sqlite3_value_text(argv[0]);
    const unsigned char *name = sqlite3_value_text(argv[1]);
    if (!pattern || !name)
        return; // NULL, as LIKE answers
    const int patternBytes = sqlite3_value_bytes(argv[0]);
    const int nameBytes = sqlite3_value_bytes(argv[1]);
    if (patternBytes > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    // The pattern is a bound value in the viewer's statements: compiled once
    // per statement run and kept beside it.
    auto *cached = static_cast<CompiledLike *>(sqlite3_get_auxdata(ctx, 0));
    if (cached) {
        sqlite3_result_int(ctx, Match(*cached, name, name + nameBytes) ? 1 : 0);
        return;
    }
    auto *compiled = new CompiledLike(Compile(pattern, pattern + patternBytes));
    sqlite3_result_int(ctx, Match(*compiled, name, name + nameBytes) ? 1 : 0);
    // May free compiled at once: not used after this call.
    sqlite3_set_auxdata(ctx, 0, compiled, DeleteCompiled);
}

void SqlReportDate(sqlite3_context *ctx, int, sqlite3_value **argv) {
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    sqlite3_result_int64(ctx, ReportDateKey(text, text ? sqlite3_value_bytes(argv[0]) : 0));
}

// Fixed-width decimal field; false for anything but digits.
bool Digits(const unsigned char *s, int count, int &value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// kiln_rowids: the matches of the name index handed to the report's
// statement as one blob, read in place of a text list that would be parsed
// and stored again, or read from a source as the statement steps.
struct RowidsCursor {
    sqlite3_vtab_cursor base{};
    std::vector<sqlite3_int64> ids;
    size_t at = 0;
    TRowidSource *source = nullptr; // kept alive by the statement's binding
    qint64 current = 0;
    bool ended = false;
};

constexpr char kRowidSourceType[] = "kiln_rowid_source";

int SourceUnreadable(RowidsCursor *cursor) {
    cursor->ended = true;
    sqlite3_free(cursor->base.pVtab->zErrMsg);
    cursor->base.pVtab->zErrMsg = sqlite3_mprintf("kiln_rowids: the name index could not be read");
    return SQLITE_ERROR;
}

// The source's next id into the cursor; an error when the source failed.
int ReadFromSource(RowidsCursor *cursor) {
    cursor->ended = !cursor->source->Next(cursor->current);
    return cursor->ended && cursor->source->Failed() ? SourceUnreadable(cursor) : SQLITE_OK;
}

constexpr int kRowidsValue = 0;
constexpr int kRowidsArgument = 1;

int RowidsConnect(sqlite3 *db, void *, int, const char *const *, sqlite3_vtab **table, char **) {
    return ConnectTableFunction(db, "CREATE TABLE x(value INTEGER, ids HIDDEN);", table);
}

int RowidsBestIndex(sqlite3_vtab *, sqlite3_index_info *info) { return BestIndexWithArgument(info, kRowidsArgument); }

int RowidsOpen(sqlite3_vtab *, sqlite3_vtab_cursor **cursor) {
    try {
        *cursor = &(new RowidsCursor)->base;
        return SQLITE_OK;
    } catch (...) {
        return SQLITE_NOMEM;
    }
}

int RowidsClose(sqlite3_vtab_cursor *cursor) {
    delete reinterpret_cast<RowidsCursor *>(cursor);
    return SQLITE_OK;
}

int RowidsFilter(sqlite3_vtab_cursor *base, int idxNum, const char *, int argc, sqlite3_value **argv) {
    auto *cursor = reinterpret_cast<RowidsCursor *>(base);
    cursor->ids.clear();
    cursor->at = 0;
    cursor->source = nullptr;
    if (idxNum != 1 || argc < 1)
        return SQLITE_OK;
    // A bound pointer reads as NULL to everything but its own type.
    if (void *source = sqlite3_value_pointer(argv[0], kRowidSourceType)) {
        cursor->source = static_cast<std::shared_ptr<TRowidSource> *>(source)->get();
        return cursor->source->Rewind() ? ReadFromSource(cursor) : SourceUnreadable(cursor);
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return SQLITE_OK;
    const auto *bytes = static_cast<const char *>(sqlite3_value_blob(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    if (size % sizeof(sqlite3_int64) != 0) {
        sqlite3_free(base->pVtab->zErrMsg);
        base->pVtab->zErrMsg = sqlite3_mprintf("kiln_rowids: not a list of 64-bit integers");
        return SQLITE_ERROR;
    }
    try {
        // A copy: the argument's memory is only sure for this call.
        cursor->ids.resize(static_cast<size_t>(size) / sizeof(sqlite3_int64));
    } catch (...) {
        return SQLITE_NOMEM;
    }
    if (size > 0)
        std::memcpy(cursor->ids.data(), bytes, static_cast<size_t>(size));
    return SQLITE_OK;
}

int RowidsNext(sqlite3_vtab_cursor *base) {
    auto *cursor = reinterpret_cast<RowidsCursor *>(base);
    ++cursor->at;
    return cursor->source ? ReadFromSource(cursor) : SQLITE_OK;
}

int RowidsEof(sqlite3_vtab_cursor *base) {
    const auto *cursor = reinterpret_cast<RowidsCursor *>(base);
    if (cursor->source)
        return cursor->ended ? 1 : 0;
    return cursor->at >= cursor->ids.size() ? 1 : 0;
}

int RowidsColumn(sqlite3_vtab_cursor *base, sqlite3_context *ctx, int column) {
    const auto *cursor = reinterpret_cast<RowidsCursor *>(base);
    if (column == kRowidsValue)
        sqlite3_result_int64(ctx, cursor->source ? cursor->current : cursor->ids[cursor->at]);
    return SQLITE_OK; // the hidden argument reads as NULL
}

int RowidsRowid(sqlite3_vtab_cursor *base, sqlite3_int64 *rowid) {
    *rowid = static_cast<sqlite3_int64>(reinterpret_cast<RowidsCursor *>(base)->at);
    return SQLITE_OK;
}

sqlite3_module MakeRowidsModule() {
    sqlite3_module m{};
    // No xCreate: usable only as kiln_rowids(...), never by CREATE VIRTUAL TABLE.
    m.xConnect = RowidsConnect;
    m.xBestIndex = RowidsBestIndex;
    m.xDisconnect = DisconnectTableFunction;
    m.xOpen = RowidsOpen;
    m.xClose = RowidsClose;
    m.xFilter = RowidsFilter;
    m.xNext = RowidsNext;
    m.xEof = RowidsEof;
    m.xColumn = RowidsColumn;
    m.xRowid = RowidsRowid;
    return m;
}

const sqlite3_module kRowidsModule = MakeRowidsModule();

bool Compiles(sqlite3 *db, const char *sql) { return Prepare(db, sql) != nullptr; }

} // namespace

char32_t FoldCase(char32_t c) {
    if (c < 0x80)
        return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    return c <= 0x10FFFF ? QChar::toCaseFolded(c) : c;
}

bool NameLike(const char *pattern, qsizetype patternBytes, const char *name, qsizetype nameBytes) {
    return Match(Compile(Bytes(pattern), Bytes(pattern) + patternBytes), Bytes(name), Bytes(name) + nameBytes);
}

qint64 DateKey(const QDate &date, const QTime &time) {
    return ((date.year() * 100LL + date.month()) * 100 + date.day()) * 1000000LL +
           (time.hour() * 100LL + time.minute()) * 100 + time.second();
}

qint64 ReportDateKey(const char *text, qsizetype bytes) {
    // The two forms the producer writes, read without building a QString.
    if (text && bytes == 19) {
        const unsigned char *t = Bytes(text);
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        bool read = false;
        if (t[4] == '-' && t[7] == '-')
            read = Digits(t, 4, y) && Digits(t + 5, 2, mo) && Digits(t + 8, 2, d);
        else if (t[2] == '.' && t[5] == '.')
            read = Digits(t, 2, d) && Digits(t + 3, 2, mo) && Digits(t + 6, 4, y);
        read = read && t[10] == ' ' && t[13] == ':' && t[16] == ':' && Digits(t + 11, 2, h) &&
               Digits(t + 14, 2, mi) && Digits(t + 17, 2, s);
        if (read && y >= 1 && QDate::isValid(y, mo, d) && QTime::isValid(h, mi, s))
            return DateKey(QDate(y, mo, d), QTime(h, mi, s));
    }
    // Everything else exactly as the list reads it, unreadable texts included.
    const QDateTime dt = FromDayNumber(ParseReportDate(text ? QString::fromUtf8(text, bytes) : QString()));
    return DateKey(dt.date(), dt.time());
}

bool EnsureSearchFunctions(sqlite3 *db) {
    if (!db)
        return false;
    // Defining a function again while statements run is refused, so only
    // a connection without them gets them.
    if (!Compiles(db, "SELECT kiln_like(NULL, NULL), kiln_report_date(NULL);")) {
        const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
        if (sqlite3_create_function_v2(db, "kiln_like", 2, flags, nullptr, SqlLike, nullptr, nullptr, nullptr) !=
                SQLITE_OK ||
            sqlite3_create_function_v2(db, "kiln_report_date", 1, flags, nullptr, SqlReportDate, nullptr, nullptr,
                                       nullptr) != SQLITE_OK)
            return false;
    }
    return Compiles(db, "SELECT value FROM kiln_rowids(NULL);") ||
           (sqlite3_create_module(db, "kiln_rowids", &kRowidsModule, nullptr) == SQLITE_OK &&
            Compiles(db, "SELECT value FROM kiln_rowids(NULL);"));
}

int BindRowidSource(sqlite3_stmt *st, int index, std::shared_ptr<TRowidSource> source) {
    if (!source)
        return sqlite3_bind_null(st, index);
    auto *held = new std::shared_ptr<TRowidSource>(std::move(source));
    // SQLite calls the destructor also when the bind itself fails.
    return sqlite3_bind_pointer(st, index, held, kRowidSourceType,
                                [](void *p) { delete static_cast<std::shared_ptr<TRowidSource> *>(p); });
}

QByteArray PackRowids(const std::vector<qint64> &ids) {
    static_assert(sizeof(qint64) == sizeof(sqlite3_int64));
    return QByteArray(reinterpret_cast<const char *>(ids.data()),
                      static_cast<qsizetype>(ids.size() * sizeof(qint64)));
}
