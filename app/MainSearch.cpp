// The window's side of searching: the search controller is made and wired
// here, and the window's commands forward to it.
#include "app/AppDialogs.h"
#include "app/Main.h"
#include "app/Navigator.h"
#include "app/SearchController.h"
#include "browse/uDirectoryList.h"
#include "report/uCheckHelper.h"
#include "platform/CheckTreeView.h"
#include "platform/ufWaitForm.h"
#include "search/uSearchLang.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// The controller gets the window's widgets and both trees, and it reaches back into the window
// only through the callbacks set on parts here. Parts is moved into the controller when it is
// made, so every callback must be set before that.
void TMainForm::WireSearch() {
    SearchController::Parts parts;
    parts.controls = {.tv_FilesTree = tv_FilesTree,
                      .tv_FolderTree = tv_FolderTree,
                      .edit_Search = edit_Search,
                      .gb_MoreResults = gb_MoreResults,
                      .btn_MoreResults = btn_MoreResults,
                      .mi_MoreResults = mi_MoreResults,
                      .lbl_FoundedCount = lbl_FoundedCount,
                      .lbl_ShownCount = lbl_ShownCount,
                      .lbl_NothingFound = lbl_NothingFound};
    parts.window = this;
    parts.files = &m_filesTree;
    parts.folders = &m_folderTree;
    parts.connection = [this] { return m_session.Connection(); };
    parts.busyWindow = [this](const QString &text) { return GetWaitForm(text); };
    parts.jobRunning = [this] { return JobRunning(); };
    // Before a result page is released, the information panel drops each record that page owns, so
    // it keeps no pointer into the released page.
    parts.pageGoing = [this](const TSearchPage &page) {
        m_info->RecordsGoing([&](const TDirectoryList *record) { return page.Owns(record); });
    };
    // A replaced list drops whatever the panel was showing and starts again at the top row.
    parts.listReplaced = [this] {
        m_info->Forget();
        tv_FilesTree->ScrollToTop();
    };
    parts.folderPath = [this](qint64 id) { return ItemFolderPath(id); };
    parts.goToResult = [this](qint64 id, bool intoFolder) { GoToSearchResult(id, intoFolder); };
    parts.showFolderContents = [this](CheckNode *folder) { ShowFolderContents(folder); };
    // The status label is made on the first call only and is reused after that. An empty text
    // hides it rather than removing it.
    parts.indexStatus = [this](const QString &text) {
        if (!m_indexStatus) {
            m_indexStatus = new QLabel(sb_InfoStatusBar);
            m_indexStatus->setObjectName(QStringLiteral("sb_IndexStatus"));
            m_indexStatus->setToolTip(SearchLang::IndexBuildingHint);
            m_indexStatus->setContentsMargins(0, 0, 8, 0); // off the window's edge
            sb_InfoStatusBar->addPermanentWidget(m_indexStatus);
        }
        m_indexStatus->setText(text);
        m_indexStatus->setVisible(!text.isEmpty());
    };
    parts.pageShown = [this](quint64 page) { m_navigator->PageShown(page); };
    // The list's first row is the page row and the results are its children. Each result's comment
    // flag is read again from the connection by its id, and then both trees repaint. A row without
    // a record is left as it is.
    parts.pageMarks = [this] {
        RefreshPageMarks(nullptr);
        // A result commented through its folder since shows it too.
        CheckNode *page = m_filesTree.FirstChild(nullptr);
        for (CheckNode *n = m_filesTree.FirstChild(page); n; n = m_filesTree.NextSibling(n)) {
            TDirectoryList *record = RecordOfNode(m_filesTree, n);
            QString comment;
            if (record)
                record->SetHasComment(ReadComment(m_session.Connection(), record->id, comment));
        }
        RepaintTrees();
    };
    m_search = std::make_unique<SearchController>(std::move(parts));

    // Enter in the search box runs the same fast search as the button. Every command here runs
    // inside RunGuarded.
    connect(tb_FastSearch, &QToolButton::clicked, this, [this] { RunGuarded([this] { tb_FastSearchClick(); }); });
    connect(edit_Search, &QLineEdit::returnPressed, this, [this] { RunGuarded([this] { tb_FastSearchClick(); }); });
    connect(tb_FullSearch, &QToolButton::clicked, this, [this] { RunGuarded([this] { tb_FullSearchClick(); }); });
    connect(btn_MoreResults, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btn_MoreResultsClick(); }); });
    connect(mi_MoreResults, &QAction::triggered, this, [this] { RunGuarded([this] { mi_MoreResultsClick(); }); });
    connect(mi_GoToFolder, &QAction::triggered, this, [this] { RunGuarded([this] { mi_GoToFolderClick(); }); });
}

void TMainForm::tb_FastSearchClick() { m_search->FastSearch(); }
void TMainForm::mi_MoreResultsClick() { m_search->MoreResults(); }
void TMainForm::tb_FullSearchClick() { m_search->FullSearch(); }
void TMainForm::mi_GoToFolderClick() { m_search->GoToFolder(); }
// ForgetSearch, SearchForm and PendingSearchStatement accept a window whose controller is not made
// yet. The forwarders after them dereference m_search, so WireSearch must have run first.
void TMainForm::ForgetSearch() {
    if (m_search)
        m_search->Forget();
}
TSearchForm *TMainForm::SearchForm() const { return m_search ? m_search->Form() : nullptr; }
sqlite3_stmt *TMainForm::PendingSearchStatement() const { return m_search ? m_search->PendingStatement() : nullptr; }
bool TMainForm::SearchMode() const { return m_search->Active(); }
int TMainForm::ResultPageLimit() const { return m_search->PageLimit(); }
bool TMainForm::SearchUsedNameIndex() const { return m_search->UsedIndex(); }
