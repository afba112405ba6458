// Search results a user can tell apart and leave: each result's folder as the
// tool tip of its row and in the information panel, a double click (or Enter)
// on a folder result goes into that folder, a click on the focused folder
// brings its contents back, and an empty page says that nothing was found.
#include "app/AppDialogs.h"
#include "app/Main.h"
#include "app/SearchSession.h"
#include "app/uLang_Constants.h"
#include "browse/uDirectoryList.h"
#include "marks/uMarkPropagation.h"
#include "platform/CheckTreeView.h"
#include "platform/ufWaitForm.h"
#include "search/utContinueSearchThread.h"

#include <QDir>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <functional>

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

QString TMainForm::ItemFolderPath(qint64 id) const {
    if (!m_db)
        return QString();
    TInt64List path;
    CollectAncestorPath(m_db.get(), path, id);
    QStringList names;
    if (m_root)
        names << m_root->name;
    SqliteStatement st = Prepare(m_db.get(), "SELECT F_NAME FROM struct_drive_table WHERE ID_FILE = ?;");
    // path[0] is the item itself.
    for (qsizetype i = path.size() - 1; st && i >= 1; --i) {
        sqlite3_reset(st.get());
        sqlite3_bind_int64(st.get(), 1, path.at(i));
        if (sqlite3_step(st.get()) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 0)),
                                       sqlite3_column_bytes(st.get(), 0));
    }
    return names.join(QDir::separator());
}

void TMainForm::WireSearchResults() {
    // The result under the pointer, when the list shows a page.
    auto resultAt = [this](const QPoint &pos) -> const TDirectoryList * {
        if (!m_searchMode || !m_search->page)
            return nullptr;
        const TDirectoryList *record = RecordOfNode(m_filesTree, tv_FilesTree->NodeAt(pos));
        return record && record->id != kSelectAllId && m_search->page->Owns(record) ? record : nullptr;
    };
    auto focusedResult = [this]() -> const TDirectoryList * {
        if (!m_searchMode || !m_search->page)
            return nullptr;
        const TDirectoryList *record = RecordOfNode(m_filesTree, m_filesTree.Focused());
        return record && record->id != kSelectAllId && m_search->page->Owns(record) ? record : nullptr;
    };

    new Watch(tv_FilesTree->viewport(), [this, resultAt](QEvent *e) {
        switch (e->type()) {
        case QEvent::ToolTip: {
            auto *help = static_cast<QHelpEvent *>(e);
            if (const TDirectoryList *r = resultAt(help->pos())) {
                QToolTip::showText(help->globalPos(), ItemFolderPath(r->id), tv_FilesTree->viewport());
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(e);
            const TDirectoryList *r = mouse->button() == Qt::LeftButton ? resultAt(mouse->position().toPoint())
                                                                         : nullptr;
            if (!r || !r->isFolder)
                return false;
            const qint64 id = r->id;
            RunGuarded([&] { GoToSearchResult(id, true); });
            return true;
        }
        case QEvent::Paint:
            ShowSearchOutcome();
            return false;
        default:
            return false;
        }
    });
    new Watch(tv_FilesTree, [this, focusedResult](QEvent *e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(e)->key();
        const TDirectoryList *r = key == Qt::Key_Return || key == Qt::Key_Enter ? focusedResult() : nullptr;
        if (!r || !r->isFolder)
            return false;
        const qint64 id = r->id;
        RunGuarded([&] { GoToSearchResult(id, true); });
        return true;
    });
    // The focus does not move when the focused folder is clicked: the click
    // itself leaves the results.
    new Watch(tv_FolderTree->viewport(), [this](QEvent *e) {
        if (e->type() != QEvent::MouseButtonRelease || !m_searchMode)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(e);
        CheckNode *node = tv_FolderTree->NodeAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && node && node == m_folderTree.Focused())
            RunGuarded([&] { ShowFolderContents(node); });
        return false;
    });
}

void TMainForm::ShowFolderContents(CheckNode *folder) {
    if (!folder || !m_folderTree.Contains(folder))
        return;
    m_searchMode = false;
    m_gesture.RequestRefill();
    if (m_folderTree.Focused() != folder)
        m_folderTree.SetFocused(folder);
    if (m_gesture.RefillRequested() && m_folderTree.Contains(folder)) {
        bool allowed = true;
        tv_FolderTreeFocusChanging(folder, folder, allowed);
    }
    m_gesture.RefillDone();
    ShowSearchOutcome();
}

void TMainForm::ShowSearchOutcome() {
    // While a job runs its worker may be filling the list: it is read only
    // once the job is over.
    if (const TWaitForm *busy = m_waitHost ? m_waitHost->Current() : nullptr; busy && busy->InModalPhase())
        return;
    bool empty = false;
    if (m_searchMode && FilesTreeShowsPage()) {
        CheckNode *selectAll = m_filesTree.FirstChild(nullptr);
        empty = selectAll && !m_filesTree.FirstChild(selectAll);
    }
    if (lbl_NothingFound->isVisible() != empty)
        lbl_NothingFound->setVisible(empty);
}

void TMainForm::GoToSearchResult(qint64 id, bool intoFolder) {
    if (!m_db)
        return;
    TInt64List path;
    CollectAncestorPath(m_db.get(), path, id);

    CheckNode *current = m_folderTree.FirstChild(nullptr);
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        TDirectoryList *currentRecord = RecordOfNode(m_folderTree, current);
        if (!currentRecord)
            return;
        CheckNode *next = nullptr;
        for (const auto &child : currentRecord->Children()) {
            if (child->id == path.at(i)) {
                next = child->folderNode;
                break;
            }
        }
        if (!next)
            return; // not among the loaded children: the focus stays
        current = next;
        bool allowed = true;
        tv_FolderTreeExpanding(current, allowed);
        if (!m_folderTree.Contains(current))
            return;
    }

    CheckNode *folder = intoFolder ? current : m_folderTree.Parent(current);
    if (!folder)
        return;
    // Open the way down to the folder so that it can be seen.
    for (CheckNode *n = m_folderTree.Parent(folder); n; n = m_folderTree.Parent(n))
        m_folderTree.SetExpanded(n, true);
    ShowFolderContents(folder);
    if (!m_folderTree.Contains(folder))
        return;
    m_folderTree.ClearSelection();
    m_folderTree.SetSelected(folder, true);
    tv_FolderTree->ScrollIntoView(folder);
    if (intoFolder)
        return;

    // The found item among the folder's contents, selected and in view.
    for (CheckNode *n = m_filesTree.FirstChild(nullptr); n; n = m_filesTree.NextSibling(n)) {
        const TDirectoryList *record = RecordOfNode(m_filesTree, n);
        if (record && record->id == id) {
            m_filesTree.SetFocused(n);
            m_filesTree.ClearSelection();
            m_filesTree.SetSelected(n, true);
            tv_FilesTree->ScrollIntoView(n);
            break;
        }
    }
}
