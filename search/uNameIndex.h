#pragma once
// The name index: a trigram index of every name of a report, kept in a side
// file in the user's cache folder so the report itself never changes. The
// names go in folded as kiln_like folds them and closed by an end mark, so
// a pattern that is one run of literal characters, at the start, the end,
// anywhere or the whole name, is answered by the trigrams alone; the
// candidates of any other pattern are tested with kiln_like on their names
// as the report holds them. Names the trigrams cannot carry exactly are kept
// apart, with their text, and always tested. Either way the rows, their order
// and the case rules stay exactly those of the scan. Patterns it cannot
// narrow (no run of three literal characters) and reports without a ready
// index are scanned as before.
//
// The side file is written to a temporary name and renamed into place only
// when complete, so a half-built index is never opened. It holds a
// fingerprint of the report (its tree table's declaration, first and last
// row, 64 rows spread over the table and the information table); an index
// whose fingerprint differs from the report's is removed when opened.
#include "platform/ThreadHandover.h"
#include "report/SqliteHandles.h"
#include "search/uSearchFunctions.h"
#include "search/uSearchQuery.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// <cache folder>/name-index: where the side files live.
QString NameIndexFolder();

// The side file of the report at reportPath inside folder: named by a hash
// of the report's absolute path.
QString NameIndexPathFor(const QString &reportPath, const QString &folder = NameIndexFolder());

// Removes all but the keep most recently used side files in folder; a
// build prunes after it, and opening an index counts as using it.
void PruneNameIndexes(const QString &folder, int keep);

// What identifies the report's names on db; empty when it cannot be read.
QByteArray ReportFingerprint(sqlite3 *db);

enum class TNameIndexBuild { Built, Cancelled, Failed };

// Builds the side file indexPath of the report at reportPath from a
// read-only connection of its own, so it may run on any thread. Reads
// cancel between rows; progress (may be empty) gets rows done and rows in
// all between two slices of rowsPerRead rows, and once all is done. The
// report is read in such slices, a read transaction each, so a
// viewer that saves into it never waits long for the build; the report's
// fingerprint is taken before and after, and a report that changed between
// them fails the build. Whatever happens, nothing but a complete index ever
// carries the name indexPath; leftovers of an earlier interrupted build of
// the same index are removed first.
TNameIndexBuild BuildNameIndex(const QString &reportPath, const QString &indexPath, const std::atomic_bool &cancel,
                               const std::function<void(qint64 done, qint64 total)> &progress = {},
                               QString *error = nullptr, int rowsPerRead = 50000);

// An index opened for reading, on its own connection.
class TNameIndex {
public:
    // The index at indexPath when it exists and was built from the report
    // that db shows now; null otherwise. An index of another state of the
    // report is removed.
    static std::unique_ptr<TNameIndex> Open(sqlite3 *db, const QString &indexPath);

    // The FTS5 expression that narrows the fast search text to candidates:
    // the runs of three or more literal characters of each pattern, folded as
    // kiln_like folds; empty when some pattern has no such run.
    static QByteArray MatchExpression(const QString &text);

    // The rowids of the rows the fast search text finds in the report on db
    // (the one the index was opened for, with the search functions), ascending;
    // candidates the trigrams cannot decide are tested on db. False when the
    // index cannot narrow the text, or when cancel (may be null) was set while
    // it read.
    bool Matches(sqlite3 *db, const QString &text, std::vector<qint64> &rowids,
                 const std::atomic_bool *cancel = nullptr) const;

    // For a text that is one pattern "*.ext" (ext without wildcards or dots):
    // its matches as Matches gives them, read on demand, and in count their
    // number, taken from the index's count of each extension without
    // reading them. Null for any other text, when the index keeps no such
    // counts, or when cancel (may be null) was set.
    std::shared_ptr<TRowidSource> CountedMatches(const QString &text, qint64 &count,
                                                 const std::atomic_bool *cancel = nullptr) const;

private:
    TNameIndex(SqliteConnection db, bool countsExtensions);
    // Shared with the sources handed out, which may outlive the index.
    std::shared_ptr<sqlite3> m_db;
    bool m_countsExtensions;
};

// Column of the total number of results in the statement of
// BuildCountedFastSearchQuery, after the columns of kSearchColumns.
inline constexpr int kSearchTotalColumn = TreeColumnCount(TreeSelect::Search);

// The fast search on db as one statement that gives the count and the
// pages: the rows of BuildFastSearchQuery in its order, each carrying the
// total number of results in column kSearchTotalColumn. The matches are
// collected once: by a scan, or from the index when it can narrow the text,
// handed over as one blob with their count, so that only the rows shown are
// read from the report; a search by extension counts them from the index
// and reads only the matches shown. usedIndex (may be null) tells which it was. Setting
// cancel stops the index's part; the statement returned then is the scan's,
// which the same flag stops on db.
TSearchQuery BuildCountedFastSearchQuery(sqlite3 *db, const QString &text, const TNameIndex *index = nullptr,
                                         bool *usedIndex = nullptr, const std::atomic_bool *cancel = nullptr);

// The build in the background, after preparation: a thread of its own that
// owns nothing of the window's. Progress and the outcome are run on the
// owner's thread, queued, and dropped once the owner is gone. Destroying it
// (closing the report) cancels and waits.
class TNameIndexThread : public QThread {
public:
    struct Receivers {
        QObject *owner = nullptr;
        std::function<void(qint64 done, qint64 total)> progress; // at most once per percent
        std::function<void(TNameIndexBuild result)> finished;
    };
    TNameIndexThread(const QString &reportPath, const QString &indexPath, Receivers receivers);
    ~TNameIndexThread() override;

    void Start(QThread::Priority priority = QThread::InheritPriority);
    void Cancel() { m_cancel = true; }

protected:
    void run() override;

private:
    const QString m_report;
    const QString m_index;
    const Receivers m_receivers;
    std::atomic_bool m_cancel{false};
    ThreadLifetime m_lifetime;
};
