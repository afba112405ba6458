#pragma once
// One page of search results: the records the page owns and the loader that
// reads up to the page limit of rows from the pending search statement into
// the file list, behind the busy window.
#include "browse/uDirectoryList.h"
#include "platform/WorkerThread.h"
#include "report/SqliteHandles.h"
#include "search/uSearchQuery.h"

#include <atomic>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;
struct CheckNode;
class CheckTree;
class QObject;
class BusyWindow;

// The records shown by one page: the select-all row and the results. Nodes
// of the file list refer to them, so the page may only go once the file list
// no longer shows it.
struct TSearchPage {
    std::unique_ptr<TDirectoryList> selectAll;
    TDirectoryChildren results;

    bool Owns(const TDirectoryList *record) const;
};

// The select-all row of a page started now; its comment probed on db.
std::unique_ptr<TDirectoryList> MakeSelectAllRecord(sqlite3 *db);

struct TPageOutcome {
    int added = 0;     // results added to the page
    qint64 rows = 0;   // rows the statement answered, dropped ones and skipped ones included
    bool ended = false; // the statement answered SQLITE_DONE
    bool interrupted = false; // the statement was stopped (SQLITE_INTERRUPT)
    // The total a counted statement carries in each row (its column after
    // kSearchColumns); -1 when the page read no row of one.
    qint64 total = -1;
    // SQLite's code and words when the statement could not be made or a step
    // failed (a damaged report); SQLITE_OK otherwise.
    int failure = 0;
    QString failureText;
};

// Reads at most limit rows from statement into page.results and adds a node
// for each under selectAllNode, with the result's effective mark set through
// the tree (tri-state tracking updates the select-all row). post receives
// the message numbers to send to the main window: TickedResult,
// UntickedResult and, at the end of the results, NoMoreResults. A row whose
// handling fails is dropped and the next one read. Without a statement, or
// with a limit below 1, no row is read and nothing is posted. Setting cancel (may be null) stops the
// reading, until a counted statement has given its first row: the rest of
// its page only reads rows already found, so the page is completed and the
// next page can follow it.
TPageOutcome LoadResultPage(sqlite3 *db, sqlite3_stmt *statement, CheckTree &fileList, CheckNode *selectAllNode,
                            int limit, TSearchPage &page, const std::function<void(int message)> &post,
                            const std::atomic_bool *cancel = nullptr);

// Notes in outcome how the reading ended with a step's rc: stopped, or a
// failure with db's words for it; nothing for a row or the end.
void NoteStepEnd(sqlite3 *db, int rc, TPageOutcome &outcome);

// A search begun on the worker, so that neither collecting the matches nor
// counting them holds the window: the worker builds and prepares the
// statement, counts its rows first when asked, and the owner takes the
// statement and the total once the job is over.
struct TSearchStart {
    std::function<TSearchQuery(sqlite3 *db)> query; // runs on the worker
    bool countFirst = false; // a statement without a total column is counted by a scan
    SqliteStatement statement;
    qint64 total = -1;
    bool usedIndex = false; // the name index collected the matches (set by query)
};

// Stops every statement of db that steps while it is in scope, once cancel
// is set (the statement then answers SQLITE_INTERRUPT). Unlike
// sqlite3_interrupt, nothing stays in force after it.
class SearchCancelScope {
public:
    // Looks at cancel every period virtual machine steps.
    SearchCancelScope(sqlite3 *db, const std::atomic_bool *cancel, int period = 1000);
    ~SearchCancelScope();
    SearchCancelScope(const SearchCancelScope &) = delete;
    SearchCancelScope &operator=(const SearchCancelScope &) = delete;

private:
    sqlite3 *m_db;
};

// The page loader's worker: the search's start when there is one, then
// LoadResultPage inside an update block of the file list with its checking
// handlers detached, messages posted to mainWindow, then the close request
// to busy. What it found goes to *start and *outcome, the owner's once the
// job is over. Created not started; frees itself.
class TThread_ContinueSearch : public WorkerThread {
    Q_OBJECT
public:
    struct Job {
        sqlite3 *db = nullptr;
        sqlite3_stmt *statement = nullptr; // the pending statement; unused with a start
        // Rows of the pending statement to pass over first: one reset after
        // its last page, so that no read lock stayed between pages.
        qint64 skip = 0;
        TSearchStart *start = nullptr;
        CheckTree *fileList = nullptr;
        CheckNode *selectAllNode = nullptr;
        int limit = 0;
        TSearchPage *page = nullptr;
        TPageOutcome *outcome = nullptr;
        const std::atomic_bool *cancel = nullptr;
    };
    TThread_ContinueSearch(Job job, BusyWindow *busy, QObject *mainWindow);

protected:
    void Execute() override;

private:
    Job m_job;
    QObject *m_mainWindow;
};
