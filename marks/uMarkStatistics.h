#pragma once
// Figures of what the user has ticked, for the whole report or the contents
// of one folder, read from the effective marks: an item without a marks row
// counts by what its nearest ancestor with a row passes on.
#include <QList>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <optional>

struct sqlite3;

// Ticked files of one type: the extension after the name's last dot in lower
// case, empty for a name without one.
struct TypeTotal {
    QString extension;
    qint64 files = 0;
    qint64 bytes = 0;
    bool operator==(const TypeTotal &) const = default;
};

inline constexpr int kLargestTypeCount = 10;

struct MarkStatistics {
    qint64 tickedFiles = 0;
    qint64 tickedFolders = 0; // ticked as a whole; partly ticked ones are not counted
    qint64 tickedBytes = 0;   // sizes of ticked files; a missing or negative size counts as 0
    qint64 tickedDeleted = 0; // ticked files and folders marked deleted
    qint64 comments = 0;      // items whose comment holds more than blanks, ticked or not
    QList<TypeTotal> largestTypes; // at most kLargestTypeCount, largest total size first
    // Whole report only: ticked marks rows (the first of an item, the root's
    // own left aside) that the figures above leave out because the root does
    // not reach them: orphans, rings of parent links, items under files, ids
    // that name no item. The table and the export still hold them.
    qint64 tickedOutOfReach = 0;
    bool operator==(const MarkStatistics &) const = default;
};

struct StatisticsOutcome {
    enum class Result { Done, Cancelled, Failed };
    Result result = Result::Failed;
    MarkStatistics figures; // complete only when Done
    QString error;          // the engine's message when Failed
};

// Rows of the report and, roughly, rows below one folder, as the whole
// report's figures found them.
struct ScopeSize {
    qint64 rows = 0;
    qint64 below = 0;
};

// Defines on db the function the statistics' pass reads the tree through;
// the window does it before a worker runs the statistics on its connection.
int DefineStatisticsFunctions(sqlite3 *db);

// Everything below the report's root (the root itself is no item). Reads the
// marks table and the tree table once each; stop, when given, is also looked
// at between the statements' steps. With measure and size, size tells how
// many rows lie below that folder.
StatisticsOutcome ReportStatistics(sqlite3 *db, qint64 rootId = -1, const std::atomic<bool> *stop = nullptr,
                                   std::optional<qint64> measure = std::nullopt, ScopeSize *size = nullptr);
// Everything below the folder, the folder itself not counted. Follows the
// parent index from the folder down, or, when size says the folder holds a
// large part of the report, reads the whole tree table once as above.
StatisticsOutcome FolderStatistics(sqlite3 *db, qint64 folderId, const std::atomic<bool> *stop = nullptr,
                                   const ScopeSize *size = nullptr);

// Neither writes, and every value is bound. A statement interrupted on the
// connection (sqlite3_interrupt or a progress handler that says stop) gives
// Cancelled and leaves nothing open. Parent
// links that form a cycle are followed once; sums that would overflow stop
// at the largest value.
