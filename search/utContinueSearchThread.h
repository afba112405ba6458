#pragma once
// One page of search results: the records the page owns and the loader that
// reads up to the page limit of rows from the pending search statement into
// the file list, behind the busy window.
#include "browse/uDirectoryList.h"
#include "platform/WorkerThread.h"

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

// A record from the current row of a search statement (columns in the order
// of kSearchColumns); a folder shows F_CHILDREN_SIZE as its size.
std::unique_ptr<TDirectoryList> SearchRecordFromRow(sqlite3 *db, sqlite3_stmt *row);

struct TPageOutcome {
    int added = 0;     // results added to the page
    bool ended = false; // the statement answered SQLITE_DONE
};

// Reads at most limit rows from statement into page.results and adds a node
// for each under selectAllNode, with the result's effective mark set through
// the tree (tri-state tracking updates the select-all row). post receives
// the message numbers to send to the main window: TickedResult,
// UntickedResult and, at the end of the results, NoMoreResults. A row whose
// handling fails is dropped and the next one read. Without a statement no row
// is read and nothing is posted.
TPageOutcome LoadResultPage(sqlite3 *db, sqlite3_stmt *statement, CheckTree &fileList, CheckNode *selectAllNode,
                            int limit, TSearchPage &page, const std::function<void(int message)> &post);

// The page loader's worker: LoadResultPage inside an update block of the file
// list with its checking handlers detached, messages posted to mainWindow,
// then the close request to busy. Created not started; frees itself.
class TThread_ContinueSearch : public WorkerThread {
    Q_OBJECT
public:
    TThread_ContinueSearch(sqlite3 *db, sqlite3_stmt *statement, CheckTree *fileList, CheckNode *selectAllNode,
                           int limit, BusyWindow *busy, QObject *mainWindow, TSearchPage *page);

protected:
    void Execute() override;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement;
    CheckTree *m_fileList;
    CheckNode *m_selectAll;
    int m_limit;
    QObject *m_mainWindow;
    TSearchPage *m_page;
};
