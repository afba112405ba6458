#pragma once
// Searching the open report: the fast search from the search box, the
// extended search dialog, the pages of results in the file list, what a
// result tells about itself (its folder as a tool tip, an empty page) and
// the ways from a result to its folder. Main thread only; it owns the search
// session and whether the file list shows results.
#include "app/SearchSession.h"

#include <QString>
#include <QtGlobal>
#include <functional>

class CheckTree;
class QWidget;
class TDirectoryList;
class TSearchForm;
class TWaitForm;
struct CheckNode;
struct TMainFormUi;
struct sqlite3;
struct sqlite3_stmt;

class SearchController {
public:
    struct Parts {
        const TMainFormUi *ui = nullptr;
        // Parent of the extended search dialog; the page loader's messages go to it.
        QWidget *window = nullptr;
        CheckTree *files = nullptr;
        CheckTree *folders = nullptr;
        std::function<sqlite3 *()> connection;
        std::function<TWaitForm *(const QString &)> busyWindow;
        // A job's worker is at work (it may be filling the file list).
        std::function<bool()> jobRunning;
        // A page's records go: the window forgets the item in focus among them.
        std::function<void(const TSearchPage &)> pageGoing;
        // The folders above an item; going to a result (intoFolder: the
        // folder the result is); the focused folder's contents shown again.
        std::function<QString(qint64)> folderPath;
        std::function<void(qint64, bool)> goToResult;
        std::function<void(CheckNode *)> showFolderContents;
    };
    SearchController(Parts parts);
    ~SearchController();

    void FastSearch();
    void FullSearch();
    void MoreResults();
    void GoToFolder();
    // Finalizes the pending statement and frees the page on show (clearing
    // the file list when it shows the page).
    void Forget();

    // The file list shows results (or is about to).
    bool Active() const { return m_active; }
    void SetActive(bool on) { m_active = on; }
    // What the page loader told while it ran.
    void ResultTicked() { m_ticked = true; }
    void ResultUnticked() { m_unticked = true; }
    void NoMoreResults();
    int PageLimit() const { return m_pageLimit; }
    void ResetPageLimit() { m_pageLimit = 1000; }

    TSearchForm *Form() const;
    sqlite3_stmt *PendingStatement() const;
    bool ListShowsPage() const;
    // The "nothing found" label follows the page on show.
    void ShowOutcome();

private:
    void Wire();
    void ClearPage();
    // The result under a point of the file list, or in focus; null for none.
    const TDirectoryList *ResultAt(const QPoint &pos) const;
    const TDirectoryList *FocusedResult() const;
    const TDirectoryList *AsResult(const TDirectoryList *record) const;

    Parts m_parts;
    TSearchSession m_session;
    bool m_active = false;
    bool m_ticked = false;
    bool m_unticked = false;
    int m_pageLimit = 1000;
};
