#include "app/SearchController.h"

#include "app/AppDialogs.h"
#include "app/uLang_Constants.h"
#include "platform/CheckTreeGuards.h"
#include "platform/CheckTreeView.h"
#include "platform/MainThread.h"
#include "platform/WorkerThread.h"
#include "platform/ufWaitForm.h"
#include "report/ErrorReason.h"
#include "search/uSearchLang.h"
#include "search/uSearchMessages.h"
#include "search/uNameIndex.h"
#include "search/uSearchQuery.h"
#include "search/ufSearchForm.h"

#include <QAction>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>

#include <algorithm>

namespace {

// Runs handler for every event of the watched object; true swallows it.
class Watch : public QObject {
public:
    Watch(QObject *watched, std::function<bool(QEvent *)> handler)
        : QObject(watched), m_handler(std::move(handler)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override { return m_handler(event); }

private:
    std::function<bool(QEvent *)> m_handler;
};

} // namespace

SearchController::SearchController(Parts parts) : m_parts(std::move(parts)) {
    m_session.form = new TSearchForm(m_parts.window);
    Wire();
}

SearchController::~SearchController() = default;

TSearchForm *SearchController::Form() const { return m_session.form.data(); }
sqlite3_stmt *SearchController::PendingStatement() const { return m_session.statement.get(); }

void SearchController::Wire() {
    const Controls &ui = m_parts.controls;
    CheckTreeView *list = ui.tv_FilesTree;
    // The select-all row stays expanded once a page is shown.
    m_parts.files->OnCollapsing = [this](CheckNode *node, bool &allowed) {
        const TDirectoryList *record = RecordOfNode(*m_parts.files, node);
        if (record && record->id == kSelectAllId)
            allowed = false;
    };
    // Where the right button was last pressed over a row (go-to-folder).
    new Watch(list->viewport(), [this, list](QEvent *e) {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
            const auto *mouse = static_cast<QMouseEvent *>(e);
            m_session.pressPoint.reset();
            const QPoint pos = mouse->position().toPoint();
            if (mouse->button() == Qt::RightButton && list->NodeAt(pos))
                m_session.pressPoint = pos;
        }
        switch (e->type()) {
        case QEvent::ToolTip: {
            auto *help = static_cast<QHelpEvent *>(e);
            if (const TDirectoryList *r = ResultAt(help->pos())) {
                QToolTip::showText(help->globalPos(), m_parts.folderPath(r->id), list->viewport());
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(e);
            const TDirectoryList *r =
                mouse->button() == Qt::LeftButton ? ResultAt(mouse->position().toPoint()) : nullptr;
            if (!r || !r->isFolder)
                return false;
            const qint64 id = r->id;
            RunGuarded([&] { m_parts.goToResult(id, true); });
            return true;
        }
        case QEvent::Paint:
            ShowOutcome();
            return false;
        default:
            return false;
        }
    });
    new Watch(list, [this](QEvent *e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(e)->key();
        const TDirectoryList *r = key == Qt::Key_Return || key == Qt::Key_Enter ? FocusedResult() : nullptr;
        if (!r || !r->isFolder)
            return false;
        const qint64 id = r->id;
        RunGuarded([&] { m_parts.goToResult(id, true); });
        return true;
    });
    // The focus does not move when the focused folder is clicked: the click
    // itself leaves the results.
    CheckTreeView *folderView = ui.tv_FolderTree;
    new Watch(folderView->viewport(), [this, folderView](QEvent *e) {
        if (e->type() != QEvent::MouseButtonRelease || !m_active)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(e);
        const QPoint pos = mouse->position().toPoint();
        CheckNode *node = folderView->NodeAt(pos);
        // A tick is no click on the folder: the results stay.
        if (node && folderView->CheckBoxRect(node).adjusted(-1, 0, 1, 0).contains(pos))
            return false;
        if (mouse->button() == Qt::LeftButton && node && node == m_parts.folders->Focused())
            RunGuarded([&] { m_parts.showFolderContents(node); });
        return false;
    });
}

const TDirectoryList *SearchController::AsResult(const TDirectoryList *record) const {
    if (!m_active || !m_session.page)
        return nullptr;
    return record && record->id != kSelectAllId && m_session.page->Owns(record) ? record : nullptr;
}

const TDirectoryList *SearchController::ResultAt(const QPoint &pos) const {
    return AsResult(RecordOfNode(*m_parts.files, m_parts.controls.tv_FilesTree->NodeAt(pos)));
}

const TDirectoryList *SearchController::FocusedResult() const {
    return AsResult(RecordOfNode(*m_parts.files, m_parts.files->Focused()));
}

bool SearchController::ListShowsPage() const {
    if (!m_session.page)
        return false;
    const CheckTree &files = *m_parts.files;
    for (CheckNode *n = files.FirstChild(nullptr); n; n = files.NextSibling(n))
        if (m_session.page->Owns(RecordOfNode(files, n)))
            return true;
    return false;
}

void SearchController::ClearPage() {
    // Nodes refer to the page's records: they go first.
    if (ListShowsPage()) {
        TreeUpdateBlock block(*m_parts.files);
        m_parts.files->Clear();
    }
    if (m_session.page) {
        m_parts.pageGoing(*m_session.page);
        // Kept for the history; the oldest page goes for good.
        if (m_shown.number) {
            m_kept.push_back(KeptPage{m_shown, std::move(m_session.page)});
            if (m_kept.size() > kKeptPages)
                m_kept.erase(m_kept.begin());
        }
    }
    m_session.page.reset();
    m_shown = PageInfo{};
}

bool SearchController::KeepsPage(quint64 number) const {
    if (number && m_session.page && m_shown.number == number)
        return true;
    return std::any_of(m_kept.begin(), m_kept.end(), [&](const KeptPage &k) { return k.info.number == number; });
}

const SearchController::KeptPage *SearchController::KeptNext() const {
    if (!m_shown.number)
        return nullptr;
    for (const KeptPage &k : m_kept)
        if (k.info.search == m_shown.search && k.info.index == m_shown.index + 1)
            return &k;
    return nullptr;
}

bool SearchController::MoreAvailable() const {
    if (KeptNext())
        return true;
    // Only the last page read of the current search continues its statement.
    return m_shown.number && m_shown.search == m_searches && m_shown.index == m_frontier && m_session.statement;
}

void SearchController::ShowResultBar() {
    SetMore(MoreAvailable());
    m_parts.controls.gb_MoreResults->setVisible(true);
}

void SearchController::SetMore(bool more) {
    m_more = more;
    m_parts.controls.mi_MoreResults->setEnabled(more);
    m_parts.controls.btn_MoreResults->setEnabled(more);
}

void SearchController::HideResultBar() {
    m_parts.controls.gb_MoreResults->setVisible(false);
    SetMore(false);
}

bool SearchController::ShowPage(quint64 number) {
    AssertMainThread();
    const bool onShow = number && m_session.page && m_shown.number == number;
    auto kept = std::find_if(m_kept.begin(), m_kept.end(), [&](const KeptPage &k) { return k.info.number == number; });
    if (!onShow && kept == m_kept.end())
        return false;
    const Controls &ui = m_parts.controls;
    CheckTree &files = *m_parts.files;
    {
        TreeUpdateBlock block(files);
        DetachedCheckHandlers detached(files);
        files.Clear();
        if (!onShow) {
            KeptPage back = std::move(*kept);
            m_kept.erase(kept);
            ClearPage(); // the page on show is kept in its turn
            m_session.page = std::move(back.page);
            m_shown = back.info;
        }
        if (m_parts.listReplaced)
            m_parts.listReplaced();
        TSearchPage &page = *m_session.page;
        CheckNode *selectAll = AddNode(files, nullptr, page.selectAll.get());
        for (const auto &result : page.results)
            AddNode(files, selectAll, result.get());
        files.SetExpanded(selectAll, true);
        files.SetHidden(selectAll, !files.FirstChild(selectAll));
    }
    m_active = true;
    m_interrupted = m_shown.interrupted;
    ui.lbl_FoundedCount->setText(m_shown.found);
    ui.lbl_FoundedCount->adjustSize();
    ui.lbl_ShownCount->setText(m_shown.shown);
    ui.lbl_ShownCount->adjustSize();
    ShowResultBar();
    // Marks may have changed while the page was away.
    if (m_parts.pageMarks)
        m_parts.pageMarks();
    ShowOutcome();
    return true;
}

void SearchController::Forget() {
    AssertMainThread();
    m_session.statement.reset();
    m_session.pressPoint.reset();
    ClearPage();
    m_kept.clear();
    m_frontier = 0;
    m_active = false;
    const Controls &ui = m_parts.controls;
    HideResultBar();
    ui.lbl_FoundedCount->clear();
    ui.lbl_ShownCount->clear();
    ui.lbl_NothingFound->setVisible(false);
}

void SearchController::ReportOpened(const QString &reportPath) {
    AssertMainThread();
    ReportClosing();
    sqlite3 *db = m_parts.connection();
    if (reportPath.isEmpty() || !db)
        return;
    m_reportPath = reportPath;
    const QString indexPath = NameIndexPathFor(reportPath);
    m_index = TNameIndex::Open(db, indexPath);
    if (m_index)
        return;
    // The build's news arrive on the window's thread, and only for the
    // build that is still wanted.
    const quint64 generation = m_indexGeneration;
    TNameIndexThread::Receivers receivers;
    receivers.owner = m_parts.window;
    receivers.progress = [this, generation](qint64 done, qint64 total) {
        if (generation == m_indexGeneration)
            IndexProgress(done, total);
    };
    receivers.finished = [this, generation](TNameIndexBuild result) {
        if (generation != m_indexGeneration)
            return;
        m_indexBuilt = result == TNameIndexBuild::Built;
        ShowIndexState({});
    };
    m_indexBuild = std::make_unique<TNameIndexThread>(reportPath, indexPath, std::move(receivers));
    ShowIndexState(SearchLang::IndexBuilding.arg(0));
    m_indexBuild->Start(QThread::LowPriority);
}

void SearchController::ReportClosing() {
    AssertMainThread();
    ++m_indexGeneration;
    m_indexBuild.reset(); // stops the build and waits for it
    m_index.reset();
    m_indexBuilt = false;
    m_reportPath.clear();
    ShowIndexState({});
}

void SearchController::OpenBuiltIndex() {
    // Only here, before a search's job: a job's worker may be using the
    // connection whenever the busy window's loop delivers the build's end.
    if (!m_indexBuilt || m_index || !m_parts.connection())
        return;
    m_indexBuilt = false;
    m_indexBuild.reset();
    m_index = TNameIndex::Open(m_parts.connection(), NameIndexPathFor(m_reportPath));
}

void SearchController::ShowIndexState(const QString &state) {
    if (m_parts.indexStatus)
        m_parts.indexStatus(state);
}

void SearchController::IndexProgress(qint64 done, qint64 total) {
    // 100 only once it is ready: the last step merges what was written.
    const qint64 percent = total > 0 ? std::min<qint64>(done * 100 / total, 99) : 99;
    ShowIndexState(SearchLang::IndexBuilding.arg(percent));
}

void SearchController::FastSearch() {
    AssertMainThread();
    const Controls &ui = m_parts.controls;
    m_active = true;
    OpenBuiltIndex();
    {
        TreeUpdateBlock block(*m_parts.files);
        m_parts.files->Clear();
    }
    ClearPage();
    m_session.statement.reset();
    ui.lbl_ShownCount->setText(QStringLiteral("0"));
    ui.lbl_FoundedCount->clear(); // the last search's count is not this one's
    // The count and the first page come from one statement, on the worker.
    TSearchStart start;
    start.query = [text = ui.edit_Search->text(), index = m_index.get(), &start, cancel = &m_cancel](sqlite3 *db) {
        return BuildCountedFastSearchQuery(db, text, index, &start.usedIndex, cancel);
    };
    TreeUpdateBlock block(*m_parts.files);
    DetachedCheckHandlers detached(*m_parts.files);
    LoadPage(&start);
}

void SearchController::MoreResults() {
    if (const KeptPage *next = KeptNext()) {
        const quint64 number = next->info.number;
        if (ShowPage(number) && m_parts.pageShown)
            m_parts.pageShown(number);
        return;
    }
    // An earlier page whose next one is gone has no statement to go on with.
    if (m_session.page && m_shown.number && (m_shown.search != m_searches || m_shown.index != m_frontier))
        return;
    LoadPage(nullptr);
}

void SearchController::LoadPage(TSearchStart *start) {
    AssertMainThread();
    const Controls &ui = m_parts.controls;
    CheckTree &files = *m_parts.files;
    TPageOutcome outcome;
    if (start) {
        ++m_searches;
        m_frontier = 0;
    }
    {
        TreeUpdateBlock block(files);
        TWaitForm *busy = m_parts.busyWindow(SearchLang::WaitSearch);
        m_cancel = false;
        // Esc stops the search; the window itself refuses to close while a job shows it.
        Watch escape(busy, [this](QEvent *e) {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape)
                m_cancel = true;
            return false;
        });
        RunGuarded([&] {
            {
                TreeUpdateBlock clearing(files);
                files.Clear();
            }
            ClearPage();
            if (m_parts.listReplaced)
                m_parts.listReplaced();
            m_ticked = false;
            m_unticked = false;

            m_session.page = std::make_unique<TSearchPage>();
            TSearchPage &page = *m_session.page;
            sqlite3 *db = m_parts.connection();
            page.selectAll = MakeSelectAllRecord(db);
            CheckNode *selectAll = AddNode(files, nullptr, page.selectAll.get());
            SetMore(true);

            TThread_ContinueSearch::Job job;
            job.db = db;
            job.statement = m_session.statement.get();
            job.skip = start || !m_session.rewound ? 0 : m_session.rowsRead;
            job.start = start;
            job.fileList = &files;
            job.selectAllNode = selectAll;
            job.limit = m_pageLimit;
            job.page = &page;
            job.outcome = &outcome;
            job.cancel = &m_cancel;
            RunJob(busy, new TThread_ContinueSearch(job, busy, m_parts.window));
            if (start) {
                m_usedIndex = start->usedIndex;
                m_session.statement = std::move(start->statement);
                m_session.rowsRead = 0;
                const qint64 found = start->total >= 0 ? start->total : outcome.total;
                // A search stopped before its count says nothing of it.
                const bool unknown = found < 0 && (outcome.interrupted || outcome.failure != SQLITE_OK);
                ui.lbl_FoundedCount->setText(unknown ? QStringLiteral("—") : QString::number(std::max<qint64>(found, 0)));
                ui.lbl_FoundedCount->adjustSize();
            }

            files.SetExpanded(selectAll, true);
            // Adding an unticked result leaves the tracked state alone, so a
            // page of ticked and unticked results needs the flags.
            if (m_ticked && m_unticked)
                files.SetCheckStateDirect(selectAll, CheckState::PartlyTicked);
            // An empty page says so instead of showing a lone select-all row.
            files.SetHidden(selectAll, !files.FirstChild(selectAll));
        });
        busy->RequestClose();
    }
    // A stopped statement would begin again at its first row, a failed one
    // goes no further: no page follows either.
    m_interrupted = outcome.interrupted || outcome.failure != SQLITE_OK;
    if (m_interrupted)
        NoMoreResults();
    ui.gb_MoreResults->setVisible(true);
    ui.lbl_ShownCount->setText(ShownRangeText(ui.lbl_ShownCount->text(), files.TotalCount()));
    ui.lbl_ShownCount->adjustSize();
    if (!m_more)
        m_session.statement.reset();
    m_session.rowsRead = m_session.rewound ? outcome.rows : m_session.rowsRead + outcome.rows;
    m_session.rewound = false;
    // A viewer that only reads has no transaction of its own: the next page
    // runs the statement again from the start. Kept pages are records in
    // memory and read no statement when they come back.
    if (sqlite3 *db = m_parts.connection(); m_session.statement && db && sqlite3_get_autocommit(db)) {
        sqlite3_reset(m_session.statement.get());
        m_session.rewound = true;
    }
    if (m_session.page) {
        m_shown = PageInfo{++m_lastPage, m_searches, ++m_frontier, ui.lbl_ShownCount->text(),
                           ui.lbl_FoundedCount->text(), m_interrupted};
        if (m_parts.pageShown)
            m_parts.pageShown(m_shown.number);
    }
    ShowOutcome();
    if (outcome.failure != SQLITE_OK)
        ShowSearchMessage(SearchLang::Failed + QLatin1Char('\r') +
                              ReasonText(SqliteErrorCause(outcome.failure, outcome.failureText), outcome.failureText),
                          mtError);
}

void SearchController::FullSearch() {
    AssertMainThread();
    TSearchForm *form = Form();
    if (!form)
        return;
    const Controls &ui = m_parts.controls;
    const TDirectoryList *focused = RecordOfNode(*m_parts.folders, m_parts.folders->Focused());
    if (focused) {
        form->lbl_FolderName->setText(focused->Name().toString());
        form->ScopeFolderId = focused->id;
    } else {
        form->ScopeFolderId = -1;
    }
    form->SearchConnection = m_parts.connection();
    if (form->Execute() != QDialog::Accepted)
        return;

    ui.lbl_ShownCount->setText(QStringLiteral("0"));
    ui.lbl_FoundedCount->clear(); // the last search's count is not this one's
    m_active = true;
    m_session.statement.reset();
    m_pageLimit = form->SearchLimit();
    TSearchStart start;
    start.query = [query = form->Query()](sqlite3 *) { return query; };
    start.countFirst = true;
    {
        TreeUpdateBlock block(*m_parts.files);
        LoadPage(&start);
    }
    if (start.total == 0 && !m_interrupted)
        ShowSearchMessage(SearchLang::NotFound, mtInformation);
}

void SearchController::GoToFolder() {
    if (!m_session.pressPoint || !m_parts.connection())
        return;
    const TDirectoryList *result =
        RecordOfNode(*m_parts.files, m_parts.controls.tv_FilesTree->NodeAt(*m_session.pressPoint));
    if (!result)
        return;
    // The page goes when the folder fills the list: only the id is kept.
    m_parts.goToResult(result->id, false);
}

void SearchController::ShowOutcome() {
    // While a job runs its worker may be filling the list: it is read only
    // once the job is over.
    const Controls &ui = m_parts.controls;
    if (m_parts.jobRunning())
        return;
    bool empty = false;
    if (m_active && ListShowsPage()) {
        CheckNode *selectAll = m_parts.files->FirstChild(nullptr);
        empty = selectAll && !m_parts.files->FirstChild(selectAll);
    }
    const QString text = m_interrupted ? SearchLang::Interrupted : Lang::NothingFound;
    if (ui.lbl_NothingFound->text() != text) {
        ui.lbl_NothingFound->setText(text);
        ui.lbl_NothingFound->adjustSize();
    }
    if (ui.lbl_NothingFound->isVisible() != empty)
        ui.lbl_NothingFound->setVisible(empty);
}
