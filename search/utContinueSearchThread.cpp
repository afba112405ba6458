/*
 * Loads one page of search results into the file list's check tree on a worker thread. A job
 * either starts a search, preparing its statement and optionally counting every row before
 * resetting it, or continues one by stepping past the rows it already covered; then LoadResultPage
 * steps until the limit of records is added, giving each node its effective mark and posting a
 * message per ticked or unticked result and at the end. SearchCancelScope ties the cancel flag to
 * a progress handler for one phase at a time, so a stopped step answers SQLITE_INTERRUPT, and
 * NoteStepEnd turns the last step's answer into the outcome. The page keeps ownership of every
 * record handed to a node.
 */
#include "search/utContinueSearchThread.h"

#include "browse/uReportDate.h"
#include "marks/uMarkPropagation.h"
#include "platform/CheckTreeGuards.h"
#include "platform/WindowMessages.h"
#include "platform/BusyWindow.h"
#include "search/uNameIndex.h"
#include "search/uSearchLang.h"

#include <QDateTime>
#include <exception>
#include <optional>
#include <sqlite3.h>

// A null record is never owned; otherwise it checks the select-all record first, then scans every
// result.
bool TSearchPage::Owns(const TDirectoryList *record) const {
    if (!record)
        return false;
    if (record == selectAll.get())
        return true;
    for (const auto &r : results)
        if (r.get() == record)
            return true;
    return false;
}

// kSelectAllId goes into both identifier arguments, and the current time as a day number fills all
// three trailing values.
std::unique_ptr<TDirectoryList> MakeSelectAllRecord(sqlite3 *db) {
    const double now = ToDayNumber(QDateTime::currentDateTime());
    return TDirectoryList::Make(db, SearchLang::SelectAll, kSelectAllId, kSelectAllId, 0, false, false,
                                            0, now, now, now);
}

// When the statement has a column beyond kSearchTotalColumn, the first row carries the total
// count, and it is read once. outcome.rows counts every row stepped; outcome.added counts only
// rows that produced a record, so a row that yields none or throws counts in rows but not in
// added.
TPageOutcome LoadResultPage(sqlite3 *db, sqlite3_stmt *statement, CheckTree &fileList, CheckNode *selectAllNode,
                            int limit, TSearchPage &page, const std::function<void(int message)> &post,
                            const std::atomic_bool *cancel) {
    TPageOutcome outcome;
    // A page of no rows steps nothing, so that no row is passed over.
    if (!statement || limit < 1)
        return outcome;
    // Held in an optional so the handler can be removed early, right after the first row.
    std::optional<SearchCancelScope> cancelling(std::in_place, db, cancel);
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW && sqlite3_column_count(statement) > kSearchTotalColumn) {
        outcome.total = sqlite3_column_int64(statement, kSearchTotalColumn);
        // Stopped now, the page would end short and no page could follow it.
        cancelling.reset();
    }
    while (rc == SQLITE_ROW && outcome.added < limit) {
        ++outcome.rows;
        try {
            std::unique_ptr<TDirectoryList> record = RecordFromRow(db, statement, TreeSelect::Search);
            if (record) {
                TDirectoryList *result = record.get();
                page.results.push_back(std::move(record));
                CheckNode *node = AddNode(fileList, selectAllNode, result);
                CheckState mark = CheckState::Unticked;
                CheckState whole = CheckState::Unticked;
                // If the mark cannot be read, the result is reported as unticked. Otherwise the
                // node takes the mark, and a mark that is neither ticked nor unticked posts
                // nothing.
                if (GetEffectiveMark(db, result->id, mark, whole)) {
                    fileList.SetCheckState(node, mark);
                    if (IsTicked(mark))
                        post(Msg::TickedResult);
                    else if (IsUnticked(mark))
                        post(Msg::UntickedResult);
                } else {
                    post(Msg::UntickedResult);
                }
                ++outcome.added;
                // The statement stays on the page's last row; the next page
                // begins with the row after it.
                if (outcome.added == limit)
                    break;
            }
        } catch (const std::exception &) {
            // the row is dropped; what was done for it stays
        }
        rc = sqlite3_step(statement);
    }
    // ended is set only by SQLITE_DONE. With limit 2 and exactly 2 rows, the break leaves rc at
    // SQLITE_ROW, so the page is not ended; the next page's first step returns SQLITE_DONE, adds 0
    // records and reports the end.
    if (rc == SQLITE_DONE) {
        outcome.ended = true;
        post(Msg::NoMoreResults);
    }
    NoteStepEnd(db, rc, outcome);
    return outcome;
}

// ROW, DONE and INTERRUPT are not failures. Any other code is stored with the connection's
// message, or with the generic text for the code when there is no connection.
void NoteStepEnd(sqlite3 *db, int rc, TPageOutcome &outcome) {
    outcome.interrupted = rc == SQLITE_INTERRUPT;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE || rc == SQLITE_INTERRUPT)
        return;
    outcome.failure = rc;
    outcome.failureText = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

namespace {
// A nonzero return makes SQLite stop the running step with SQLITE_INTERRUPT.
int StopWhenCancelled(void *cancel) { return static_cast<const std::atomic_bool *>(cancel)->load() ? 1 : 0; }
} // namespace

// Without a cancel flag m_db stays null, so nothing is installed or removed. A connection holds
// one progress handler, so scopes on one connection must not overlap; the inner scope's destructor
// would remove the outer scope's handler.
SearchCancelScope::SearchCancelScope(sqlite3 *db, const std::atomic_bool *cancel, int period)
    : m_db(cancel ? db : nullptr) {
    if (m_db)
        sqlite3_progress_handler(m_db, period, StopWhenCancelled, const_cast<std::atomic_bool *>(cancel));
}

SearchCancelScope::~SearchCancelScope() {
    if (m_db)
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

TThread_ContinueSearch::TThread_ContinueSearch(Job job, BusyWindow *busy, QObject *mainWindow)
    : WorkerThread(ReceiverOf(busy)), m_job(job), m_mainWindow(mainWindow) {}

void TThread_ContinueSearch::Execute() {
    // The base posts the close request after this, on every path; the
    // messages are posted before it.
    if (!m_job.fileList || !m_job.page || !m_job.outcome)
        return;
    sqlite3_stmt *statement = m_job.statement;
    // A rejected statement whose error code names no failure, for example SQLITE_OK, is reported
    // as SQLITE_ERROR. A cancelled preparation is reported as interrupted.
    if (TSearchStart *start = m_job.start) {
        SearchCancelScope cancelling(m_job.db, m_job.cancel);
        start->statement = PrepareSearch(m_job.db, start->query(m_job.db));
        statement = start->statement.get();
        if (!statement) {
            // Said as a failure, never as a search that found nothing.
            const bool cancelled = m_job.cancel && m_job.cancel->load();
            const int code = sqlite3_errcode(m_job.db);
            const bool named = code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE && code != SQLITE_INTERRUPT;
            NoteStepEnd(m_job.db, cancelled ? SQLITE_INTERRUPT : named ? code : SQLITE_ERROR, *m_job.outcome);
            return;
        }
        // The rows are counted to the end, then reset so the page starts at the first row. A
        // failed or stopped count sets no total and loads no page.
        if (start->countFirst) {
            int rc = SQLITE_OK;
            start->total = CountSearchRows(statement, &rc);
            sqlite3_reset(statement);
            if (rc != SQLITE_DONE) {
                start->total = -1; // a part of the count is no count
                NoteStepEnd(m_job.db, rc, *m_job.outcome);
                return;
            }
        }
    }
    // Only when continuing: steps past the skip rows already covered before loading. For example,
    // skip 1000 steps 1000 rows.
    if (!m_job.start && statement && m_job.skip > 0) {
        SearchCancelScope cancelling(m_job.db, m_job.cancel);
        int rc = SQLITE_ROW;
        qint64 skipped = 0;
        while (skipped < m_job.skip && (rc = sqlite3_step(statement)) == SQLITE_ROW)
            ++skipped;
        if (rc != SQLITE_ROW) {
            // Fewer rows than before (the report was saved meanwhile), or stopped.
            m_job.outcome->rows = skipped;
            m_job.outcome->ended = rc == SQLITE_DONE;
            NoteStepEnd(m_job.db, rc, *m_job.outcome);
            if (rc == SQLITE_DONE)
                PostMessage(m_mainWindow, Msg::NoMoreResults);
            return;
        }
    }
    // Both guards live only while LoadResultPage runs and are released when Execute returns.
    TreeUpdateBlock block(*m_job.fileList);
    DetachedCheckHandlers detached(*m_job.fileList);
    *m_job.outcome = LoadResultPage(m_job.db, statement, *m_job.fileList, m_job.selectAllNode, m_job.limit,
                                    *m_job.page, [this](int message) { PostMessage(m_mainWindow, message); },
                                    m_job.cancel);
    // Brings rows back to a count from the first row: skip 1000 plus 500 rows stepped on this page
    // gives 1500.
    m_job.outcome->rows += m_job.skip;
}
