#pragma once
// Searching the open report: the fast search from the search box, the
// extended search dialog, the pages of results in the file list, what a
// result tells about itself (its folder as a tool tip, an empty page) and
// the ways from a result to its folder. Main thread only; it owns the search
// session, whether the file list shows results and whether more exist.
#include "app/SearchSession.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CheckTree;
class CheckTreeView;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TDirectoryList;
class TNameIndex;
class TNameIndexThread;
class TSearchForm;
struct TSearchStart;
class TWaitForm;
struct CheckNode;
struct sqlite3;
struct sqlite3_stmt;

class SearchController {
public:
    // The controls it uses, by the window's names for them.
    struct Controls {
        CheckTreeView *tv_FilesTree = nullptr;
        CheckTreeView *tv_FolderTree = nullptr;
        QLineEdit *edit_Search = nullptr;
        // The result bar: the counts, "Еще результаты..." and the word when nothing was found.
        QGroupBox *gb_MoreResults = nullptr;
        QPushButton *btn_MoreResults = nullptr;
        QAction *mi_MoreResults = nullptr;
        QLabel *lbl_FoundedCount = nullptr;
        QLabel *lbl_ShownCount = nullptr;
        QLabel *lbl_NothingFound = nullptr;
    };
    struct Parts {
        Controls controls;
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
        // Results take the file list's place: nothing in it is in focus.
        std::function<void()> listReplaced;
        // The folders above an item; going to a result (intoFolder: the
        // folder the result is); the focused folder's contents shown again.
        std::function<QString(qint64)> folderPath;
        std::function<void(qint64, bool)> goToResult;
        std::function<void(CheckNode *)> showFolderContents;
        // How far the name index is; empty when there is nothing to tell.
        std::function<void(const QString &)> indexStatus;
        // A page took the file list (a visit in the history); a kept page
        // came back and shows the table's marks again.
        std::function<void(quint64)> pageShown;
        std::function<void()> pageMarks;
    };
    SearchController(Parts parts);
    ~SearchController();

    void FastSearch();
    void FullSearch();
    // The next page: kept from before, or read from the search statement.
    void MoreResults();
    // Pages shown before stay for a while, so that the history can come back
    // to them (by the number pageShown told).
    bool KeepsPage(quint64 number) const;
    // Shows that page again in the file list; false when it is not kept.
    bool ShowPage(quint64 number);
    // The report's name index: opened when it is there and current, built in
    // the background otherwise; searches use it once it is ready. Closing
    // the report stops a build and lets the index go.
    void ReportOpened(const QString &reportPath);
    void ReportClosing();
    // The last search's matches came from the name index.
    bool UsedIndex() const { return m_usedIndex; }
    void GoToFolder();
    // Finalizes the pending statement and frees the page on show (clearing
    // the file list when it shows the page); the result bar and its counts
    // go with it, as they belong to the report being closed.
    void Forget();

    // The file list shows results (or is about to).
    bool Active() const { return m_active; }
    // A folder's contents take the file list's place: results are left.
    void LeaveResults() { m_active = false; }
    // The folder in focus moves: the result bar goes and leads nowhere.
    void HideResultBar();
    // What the page loader told while it ran.
    void ResultTicked() { m_ticked = true; }
    void ResultUnticked() { m_unticked = true; }
    void NoMoreResults() { SetMore(false); }
    int PageLimit() const { return m_pageLimit; }
    void ResetPageLimit() { m_pageLimit = 1000; }

    TSearchForm *Form() const;
    sqlite3_stmt *PendingStatement() const;
    bool ListShowsPage() const;
    // The "nothing found" label follows the page on show.
    void ShowOutcome();

private:
    void Wire();
    // Loads the next page behind the busy window; with start, the search
    // begins on the worker first. Esc in the busy window stops it.
    void LoadPage(TSearchStart *start);
    void OpenBuiltIndex();
    void IndexProgress(qint64 done, qint64 total);
    void ShowIndexState(const QString &state);
    void ClearPage();
    // The result under a point of the file list, or in focus; null for none.
    const TDirectoryList *ResultAt(const QPoint &pos) const;
    const TDirectoryList *FocusedResult() const;
    const TDirectoryList *AsResult(const TDirectoryList *record) const;

    // What a page showed beside its results.
    struct PageInfo {
        quint64 number = 0; // 0: no page
        quint64 search = 0;
        int index = 0; // 1 for a search's first page
        QString shown;
        QString found;
        bool interrupted = false;
    };
    struct KeptPage {
        PageInfo info;
        std::unique_ptr<TSearchPage> page;
    };
    static constexpr std::size_t kKeptPages = 8;
    // The page after the one on show, when it is kept.
    const KeptPage *KeptNext() const;
    // "Еще результаты..." leads somewhere from the page on show.
    bool MoreAvailable() const;
    void ShowResultBar();
    // Whether "Еще результаты..." leads further, and its menu item and button with it.
    void SetMore(bool more);

    Parts m_parts;
    TSearchSession m_session;
    bool m_active = false;
    bool m_more = false;
    bool m_ticked = false;
    bool m_unticked = false;
    bool m_interrupted = false; // the last page was stopped by Esc
    bool m_usedIndex = false;
    int m_pageLimit = 1000;
    PageInfo m_shown; // the page in m_session.page
    quint64 m_lastPage = 0;
    quint64 m_searches = 0;
    int m_frontier = 0; // the last page of the current search read so far
    std::vector<KeptPage> m_kept; // oldest first, the page on show not among them
    std::atomic_bool m_cancel{false};

    QString m_reportPath;
    std::unique_ptr<TNameIndex> m_index;
    std::unique_ptr<TNameIndexThread> m_indexBuild;
    bool m_indexBuilt = false; // opened at the next search: a job may hold the connection now
    quint64 m_indexGeneration = 0;
};
