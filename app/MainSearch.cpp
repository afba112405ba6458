// Searching: the fast search from the search box, the extended search
// dialog, and the paging of their results into the file list.
#include "app/AppDialogs.h"
#include "app/Main.h"
#include "app/SearchSession.h"
#include "platform/CheckTreeGuards.h"
#include "browse/uDirectoryList.h"
#include "platform/CheckTreeView.h"
#include "platform/WorkerThread.h"
#include "platform/ufWaitForm.h"
#include "search/uSearchLang.h"
#include "search/uSearchMessages.h"
#include "search/uSearchQuery.h"
#include "search/ufSearchForm.h"
#include "search/utContinueSearchThread.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Keeps the file list's checking handler away for a scope.
struct DetachedChecking {
    explicit DetachedChecking(CheckTree &t) : tree(t), saved(std::move(t.OnChecking)) { tree.OnChecking = nullptr; }
    ~DetachedChecking() { tree.OnChecking = std::move(saved); }
    CheckTree &tree;
    decltype(CheckTree::OnChecking) saved;
};

} // namespace

void TMainForm::TSearchSessionDeleter::operator()(TSearchSession *session) const { delete session; }

TSearchForm *TMainForm::SearchForm() const { return m_search ? m_search->form.data() : nullptr; }

sqlite3_stmt *TMainForm::PendingSearchStatement() const {
    return m_search ? m_search->statement.get() : nullptr;
}

void TMainForm::WireSearch() {
    m_search.reset(new TSearchSession);
    m_search->form = new TSearchForm(this);
    connect(tb_FastSearch, &QToolButton::clicked, this, [this] { RunGuarded([this] { tb_FastSearchClick(); }); });
    connect(edit_Search, &QLineEdit::returnPressed, this, [this] { RunGuarded([this] { tb_FastSearchClick(); }); });
    connect(tb_FullSearch, &QToolButton::clicked, this, [this] { RunGuarded([this] { tb_FullSearchClick(); }); });
    connect(btn_MoreResults, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btn_MoreResultsClick(); }); });
    connect(mi_MoreResults, &QAction::triggered, this, [this] { RunGuarded([this] { mi_MoreResultsClick(); }); });
    connect(mi_GoToFolder, &QAction::triggered, this, [this] { RunGuarded([this] { mi_GoToFolderClick(); }); });
    // The select-all row stays expanded once a page is shown.
    m_filesTree.OnCollapsing = [this](CheckNode *node, bool &allowed) {
        const TDirectoryList *record = RecordOfNode(m_filesTree, node);
        if (record && record->id == kSelectAllId)
            allowed = false;
    };
    WireGoToFolder();
    WireSearchResults();
}

bool TMainForm::FilesTreeShowsPage() const {
    if (!m_search->page)
        return false;
    for (CheckNode *n = m_filesTree.FirstChild(nullptr); n; n = m_filesTree.NextSibling(n))
        if (m_search->page->Owns(RecordOfNode(m_filesTree, n)))
            return true;
    return false;
}

void TMainForm::ClearSearchPage() {
    // Nodes refer to the page's records: they go first.
    if (FilesTreeShowsPage()) {
        TreeUpdateBlock block(m_filesTree);
        m_filesTree.Clear();
    }
    if (m_search->page && m_search->page->Owns(m_currentItem))
        m_currentItem = nullptr;
    m_search->page.reset();
}

void TMainForm::ForgetSearch() {
    if (!m_search)
        return;
    m_search->statement.reset();
    m_search->pressPoint.reset();
    ClearSearchPage();
}

void TMainForm::tb_FastSearchClick() {
    m_searchMode = true;
    const TSearchQuery query = BuildFastSearchQuery(edit_Search->text());
    {
        TreeUpdateBlock block(m_filesTree);
        m_filesTree.Clear();
    }
    ClearSearchPage();
    m_search->statement.reset();
    m_search->statement = PrepareSearch(m_db.get(), query);
    const qint64 found = CountSearchRows(m_search->statement.get());
    lbl_FoundedCount->setText(QString::number(found));
    lbl_ShownCount->setText(QStringLiteral("0"));
    lbl_FoundedCount->adjustSize();
    lbl_ShownCount->adjustSize();

    TreeUpdateBlock block(m_filesTree);
    DetachedChecking detached(m_filesTree);
    mi_MoreResultsClick();
}

void TMainForm::mi_MoreResultsClick() {
    {
        TreeUpdateBlock block(m_filesTree);
        TWaitForm *busy = GetWaitForm(SearchLang::WaitSearch);
        RunGuarded([&] {
            {
                TreeUpdateBlock clearing(m_filesTree);
                m_filesTree.Clear();
            }
            ClearSearchPage();
            m_tickedResult = false;
            m_untickedResult = false;

            m_search->page = std::make_unique<TSearchPage>();
            TSearchPage &page = *m_search->page;
            page.selectAll = MakeSelectAllRecord(m_db.get());
            CheckNode *selectAll = AddNode(m_filesTree, nullptr, page.selectAll.get());
            mi_MoreResults->setEnabled(true);

            RunJob(busy, new TThread_ContinueSearch(m_db.get(), m_search->statement.get(), &m_filesTree, selectAll,
                                                    m_resultPageLimit, busy, this, &page));

            m_filesTree.SetExpanded(selectAll, true);
            // Adding an unticked result leaves the tracked state alone, so a
            // page of ticked and unticked results needs the flags.
            if (m_tickedResult && m_untickedResult)
                m_filesTree.SetCheckStateDirect(selectAll, CheckState::PartlyTicked);
            // An empty page says so instead of showing a lone select-all row.
            m_filesTree.SetHidden(selectAll, !m_filesTree.FirstChild(selectAll));
        });
        busy->RequestClose();
    }
    gb_MoreResults->setVisible(true);
    btn_MoreResults->setEnabled(mi_MoreResults->isEnabled());
    lbl_ShownCount->setText(ShownRangeText(lbl_ShownCount->text(), m_filesTree.TotalCount()));
    lbl_ShownCount->adjustSize();
    if (!mi_MoreResults->isEnabled())
        m_search->statement.reset();
    ShowSearchOutcome();
}

void TMainForm::tb_FullSearchClick() {
    TSearchForm *form = SearchForm();
    if (!form)
        return;
    const TDirectoryList *focused = RecordOfNode(m_folderTree, m_folderTree.Focused());
    if (focused) {
        form->lbl_FolderName->setText(focused->name);
        form->ScopeFolderId = focused->id;
    } else {
        form->ScopeFolderId = -1;
    }
    form->SearchConnection = m_db.get();
    if (form->Execute() != QDialog::Accepted)
        return;

    lbl_ShownCount->setText(QStringLiteral("0"));
    m_searchMode = true;
    m_search->statement.reset();
    m_search->statement = PrepareSearch(m_db.get(), form->Query());
    const qint64 found = CountSearchRows(m_search->statement.get());
    lbl_FoundedCount->setText(QString::number(found));
    lbl_FoundedCount->adjustSize();
    m_resultPageLimit = form->SearchLimit();
    if (found == 0)
        ShowSearchMessage(SearchLang::NotFound, mtInformation);

    TreeUpdateBlock block(m_filesTree);
    mi_MoreResultsClick();
}
