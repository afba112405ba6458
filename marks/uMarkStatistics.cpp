#include "marks/uMarkStatistics.h"

#include "report/SqliteHandles.h"
#include "report/TextConvert.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace {

// What the scope's top passes on to children without a row: the
// checkForFolder of the nearest item with a row, from the top itself up to
// the root; no row on the way passes nothing on. Of several rows of one item
// the first counts, as everywhere else. 1 = the top.
constexpr char kPassedOnSql[] =
    "WITH RECURSIVE up(id) AS (SELECT ?1"
    " UNION SELECT s.ID_PARENT FROM up JOIN struct_drive_table s ON s.ID_FILE = up.id"
    " WHERE up.id <> -1 AND NOT EXISTS (SELECT 1 FROM check_and_comment_map c WHERE c.fileID = up.id))"
    " SELECT (SELECT c.checkForFolder IS 1 FROM check_and_comment_map c WHERE c.fileID = up.id"
    " ORDER BY c.rowid LIMIT 1) AS whole FROM up WHERE whole IS NOT NULL LIMIT 1;";

// The folders below the top with what each passes on (its own row's
// checkForFolder, or what it inherits). UNION over (folder, mark) ends a
// cycle of parent links the second time round. 1 = the top, 2 = its mark.
#define KILN_STATS_PASSES(idColumn)                                                                             \
    "IFNULL((SELECT m.checkForFolder IS 1 FROM check_and_comment_map m WHERE m.fileID = " idColumn             \
    " ORDER BY m.rowid LIMIT 1), w.passes)"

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

// Every item below the top that is ticked or commented. An item with a row
// shows its row's mark; one without takes what its parent passes on, so it
// is in scope and ticked exactly when its parent is a walked folder that
// passes a tick on. The marks table is probed once per item; only an item
// that has rows looks for an earlier one (of several rows the first counts).
// A comment counts when it holds more than blanks and control characters.
#define KILN_STATS_COMMENTED                                                                                     \
    "IFNULL(trim(c.comment, char(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29," \
    "30,31,32)) <> '', 0)"
#define KILN_STATS_ITEMS(driver)                                                                                 \
    " SELECT s.IS_FOLDER, s.IS_DELETED, s.F_SIZE, s.F_NAME, c.rowid IS NULL OR c.checked IS 1,"                 \
    " " KILN_STATS_COMMENTED                                                                                    \
    " FROM struct_drive_table s LEFT JOIN check_and_comment_map c ON c.fileID = s.ID_FILE"                      \
    " AND NOT EXISTS (SELECT 1 FROM check_and_comment_map e WHERE e.fileID = c.fileID AND e.rowid < c.rowid)"   \
    " WHERE " driver "s.ID_FILE IS NOT ?1 AND CASE WHEN c.rowid IS NULL"                                         \
    " THEN +s.ID_PARENT IN (SELECT id FROM walk WHERE passes = 1)"                                              \
    " ELSE +s.ID_PARENT IN (SELECT id FROM walk) AND (c.checked IS 1 OR " KILN_STATS_COMMENTED ") END;"

// The whole report is read in one pass over the table; a folder's contents
// are found through the parent index.
constexpr char kReportItemsSql[] = KILN_STATS_REPORT_WALK KILN_STATS_ITEMS("");
constexpr char kFolderItemsSql[] = KILN_STATS_FOLDER_WALK KILN_STATS_ITEMS("s.ID_PARENT IN (SELECT id FROM walk) AND ");

#undef KILN_STATS_PASSES
#undef KILN_STATS_REPORT_WALK
#undef KILN_STATS_FOLDER_WALK
#undef KILN_STATS_COMMENTED
#undef KILN_STATS_ITEMS

enum Column { IsFolder, IsDeleted, Size, Name, Ticked, Commented };

qint64 AddSaturated(qint64 a, qint64 b) {
    qint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<qint64>::max() : sum;
}

// The engine's message, read while no other thread can replace it.
QString ErrorText(sqlite3 *db, int rc) {
    sqlite3_mutex *mutex = sqlite3_db_mutex(db);
    sqlite3_mutex_enter(mutex);
    const QString text = QStringLiteral("SQLite3 Error %1 - %2").arg(rc).arg(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_mutex_leave(mutex);
    return text;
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
// are folded once per distinct key at the end.
using RawTypes = std::unordered_map<std::string, TypeTotal>;

void AddFile(RawTypes &types, const unsigned char *name, int bytes, qint64 size) {
    std::string key;
    if (name && bytes > 0) {
        const void *dot = memrchr(name, '.', static_cast<size_t>(bytes));
        if (dot) {
            const auto *from = static_cast<const unsigned char *>(dot) + 1;
            key.assign(reinterpret_cast<const char *>(from), static_cast<size_t>(name + bytes - from));
            for (char &ch : key)
                if (ch >= 'A' && ch <= 'Z')
                    ch = static_cast<char>(ch - 'A' + 'a');
        }
    }
    TypeTotal &total = types[key];
    ++total.files;
    total.bytes = AddSaturated(total.bytes, size);
}

QList<TypeTotal> LargestTypes(const RawTypes &raw) {
    QHash<QString, TypeTotal> folded;
    for (const auto &[key, total] : raw) {
        const QString extension = FromDbText(key.data(), static_cast<int>(key.size())).toLower();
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

StatisticsOutcome Count(sqlite3 *db, qint64 topId, const char *itemsSql) {
    if (!db) {
        StatisticsOutcome outcome;
        outcome.error = QStringLiteral("no report is open");
        return outcome;
    }
    int rc = SQLITE_OK;
    int passes = 0;
    {
        SqliteStatement passedOn = Prepare(db, kPassedOnSql, &rc);
        if (!passedOn)
            return Failure(db, rc);
        sqlite3_bind_int64(passedOn.get(), 1, topId);
        rc = sqlite3_step(passedOn.get());
        if (rc == SQLITE_ROW)
            passes = sqlite3_column_int(passedOn.get(), 0) == 1 ? 1 : 0;
        else if (rc != SQLITE_DONE)
            return Failure(db, rc);
    }

    SqliteStatement items = Prepare(db, itemsSql, &rc);
    if (!items)
        return Failure(db, rc);
    sqlite3_bind_int64(items.get(), 1, topId);
    sqlite3_bind_int(items.get(), 2, passes);

    StatisticsOutcome outcome;
    MarkStatistics &f = outcome.figures;
    RawTypes types;
    sqlite3_stmt *st = items.get();
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (sqlite3_column_int(st, Commented) != 0)
            ++f.comments;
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
        AddFile(types, name, sqlite3_column_bytes(st, Name), size);
    }
    if (rc != SQLITE_DONE)
        return Failure(db, rc);
    f.largestTypes = LargestTypes(types);
    outcome.result = StatisticsOutcome::Result::Done;
    return outcome;
}

} // namespace

StatisticsOutcome ReportStatistics(sqlite3 *db, qint64 rootId) { return Count(db, rootId, kReportItemsSql); }

StatisticsOutcome FolderStatistics(sqlite3 *db, qint64 folderId) { return Count(db, folderId, kFolderItemsSql); }
