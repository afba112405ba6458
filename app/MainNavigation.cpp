// Moving between folders: the history walked by Prev and Next, Up, and a
// double click on a folder in the file list. Also wires the handlers of the
// information panel and of the check boxes of both trees.
#include "app/EditKeys.h"
#include "app/Main.h"
#include "app/Quietly.h"
#include "app/NavigationHistory.h"
#include "browse/uDirectoryList.h"
#include "browse/utFreeMemThread.h"
#include "platform/CheckTreeView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

namespace {

// Nothing of navigation or comment editing shows a message.
// A filter that hands the events of one object to a function.
class EventHook : public QObject {
public:
    EventHook(QObject *watched, std::function<bool(QEvent *)> hook) : QObject(watched), m_hook(std::move(hook)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override { return m_hook(event); }

private:
    std::function<bool(QEvent *)> m_hook;
};


} // namespace


namespace {

// An entry counts while its node is still in the folder tree and shows the
// same item; the release worker may have deleted it meanwhile.
TNavigationHistory::AliveTest EntryAliveIn(const CheckTree &folderTree) {
    return [&folderTree](const TNavigationHistory::Entry &e) {
        if (!folderTree.Contains(e.node))
            return false;
        const TDirectoryList *record = RecordOfNode(folderTree, e.node);
        return record && record->id == e.id;
    };
}

} // namespace

void TMainForm::WireNavigationAndMarks() {
    m_history = std::make_shared<TNavigationHistory>();
    m_changedIds.reserve(100);

    // A click on a navigation button takes the focus, so that leaving the
    // comment box stores the comment of the item it was typed for.
    for (QToolButton *b : {tb_Prev, tb_Next, tb_Up})
        b->setFocusPolicy(Qt::StrongFocus);
    connect(tb_Prev, &QToolButton::clicked, this, [this] { Quietly([this] { tb_PrevClick(); }); });
    connect(tb_Next, &QToolButton::clicked, this, [this] { Quietly([this] { tb_NextClick(); }); });
    connect(tb_Up, &QToolButton::clicked, this, [this] { Quietly([this] { tb_UpClick(); }); });
    m_folderTree.OnFocusChanged = [this](CheckNode *node) { Quietly([&] { tv_FolderTreeFocusChanged(node); }); };
    tv_FilesTree->OnDblClick = [this] { Quietly([this] { tv_FilesTreeDblClick(); }); };
    tv_FolderTree->OnResize = [this] { tv_FolderTreeResize(); };
    tv_FolderTree->OnMouseDown = [this](QMouseEvent *e) { tv_FolderTreeMouseDown(e); };
    tv_FilesTree->OnMouseDown = [this](QMouseEvent *e) { tv_FilesTreeMouseDown(e); };
    tv_FolderTree->OnKeyDown = [this](QKeyEvent *e) { tv_FolderTreeKeyDown(e); };
    // Enter opens a folder of the file list as a double click does.
    tv_FilesTree->OnKeyDown = [this](QKeyEvent *e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            Quietly([this] { tv_FilesTreeDblClick(); });
    };

    // Information panel.
    new EventHook(mem_Comments, [this](QEvent *e) {
        if (e->type() == QEvent::FocusIn)
            Quietly([this] { mem_CommentsEnter(); });
        else if (e->type() == QEvent::FocusOut)
            Quietly([this] { mem_CommentsExit(); });
        return false;
    });
    InstallEditKeys(mem_Comments);
    InstallEditKeys(edit_Search);
    m_lastTab = pc_Information->currentIndex();
    connect(pc_Information, &QTabWidget::currentChanged, this,
            [this](int index) { Quietly([&] { pc_InformationChange(index); }); });
    // The whole label is the link: its presses never reach the label's own
    // link handling, which would open the address a second time.
    new EventHook(lbl_DevelopInfo, [this](QEvent *e) {
        switch (e->type()) {
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)
                Quietly([this] { lbl_DevelopInfoClick(lbl_DevelopInfo); });
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return false;
        }
    });

    AttachFolderTreeHandlers();
    AttachFilesTreeChecking();
    m_filesTree.OnChecked = [this](CheckNode *node) {
        // The select-all job runs its handling on its own thread: the
        // window's part of a checked event belongs to the main thread.
        if (QThread::currentThread() == thread())
            Quietly([&] { tv_FilesTreeChecked(node); });
    };
}

void TMainForm::SyncNavigationHistory() {
    // The history belongs to the report opened last; a closed or replaced
    // report's entries are never looked at again.
    if (!m_root) {
        if (!m_history->IsEmpty())
            m_history->Clear();
        return;
    }
    if (m_history->IsEmpty() || m_history->Owner() != m_completedOpening) {
        m_history->Reset(m_completedOpening);
        UpdateNavigationButtons();
    }
}

void TMainForm::ForgetReleased(const TReleasedItems &gone) {
    // Main thread: the release worker has deleted these nodes and records.
    if (m_currentItem && gone.records.contains(m_currentItem))
        m_currentItem = nullptr;
    if (m_root && m_history->Owner() == m_completedOpening)
        m_history->DropNodes([&gone](CheckNode *n) { return gone.nodes.contains(n); });
    UpdateNavigationButtons();
}

void TMainForm::UpdateNavigationButtons() {
    tb_Prev->setEnabled(m_history->CurrentHoldsNode() && m_history->HasPrevious());
    tb_Next->setEnabled(m_history->HasNext());
}

void TMainForm::tv_FolderTreeFocusChanged(CheckNode *node) {
    SyncNavigationHistory();
    if (m_navigating) {
        m_navigating = false;
        return;
    }
    TDirectoryList *record = RecordOfNode(m_folderTree, node);
    if (!record || m_history->IsEmpty())
        return;
    if (m_history->RecordVisit(node, record->id)) {
        tb_Prev->setEnabled(true);
        tb_Next->setEnabled(false);
    }
}

void TMainForm::RevealAndSelect(CheckNode *node) {
    // Ancestors open from the top, so the node can be seen; a handler that
    // ran meanwhile may have taken it away.
    QList<CheckNode *> chain;
    for (CheckNode *p = m_folderTree.Parent(node); p; p = m_folderTree.Parent(p))
        chain.prepend(p);
    for (CheckNode *p : chain) {
        if (m_folderTree.IsExpanded(p))
            continue;
        const quint64 epoch = m_folderTree.DeletionEpoch();
        m_folderTree.SetExpanded(p, true);
        if (epoch != m_folderTree.DeletionEpoch() && !m_folderTree.Contains(node))
            return;
    }
    tv_FolderTree->ScrollIntoView(node);
}

void TMainForm::FocusHistoryNode(CheckNode *node) {
    RevealAndSelect(node);
    // The focus change this causes is not a new visit.
    m_navigating = true;
    Quietly([&] { m_folderTree.SetFocused(node); });
    m_navigating = false;
    if (CheckNode *focused = m_folderTree.Focused()) {
        m_folderTree.ClearSelection();
        m_folderTree.SetSelected(focused, true);
        tv_FolderTree->ScrollIntoView(focused);
    }
}

void TMainForm::tb_PrevClick() {
    SyncNavigationHistory();
    const TNavigationHistory::Entry *entry = m_history->Back(EntryAliveIn(m_folderTree));
    GoToHistoryNode(entry ? entry->node : nullptr);
}

void TMainForm::tb_NextClick() {
    SyncNavigationHistory();
    const TNavigationHistory::Entry *entry = m_history->Forward(EntryAliveIn(m_folderTree));
    GoToHistoryNode(entry ? entry->node : nullptr);
}

void TMainForm::GoToHistoryNode(CheckNode *node) {
    if (node)
        FocusHistoryNode(node);
    UpdateNavigationButtons();
}

void TMainForm::tb_UpClick() {
    SyncNavigationHistory();
    const TDirectoryList *record = RecordOfNode(m_folderTree, m_folderTree.Focused());
    if (!record || !record->folderNode)
        return;
    CheckNode *parent = m_folderTree.Parent(record->folderNode);
    if (!parent)
        return; // the report root
    try {
        const quint64 epoch = m_folderTree.DeletionEpoch();
        m_folderTree.SetExpanded(parent, true);
        if (epoch != m_folderTree.DeletionEpoch() && !m_folderTree.Contains(parent))
            return;
        m_folderTree.SetFocused(parent);
    } catch (...) {
        return;
    }
    if (CheckNode *focused = m_folderTree.Focused()) {
        m_folderTree.ClearSelection();
        m_folderTree.SetSelected(focused, true);
        tv_FolderTree->ScrollIntoView(focused);
    }
}

void TMainForm::tv_FilesTreeDblClick() {
    const TDirectoryList *record = RecordOfNode(m_filesTree, m_filesTree.Focused());
    if (!record || !record->isFolder)
        return;
    // A search result has no node in the folder tree: the double click
    // leaves the results as they are (go-to-folder leads there).
    CheckNode *target = record->folderNode;
    if (!target)
        return;
    m_searchMode = false;
    bool allowed = true;
    tv_FolderTreeExpanding(target, allowed);
    if (!m_folderTree.Contains(target))
        return;
    RevealAndSelect(target);
    if (!m_folderTree.Contains(target))
        return;
    m_folderTree.SetFocused(target);
    if (CheckNode *focused = m_folderTree.Focused()) {
        m_folderTree.ClearSelection();
        m_folderTree.SetSelected(focused, true);
        tv_FolderTree->ScrollIntoView(focused);
    }
}

void TMainForm::tv_FolderTreeResize() {
    tv_FilesTree->viewport()->update();
    tbar_FolderToolBar->update();
}

void TMainForm::tv_FolderTreeMouseDown(QMouseEvent *) { m_gesture.Pressed(); }

void TMainForm::tv_FilesTreeMouseDown(QMouseEvent *event) {
    m_gesture.Pressed();
    // A select-all click whose checked event never came must not leave the
    // list deaf to the next click.
    m_filesCheckingOn = true;
    m_rightClickRemembered = false;
    if (event && event->button() == Qt::RightButton) {
        const QPoint pos = event->position().toPoint();
        if (tv_FilesTree->NodeAt(pos)) {
            m_rightClickPos = pos;
            m_rightClickRemembered = true;
        }
    }
}

void TMainForm::tv_FolderTreeKeyDown(QKeyEvent *event) {
    if (event && event->key() == Qt::Key_Space)
        m_gesture.SpacePressed();
}
