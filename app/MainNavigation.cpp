// Moving between folders: the history walked by Prev and Next, Up, and a
// double click on a folder in the file list. Also wires the handlers of the
// information panel and of the check boxes of both trees.
#include "app/EditKeys.h"
#include "app/Main.h"
#include "app/SearchController.h"
#include "app/Quietly.h"
#include "app/Navigator.h"
#include "browse/uDirectoryList.h"
#include "browse/utFreeMemThread.h"
#include "platform/CheckTreeView.h"
#include "platform/MainThread.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSet>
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



void TMainForm::WireNavigationAndMarks() {
    Navigator::Parts parts;
    parts.folders = &m_folderTree;
    parts.folderView = tv_FolderTree;
    parts.prev = tb_Prev;
    parts.next = tb_Next;
    parts.connection = [this] { return m_session.Root() ? m_session.Connection() : nullptr; };
    parts.opening = [this] { return m_session.CompletedOpening(); };
    parts.loadChildren = [this](CheckNode *node) {
        bool allowed = true;
        tv_FolderTreeExpanding(node, allowed);
    };
    parts.keepsPage = [this](quint64 page) { return m_search->KeepsPage(page); };
    parts.showPage = [this](quint64 page) { m_search->ShowPage(page); };
    parts.showFolder = [this](CheckNode *folder) {
        if (m_search->Active())
            ShowFolderContents(folder);
    };
    m_navigator = std::make_unique<Navigator>(std::move(parts));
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
    MakeInfoPanel();
    connect(mem_Comments, &QPlainTextEdit::textChanged, this, [this] {
        if (m_info)
            Quietly([this] { m_info->CommentTyped(); });
    });
    MakeUserWork();
    WireStatistics();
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

    WireChecking();
}

void TMainForm::ForgetReleased(const TReleasedItems &gone) {
    // Main thread: the release worker has deleted these nodes and records.
    // The history holds ids and finds released folders again by them.
    AssertMainThread();
    m_info->RecordsGoing([&](const TDirectoryList *record) { return gone.records.contains(record); });
    m_navigator->UpdateButtons();
}

const TNavigationHistory &TMainForm::NavigationHistory() const { return m_navigator->History(); }

void TMainForm::tv_FolderTreeFocusChanged(CheckNode *node) { m_navigator->FocusChanged(node); }
void TMainForm::tb_PrevClick() { m_navigator->Prev(); }
void TMainForm::tb_NextClick() { m_navigator->Next(); }
void TMainForm::tb_UpClick() {
    const TDirectoryList *left = RecordOfNode(m_folderTree, m_folderTree.Focused());
    const qint64 leftId = left ? left->id : kReportRootId;
    m_navigator->Up();
    // The folder just left is the list's current row, as in a file manager;
    // by id, since the step up may have released records.
    if (leftId != kReportRootId && !SearchMode())
        SetCurrentListRow(leftId);
}

void TMainForm::SetCurrentListRow(qint64 id) {
    for (CheckNode *n = m_filesTree.FirstChild(nullptr); n; n = m_filesTree.NextSibling(n)) {
        const TDirectoryList *record = RecordOfNode(m_filesTree, n);
        if (record && record->id == id) {
            m_filesTree.SetFocused(n);
            if (m_filesTree.Focused() == n) {
                m_filesTree.ClearSelection();
                m_filesTree.SetSelected(n, true);
                tv_FilesTree->ScrollIntoView(n);
            }
            return;
        }
    }
}

void TMainForm::tv_FilesTreeDblClick() {
    const TDirectoryList *record = RecordOfNode(m_filesTree, m_filesTree.Focused());
    if (!record || !record->isFolder)
        return;
    // A search result has no node in the folder tree: the double click
    // leaves the results as they are (go-to-folder leads there).
    CheckNode *target = record->FolderNode(m_folderTree);
    if (!target)
        return;
    m_search->LeaveResults();
    bool allowed = true;
    tv_FolderTreeExpanding(target, allowed);
    if (!m_folderTree.Contains(target))
        return;
    m_navigator->OpenAbove(target);
    m_navigator->Focus(target);
}

void TMainForm::tv_FolderTreeResize() {
    tv_FilesTree->viewport()->update();
    tbar_FolderToolBar->update();
}

void TMainForm::tv_FolderTreeMouseDown(QMouseEvent *) { m_gesture.Pressed(); }

void TMainForm::tv_FilesTreeMouseDown(QMouseEvent *) {
    m_gesture.FileListPressed();
}

void TMainForm::tv_FolderTreeKeyDown(QKeyEvent *event) {
    if (event && event->key() == Qt::Key_Space)
        m_gesture.SpacePressed();
}
