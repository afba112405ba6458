#include "marks/uMarkStatistics.h"

#include "marks/uMarkRule.h"
#include "report/ErrorReason.h"
#include "report/uCheckHelper.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The folders below the top with what each passes on, by the rule of
// marks/uMarkRule.h. UNION over (folder, mark) ends a cycle of parent links
// the second time round. 1 = the top, 2 = what it passes on.
#define KILN_STATS_PASSES(idColumn) KILN_MARK_PASSED_ON_SQL(idColumn, "w.passes")

// For the whole report the folders are read in one pass over the table:
// following the parent index from each folder would read the table's pages
// in random order.
#define KILN_STATS_REPORT_WALK                                                                                   \
    "WITH RECURSIVE folders(id, parent) AS MATERIALIZED"                                                        \
    " (SELECT ID_FILE, ID_PARENT FROM struct_drive_table WHERE +IS_FOLDER = 1),"                                \
    " walk(id, passes) AS (SELECT ?1, ?2"                                                                       \
    " UNION SELECT f.id, " KILN_STATS_PASSES("f.id") " FROM walk w JOIN folders f ON f.parent = w.id"          \
    " WHERE f.id IS NOT ?1)"

// A folder's contents are usually a small part of the report: follow the
// parent index from the folder down.
#define KILN_STATS_FOLDER_WALK                                                                                   \
    "WITH RECURSIVE walk(id, passes) AS (SELECT ?1, ?2"                                                         \
    " UNION SELECT s.ID_FILE, " KILN_STATS_PASSES("s.ID_FILE")                                                  \
    " FROM walk w JOIN struct_drive_table s ON s.ID_PARENT = w.id"                                              \
    " WHERE s.IS_FOLDER = 1 AND s.ID_FILE IS NOT ?1)"

// Every item below the top that is ticked or commented: in scope when its
// parent is a walked folder, ticked as the rule's text says, its parent
// passing a tick on when some walk of that folder passes one. The marks
// table is probed once per item; only an item that has rows looks for an
// earlier one. A comment counts when it holds more than blanks and control
// characters.
#define KILN_STATS_COMMENTED                                                                                     \
    "IFNULL(trim(c.comment, char(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29," \
    "30,31,32)) <> '', 0)"
#define KILN_STATS_PARENT_PASSES_TICK "+s.ID_PARENT IN (SELECT id FROM walk WHERE passes = 1)"
#define KILN_STATS_SHOWS_TICK KILN_MARK_SHOWS_TICK_SQL("c", KILN_STATS_PARENT_PASSES_TICK)
#define KILN_STATS_ITEMS(driver)                                                                                 \
    " SELECT s.IS_FOLDER, s.IS_DELETED, s.F_SIZE, s.F_NAME, " KILN_STATS_SHOWS_TICK ","                         \
    " " KILN_STATS_COMMENTED ", c.rowid IS NOT NULL AND " KILN_MARK_ROW_TICKED_SQL("c")                         \
    " FROM struct_drive_table s LEFT JOIN check_and_comment_map c ON c.fileID = s.ID_FILE"                      \
    " AND " KILN_MARK_FIRST_ROW_SQL("c") " WHERE " driver "s.ID_FILE IS NOT ?1"                                  \
    " AND +s.ID_PARENT IN (SELECT id FROM walk)"                                                                \
    " AND (" KILN_STATS_SHOWS_TICK " OR c.rowid IS NOT NULL AND " KILN_STATS_COMMENTED ");"

// The whole report is read in one pass over the table; a folder's contents
// are found through the parent index.
constexpr char kReportItemsSql[] = KILN_STATS_REPORT_WALK KILN_STATS_ITEMS("");
constexpr char kFolderItemsSql[] = KILN_STATS_FOLDER_WALK KILN_STATS_ITEMS("s.ID_PARENT IN (SELECT id FROM walk) AND ");

// The marks rows for the walk in C++ below, first row of an item first.
constexpr char kMarksSql[] = "SELECT c.fileID, " KILN_MARK_ROW_TICKED_SQL("c") ", " KILN_MARK_ROW_WHOLE_SQL("c")
                             ", " KILN_STATS_COMMENTED " FROM check_and_comment_map c ORDER BY c.rowid;";

#undef KILN_STATS_PASSES
#undef KILN_STATS_REPORT_WALK
#undef KILN_STATS_FOLDER_WALK
#undef KILN_STATS_COMMENTED
#undef KILN_STATS_ITEMS
#undef KILN_STATS_PARENT_PASSES_TICK
#undef KILN_STATS_SHOWS_TICK

enum Column { IsFolder, IsDeleted, Size, Name, Ticked, Commented, TickedRow };

// Ticked rows, the first of each item and the top's own left aside: what the
// export holds ticked.
constexpr char kTickedRowsSql[] = "SELECT count(*) FROM check_and_comment_map c WHERE " KILN_MARK_ROW_TICKED_SQL(
    "c") " AND c.fileID IS NOT ?1 AND " KILN_MARK_FIRST_ROW_SQL("c") ";";

qint64 AddSaturated(qint64 a, qint64 b) {
    qint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<qint64>::max() : sum;
}

// The engine's message, read while no other thread can replace it, told
// on one line as the status shows it.
QString ErrorText(sqlite3 *db, int rc) {
    sqlite3_mutex *mutex = sqlite3_db_mutex(db);
    sqlite3_mutex_enter(mutex);
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_mutex_leave(mutex);
    return ReasonText(SqliteErrorCause(rc, message), QStringLiteral("SQLite3 Error %1 - %2").arg(rc).arg(message),
                      QStringLiteral(" "));
}

// Interrupted by the connection's user, or its read ended by a rollback that
// user made: the figures were not wanted any more.
bool Stopped(int rc) { return (rc & 0xff) == SQLITE_INTERRUPT || (rc & 0xff) == SQLITE_ABORT; }

StatisticsOutcome Failure(sqlite3 *db, int rc) {
    StatisticsOutcome outcome;
    outcome.result = Stopped(rc) ? StatisticsOutcome::Result::Cancelled : StatisticsOutcome::Result::Failed;
    if (outcome.result == StatisticsOutcome::Result::Failed)
        outcome.error = ErrorText(db, rc);
    return outcome;
}

// Type totals keyed by the extension's bytes with A-Z folded; other letters
// are folded once per distinct key at the end. A key is interned once, so a
// file kept for later holds only its key's number.
class TypeTally {
public:
    int Key(const unsigned char *name, int bytes) {
        std::string_view key;
        if (name && bytes > 0) {
            // The last dot; memrchr is a GNU call.
            const std::string_view whole(reinterpret_cast<const char *>(name), static_cast<size_t>(bytes));
            if (const size_t dot = whole.rfind('.'); dot != std::string_view::npos) {
                const auto *from = name + dot + 1;
                key = std::string_view(reinterpret_cast<const char *>(from), static_cast<size_t>(name + bytes - from));
            }
        }
        // A short extension, folded and packed with its length into one
        // number, is looked up in a small cache before the map.
        quint64 packed = key.size();
        if (key.size() < sizeof packed) {
            for (size_t i = 0; i < key.size(); ++i)
                packed |= quint64(Folded(key[i])) << (8 * (i + 1));
            CachedKey &cached = m_cache[(packed * 0x9E3779B97F4A7C15ull) >> (64 - kCacheBits)];
            if (cached.index < 0 || cached.packed != packed)
                cached = {packed, MapKey(key)};
            return cached.index;
        }
        return MapKey(key);
    }
    void Add(int key, qint64 size) {
        TypeTotal &total = m_totals[static_cast<size_t>(key)];
        ++total.files;
        total.bytes = AddSaturated(total.bytes, size);
    }
    QList<TypeTotal> Largest() const {
        QHash<QString, TypeTotal> folded;
        for (const auto &[key, index] : m_keys) {
            const TypeTotal &total = m_totals[static_cast<size_t>(index)];
            if (total.files == 0)
                continue;
            // Folded as the type names are, so that one type name is one row
            // (".µ" and ".Μ" both name the type "Μ").
            const QString extension = FromDbText(key.data(), static_cast<int>(key.size())).toCaseFolded();
            TypeTotal &into = folded[extension];
            into.extension = extension;
            into.files = AddSaturated(into.files, total.files);
            into.bytes = AddSaturated(into.bytes, total.bytes);
        }
        QList<TypeTotal> all = folded.values();
        std::sort(all.begin(), all.end(), [](const TypeTotal &a, const TypeTotal &b) {
            if (a.bytes != b.bytes)
                return a.bytes > b.bytes;
            if (a.files != b.files)
                return a.files > b.files;
            return a.extension < b.extension;
        });
        if (all.size() > kLargestTypeCount)
            all.resize(kLargestTypeCount);
        return all;
    }

private:
    static char Folded(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }
    int MapKey(std::string_view key) {
        m_folded.assign(key);
        for (char &ch : m_folded)
            ch = Folded(ch);
        const auto [at, added] = m_keys.try_emplace(m_folded, static_cast<int>(m_totals.size()));
        if (added)
            m_totals.push_back({QString(), 0, 0});
        return at->second;
    }

    struct CachedKey {
        quint64 packed = 0;
        int index = -1;
    };
    static constexpr int kCacheBits = 8;
    std::array<CachedKey, 1 << kCacheBits> m_cache{};
    std::unordered_map<std::string, int> m_keys;
    std::vector<TypeTotal> m_totals;
    std::string m_folded;
};

// The walk up on the statistics' own statements: they may run on a worker
// while the window's statements stay as they are. The first failure is kept
// and read as no row and no parent.
class StatisticsReader : public MarkReader {
public:
    explicit StatisticsReader(sqlite3 *db)
        : m_row(Prepare(db, TCheck_Helper::kLookupMarkText, &m_rc)),
          m_parent(m_row ? Prepare(db, TCheck_Helper::kParentText, &m_rc) : SqliteStatement()) {}
    int Failed() const { return m_rc; }

    std::optional<RowMark> Row(qint64 id) override {
        if (!StepWith(m_row.get(), id))
            return std::nullopt;
        int mark = 0, whole = 0;
        ReadMarkColumns(m_row.get(), mark, whole);
        return StoredRowMark(mark, whole);
    }
    qint64 Parent(qint64 id) override {
        return StepWith(m_parent.get(), id) ? sqlite3_column_int64(m_parent.get(), 0) : -1;
    }

private:
    bool StepWith(sqlite3_stmt *st, qint64 id) {
        if (m_rc != SQLITE_OK)
            return false;
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, id);
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            m_rc = rc;
        return rc == SQLITE_ROW;
    }

    int m_rc = SQLITE_OK;
    SqliteStatement m_row;
    SqliteStatement m_parent;
};

// What the top passes on, 0 or 1, into passes; SQLITE_DONE or the failure.
int PassedOnByTop(sqlite3 *db, qint64 topId, int &passes) {
    passes = 0;
    StatisticsReader reader(db);
    const CheckState passedOn = reader.Failed() == SQLITE_OK ? ShownMarkOf(reader, topId).passedOn : CheckState::Unticked;
    if (reader.Failed() != SQLITE_OK)
        return reader.Failed();
    passes = IsTicked(passedOn) ? 1 : 0;
    return SQLITE_DONE;
}

StatisticsOutcome NoReport() {
    StatisticsOutcome outcome;
    outcome.error = QStringLiteral("no report is open");
    return outcome;
}

StatisticsOutcome Count(sqlite3 *db, qint64 topId, const char *itemsSql) {
    if (!db)
        return NoReport();
    int passes = 0;
    int rc = PassedOnByTop(db, topId, passes);
    if (rc != SQLITE_DONE)
        return Failure(db, rc);

    SqliteStatement items = Prepare(db, itemsSql, &rc);
    if (!items)
        return Failure(db, rc);
    sqlite3_bind_int64(items.get(), 1, topId);
    sqlite3_bind_int(items.get(), 2, passes);

    StatisticsOutcome outcome;
    MarkStatistics &f = outcome.figures;
    TypeTally types;
    sqlite3_stmt *st = items.get();
    qint64 tickedRows = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (sqlite3_column_int(st, Commented) != 0)
            ++f.comments;
        tickedRows += sqlite3_column_int(st, TickedRow);
        if (sqlite3_column_int(st, Ticked) == 0)
            continue;
        if (sqlite3_column_int(st, IsDeleted) == 1)
            ++f.tickedDeleted;
        if (sqlite3_column_int(st, IsFolder) == 1) {
            ++f.tickedFolders;
            continue;
        }
        const qint64 size = std::max<qint64>(0, sqlite3_column_int64(st, Size));
        ++f.tickedFiles;
        f.tickedBytes = AddSaturated(f.tickedBytes, size);
        const unsigned char *name = sqlite3_column_text(st, Name);
        types.Add(types.Key(name, sqlite3_column_bytes(st, Name)), size);
    }
    if (rc != SQLITE_DONE)
        return Failure(db, rc);
    if (itemsSql == kReportItemsSql) {
        SqliteStatement all = Prepare(db, kTickedRowsSql, &rc);
        if (!all)
            return Failure(db, rc);
        sqlite3_bind_int64(all.get(), 1, topId);
        if ((rc = sqlite3_step(all.get())) != SQLITE_ROW)
            return Failure(db, rc);
        f.tickedOutOfReach = std::max<qint64>(0, sqlite3_column_int64(all.get(), 0) - tickedRows);
    }
    f.largestTypes = types.Largest();
    outcome.result = StatisticsOutcome::Result::Done;
    return outcome;
}

// The whole report in one pass over the tree table, walked in C++: the
// statements above follow the parent index or probe the marks table once per
// row, which costs seconds on a million rows. Rows usually come parents
// first, so an item is counted as soon as it is read; one whose parent is not
// reached yet waits (24 bytes) until the end. What the pass cannot decide the
// way the statements do (an id that is no integer, a folder reached a second
// time with the other mark after items below it were counted) ends it, and
// the statements answer instead.
//
// The rows reach the pass through a function of the statement itself, with
// the walk bound as a pointer: stepping each row out and reading its six
// columns through the interface, each call taking the connection's mutex,
// cost as much again as the pass over the table.
constexpr char kTreeFunction[] = "kiln_tree_row";
constexpr char kTreeWalkPointer[] = "kiln-tree-walk";
constexpr char kTreeSql[] =
    "SELECT count(kiln_tree_row(?1, ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_SIZE, F_NAME)) FROM struct_drive_table;";
enum TreeColumn { TreeId, TreeParent, TreeFolder, TreeDeleted, TreeSize, TreeName, TreeColumns };

// Values by id, open addressing, kept beside their ids: the walk looks up a
// parent for nearly every row, and rows of one folder seldom follow each
// other, so each lookup should touch one cache line.
template <typename Value>
class IdMap {
public:
    // Null when id has no value. Good until the next Add.
    Value *Find(qint64 id) {
        if (m_used == 0)
            return nullptr;
        for (size_t at = Home(id);; at = (at + 1) & m_mask) {
            Slot &slot = m_slots[at];
            if (!slot.used)
                return nullptr;
            if (slot.id == id)
                return &slot.value;
        }
    }
    // The value of id, a new one when it had none (then added is true).
    Value &Add(qint64 id, bool *added = nullptr) {
        if ((m_used + 1) * 2 > m_slots.size())
            Grow();
        for (size_t at = Home(id);; at = (at + 1) & m_mask) {
            Slot &slot = m_slots[at];
            if (!slot.used) {
                slot.id = id;
                slot.used = true;
                ++m_used;
                if (added)
                    *added = true;
                return slot.value;
            }
            if (slot.id == id) {
                if (added)
                    *added = false;
                return slot.value;
            }
        }
    }

private:
    struct Slot {
        qint64 id = 0;
        Value value{};
        bool used = false;
    };
    size_t Home(qint64 id) const {
        return static_cast<size_t>((static_cast<quint64>(id) * 0x9E3779B97F4A7C15ull) >> m_shift) & m_mask;
    }
    void Grow() {
        std::vector<Slot> old = std::move(m_slots);
        const size_t size = old.empty() ? 1024 : old.size() * 2;
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
        m_shift = 64 - std::countr_zero(size);
        m_used = 0;
        for (const Slot &slot : old)
            if (slot.used)
                Add(slot.id) = slot.value;
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    int m_shift = 64;
    size_t m_used = 0;
};

// What the walk knows of an id, one byte: the marks it passes on as a folder
// reached from the top (0, 1, or both when parent links lead to it twice),
// whether an item below was counted with them, and its first marks row.
enum : quint8 {
    PassesNothing = 1,
    PassesTick = 2,
    Counted = 4,
    HasRow = 8,
    RowChecked = 16,
    RowPasses = 32, // checkForFolder 1: items below without a row are ticked
    RowCommented = 64,
    Measured = 128, // the measured folder or a folder below it
};
constexpr quint8 kPassed = PassesNothing | PassesTick;

// The bytes in a plain array for the ids most reports use (0 up to 16M, so
// 16 MB at most; 1 MB for a million rows numbered from 1), in a hash map for
// others.
class IdBytes {
public:
    quint8 Get(qint64 id) {
        if (Dense(id))
            return static_cast<size_t>(id) < m_dense.size() ? m_dense[static_cast<size_t>(id)] : 0;
        const quint8 *byte = m_sparse.Find(id);
        return byte ? *byte : 0;
    }
    // Good until the next At.
    quint8 &At(qint64 id) {
        if (!Dense(id))
            return m_sparse.Add(id);
        const auto at = static_cast<size_t>(id);
        if (at >= m_dense.size())
            m_dense.resize(std::max<size_t>(at + 1, m_dense.size() * 2), 0);
        return m_dense[at];
    }

private:
    static constexpr qint64 kDenseIds = qint64(1) << 24;
    static bool Dense(qint64 id) { return id >= 0 && id < kDenseIds; }
    std::vector<quint8> m_dense;
    IdMap<quint8> m_sparse;
};

// An item read before its parent was reached, with its row's flags.
struct WaitingItem {
    qint64 parent = 0;
    qint64 size = 0;
    qint32 type = -1;
    quint8 flags = 0;
};
enum : quint8 { CountsAsFolder = 1, IsDeletedItem = 2 }; // beside HasRow, RowChecked, RowCommented

enum class Pass { Done, Failed, Undecided };

SqliteStatement PrepareTreeRows(sqlite3 *db, int *rc);

class TreeWalk {
public:
    // A folder's contents walk into a folder by the statement's test of
    // IS_FOLDER, which a text value can pass where the report's does not:
    // such a value leaves the folder to the statement. measure, when given,
    // is the folder whose rows below are counted on the way.
    TreeWalk(qint64 top, bool passes, bool folderScope, std::optional<qint64> measure, const std::atomic<bool> *stop)
        : m_top(top), m_folderScope(folderScope), m_stop(stop) {
        m_ids.At(top) = passes ? PassesTick : PassesNothing;
        if (measure)
            m_ids.At(*measure) |= Measured;
    }

    ScopeSize Size() const { return m_size; }

    Pass ReadMarks(sqlite3 *db, int &rc) {
        SqliteStatement marks = Prepare(db, kMarksSql, &rc);
        if (!marks)
            return Pass::Failed;
        sqlite3_stmt *st = marks.get();
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const int type = sqlite3_column_type(st, 0);
            if (type == SQLITE_NULL) {
                m_tickedRows += sqlite3_column_int(st, 1); // names no item
                continue;
            }
            if (type != SQLITE_INTEGER)
                return Pass::Undecided;
            const qint64 id = sqlite3_column_int64(st, 0);
            quint8 &byte = m_ids.At(id);
            if (byte & HasRow)
                continue; // of several rows of one item the first counts
            if (id != m_top)
                m_tickedRows += sqlite3_column_int(st, 1);
            byte |= HasRow | (sqlite3_column_int(st, 1) == 1 ? RowChecked : 0) |
                    (sqlite3_column_int(st, 2) == 1 ? RowPasses : 0) | (sqlite3_column_int(st, 3) == 1 ? RowCommented : 0);
            m_anyRow = true;
        }
        return rc == SQLITE_DONE ? Pass::Done : Pass::Failed;
    }

    Pass ReadTree(sqlite3 *db, int &rc) {
        SqliteStatement tree = PrepareTreeRows(db, &rc);
        if (!tree)
            return Pass::Failed;
        sqlite3_bind_pointer(tree.get(), 1, this, kTreeWalkPointer, nullptr);
        while ((rc = sqlite3_step(tree.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            return Pass::Failed;
        return m_undecided ? Pass::Undecided : Pass::Done;
    }

    // One row of the tree table; once the pass cannot decide, the rest are
    // passed over.
    void Row(sqlite3_value **row) {
        if (m_undecided)
            return;
        ++m_size.rows;
        const int idType = sqlite3_value_type(row[TreeId]);
        const int parentType = sqlite3_value_type(row[TreeParent]);
        if ((idType != SQLITE_INTEGER && idType != SQLITE_NULL) ||
            (parentType != SQLITE_INTEGER && parentType != SQLITE_NULL)) {
            m_undecided = true;
            return;
        }
        if (parentType == SQLITE_NULL)
            return; // matches no folder
        const bool hasId = idType == SQLITE_INTEGER;
        const qint64 id = hasId ? sqlite3_value_int64(row[TreeId]) : 0;
        if (hasId && id == m_top)
            return; // the top is outside its own scope and is not reached again
        const qint64 parent = sqlite3_value_int64(row[TreeParent]);
        const quint8 state = m_ids.Get(parent);
        const quint8 bits = state & kPassed;
        const quint8 marks = hasId && m_anyRow ? m_ids.Get(id) & (HasRow | RowChecked | RowPasses | RowCommented) : 0;
        const Folder folder = ReadFolder(row[TreeFolder]);
        if (folder.text && m_folderScope) {
            m_undecided = true;
            return;
        }
        const bool walkedInto = hasId && folder.walkedInto;
        if (bits == 0) {
            Keep(row, parent, marks, folder.countsAsFolder);
            if (walkedInto)
                WaitingBelow(parent).push_back(id);
            return;
        }
        if (!(state & Counted))
            m_ids.At(parent) |= Counted;
        Count(row, bits, marks, folder.countsAsFolder);
        if (walkedInto && !Reach(id, PassedOn(marks, bits))) {
            m_undecided = true;
            return;
        }
        if (state & Measured) { // items read before their folder are not measured: a guess is enough
            ++m_size.below;
            if (walkedInto)
                m_ids.At(id) |= Measured;
        }
    }

    // Counts the items that waited; false when stopped on the way.
    bool Finish(MarkStatistics &figures) {
        for (size_t i = 0; i <= m_waiting.size(); ++i) {
            if (i % 4096 == 0 && m_stop && m_stop->load(std::memory_order_relaxed))
                return false;
            if (i == m_waiting.size())
                break;
            const WaitingItem &item = m_waiting[i];
            const quint8 bits = m_ids.Get(item.parent) & kPassed;
            if (bits == 0)
                continue; // out of reach: an orphan or a ring of its own
            const bool hasRow = item.flags & HasRow;
            if (hasRow)
                m_figures.comments += (item.flags & RowCommented) ? 1 : 0;
            if (!ShowsTick(item.flags, bits))
                continue;
            m_reachedTickedRows += hasRow ? 1 : 0;
            Ticked(item.flags & CountsAsFolder, item.flags & IsDeletedItem, item.size, item.type);
        }
        if (!m_folderScope)
            m_figures.tickedOutOfReach = std::max<qint64>(0, m_tickedRows - m_reachedTickedRows);
        m_figures.largestTypes = m_types.Largest();
        figures = m_figures;
        return true;
    }

private:
    struct Folder {
        bool walkedInto;     // the stored value itself equals 1, as the report's statement walks
        bool countsAsFolder; // read as an int, as the figures have always counted it
        bool text = false;
    };
    static Folder ReadFolder(sqlite3_value *value) {
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER: {
            const qint64 flag = sqlite3_value_int64(value);
            return {flag == 1, static_cast<int>(flag) == 1};
        }
        case SQLITE_FLOAT:
            return {sqlite3_value_double(value) == 1.0, sqlite3_value_int(value) == 1};
        case SQLITE_TEXT:
            return {false, sqlite3_value_int(value) == 1, true};
        default:
            return {false, sqlite3_value_int(value) == 1};
        }
    }

    // The rule of marks/uMarkRule.h on the walk's bytes, for each mark the
    // parent passes on (both, where parent links reach it twice).
    static std::optional<RowMark> RowOf(quint8 row) {
        if (!(row & HasRow))
            return std::nullopt;
        return RowMark{(row & RowChecked) ? CheckState::Ticked : CheckState::Unticked, (row & RowPasses) != 0};
    }
    static quint8 PassedOn(quint8 row, quint8 bits) {
        const auto bit = [](CheckState passed) { return IsTicked(passed) ? PassesTick : PassesNothing; };
        quint8 passed = 0;
        if (bits & PassesNothing)
            passed |= bit(ShownBelow(RowOf(row), CheckState::Unticked).passedOn);
        if (bits & PassesTick)
            passed |= bit(ShownBelow(RowOf(row), CheckState::Ticked).passedOn);
        return passed;
    }
    static bool ShowsTick(quint8 row, quint8 bits) {
        return ((bits & PassesNothing) && IsTicked(ShownBelow(RowOf(row), CheckState::Unticked).shown)) ||
               ((bits & PassesTick) && IsTicked(ShownBelow(RowOf(row), CheckState::Ticked).shown));
    }

    void Ticked(bool folder, bool deleted, qint64 size, int type) {
        if (deleted)
            ++m_figures.tickedDeleted;
        if (folder) {
            ++m_figures.tickedFolders;
            return;
        }
        ++m_figures.tickedFiles;
        m_figures.tickedBytes = AddSaturated(m_figures.tickedBytes, size);
        m_types.Add(type, size);
    }

    // An item below a reached folder: with a row it shows the row's mark and
    // its comment; without one, what the folder passes on.
    void Count(sqlite3_value **values, quint8 bits, quint8 row, bool countsAsFolder) {
        if ((row & HasRow) && (row & RowCommented))
            ++m_figures.comments;
        if (!ShowsTick(row, bits))
            return;
        if (row & HasRow)
            ++m_reachedTickedRows;
        const bool deleted = sqlite3_value_int(values[TreeDeleted]) == 1;
        if (countsAsFolder) {
            Ticked(true, deleted, 0, -1);
            return;
        }
        Ticked(false, deleted, SizeOf(values), TypeOf(values));
    }

    // Keeps what the item will need once its parent's marks are known.
    qint64 SizeOf(sqlite3_value **values) { return std::max<qint64>(0, sqlite3_value_int64(values[TreeSize])); }
    int TypeOf(sqlite3_value **values) {
        const unsigned char *name = sqlite3_value_text(values[TreeName]);
        return m_types.Key(name, sqlite3_value_bytes(values[TreeName]));
    }

    void Keep(sqlite3_value **values, qint64 parent, quint8 row, bool countsAsFolder) {
        if ((row & HasRow) && !(row & (RowChecked | RowCommented)))
            return; // never counted
        WaitingItem item;
        item.parent = parent;
        item.flags = row & (HasRow | RowChecked | RowCommented);
        if (!(row & HasRow) || (row & RowChecked)) {
            if (countsAsFolder)
                item.flags |= CountsAsFolder;
            if (sqlite3_value_int(values[TreeDeleted]) == 1)
                item.flags |= IsDeletedItem;
            if (!countsAsFolder) {
                item.size = SizeOf(values);
                item.type = TypeOf(values);
            }
        }
        m_waiting.push_back(item);
    }

    // The folders read below id before id was reached.
    std::vector<qint64> &WaitingBelow(qint64 id) {
        bool added = false;
        qint32 &list = m_waitingLists.Add(id, &added);
        if (added) {
            list = static_cast<qint32>(m_waitingBelow.size());
            m_waitingBelow.emplace_back();
        }
        return m_waitingBelow[static_cast<size_t>(list)];
    }

    // The folder is reached with bits, and so is every folder that waited
    // below it. False when a folder whose items were already counted would
    // pass on a mark it did not pass on then.
    bool Reach(qint64 id, quint8 bits) {
        m_reaching.assign(1, {id, bits});
        while (!m_reaching.empty()) {
            const auto [at, reached] = m_reaching.back();
            m_reaching.pop_back();
            quint8 &state = m_ids.At(at);
            const quint8 added = reached & ~state & kPassed;
            if (added == 0)
                continue;
            if (state & Counted)
                return false;
            state |= added;
            if (const qint32 *list = m_waitingLists.Find(at))
                for (qint64 below : m_waitingBelow[static_cast<size_t>(*list)])
                    m_reaching.emplace_back(below, PassedOn(m_ids.Get(below), added));
        }
        return true;
    }

    const qint64 m_top;
    const bool m_folderScope;
    bool m_undecided = false;
    const std::atomic<bool> *m_stop;
    IdBytes m_ids;
    bool m_anyRow = false;
    qint64 m_tickedRows = 0;        // the first rows, ticked, of every item but the top
    qint64 m_reachedTickedRows = 0; // of those, the ones counted
    ScopeSize m_size;
    IdMap<qint32> m_waitingLists; // into m_waitingBelow
    std::vector<std::vector<qint64>> m_waitingBelow;
    std::vector<std::pair<qint64, quint8>> m_reaching;
    std::vector<WaitingItem> m_waiting;
    TypeTally m_types;
    MarkStatistics m_figures;
};

// kiln_tree_row(walk, the row's six columns): hands the row to the walk
// bound as a pointer; anything else passes the row over. Stops the statement
// with an error rather than let an exception cross it.
void TreeRowFunction(sqlite3_context *context, int count, sqlite3_value **values) {
    auto *walk = static_cast<TreeWalk *>(sqlite3_value_pointer(values[0], kTreeWalkPointer));
    if (walk && count == TreeColumns + 1) {
        try {
            walk->Row(values + 1);
        } catch (const std::bad_alloc &) {
            sqlite3_result_error_nomem(context);
            return;
        } catch (...) {
            sqlite3_result_error(context, "the statistics' pass failed", -1);
            return;
        }
    }
    sqlite3_result_null(context);
}

// The tree statement, its function defined on the connection first when it
// has none yet (a caller that runs the statistics on its own thread).
SqliteStatement PrepareTreeRows(sqlite3 *db, int *rc) {
    SqliteStatement tree = Prepare(db, kTreeSql, rc);
    if (tree)
        return tree;
    *rc = DefineStatisticsFunctions(db);
    return *rc == SQLITE_OK ? Prepare(db, kTreeSql, rc) : SqliteStatement{};
}

// The figures below topId by one pass, or by the statement when the pass
// cannot decide.
StatisticsOutcome Walk(sqlite3 *db, qint64 topId, bool folderScope, std::optional<qint64> measure,
                       const std::atomic<bool> *stop, ScopeSize *size) {
    if (!db)
        return NoReport();
    int passes = 0;
    int rc = PassedOnByTop(db, topId, passes);
    if (rc != SQLITE_DONE)
        return Failure(db, rc);
    TreeWalk walk(topId, passes == 1, folderScope, measure, stop);
    for (auto read : {&TreeWalk::ReadMarks, &TreeWalk::ReadTree}) {
        switch ((walk.*read)(db, rc)) {
        case Pass::Done:
            break;
        case Pass::Failed:
            return Failure(db, rc);
        case Pass::Undecided:
            return Count(db, topId, folderScope ? kFolderItemsSql : kReportItemsSql);
        }
    }
    StatisticsOutcome outcome; // no figures unless Finish completes
    outcome.result = walk.Finish(outcome.figures) ? StatisticsOutcome::Result::Done : StatisticsOutcome::Result::Cancelled;
    if (size && outcome.result == StatisticsOutcome::Result::Done)
        *size = walk.Size();
    return outcome;
}

} // namespace

StatisticsOutcome ReportStatistics(sqlite3 *db, qint64 rootId, const std::atomic<bool> *stop,
                                   std::optional<qint64> measure, ScopeSize *size) {
    return Walk(db, rootId, false, measure, stop, size);
}

StatisticsOutcome FolderStatistics(sqlite3 *db, qint64 folderId, const std::atomic<bool> *stop, const ScopeSize *size) {
    // The parent index reads a row in about 10 us, a pass about 0.4 us per
    // row of the report: the pass pays once the folder holds a twentieth.
    if (size && size->below > 0 && size->below * 20 > size->rows)
        return Walk(db, folderId, true, std::nullopt, stop, nullptr);
    return Count(db, folderId, kFolderItemsSql);
}

int DefineStatisticsFunctions(sqlite3 *db) {
    // Defining it again would expire every statement the connection keeps.
    if (Prepare(db, kTreeSql))
        return SQLITE_OK;
    // Only the viewer's statements may call it, never a report's schema.
    return sqlite3_create_function_v2(db, kTreeFunction, TreeColumns + 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                      TreeRowFunction, nullptr, nullptr, nullptr);
}
