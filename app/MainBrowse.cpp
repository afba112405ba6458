// Browsing: the folder tree's expand and focus handlers, which run the
// loaders behind the busy window, and the texts, images, order and marks
// that both trees show.
#include "app/AppDialogs.h"
#include "app/Main.h"
#include "app/SearchController.h"
#include "platform/CheckTreeGuards.h"
#include "app/uLang_Constants.h"
#include "browse/uExtraFunctions.h"
#include "browse/utAddingFiles.h"
#include "browse/utExpand.h"
#include "browse/utFreeMemThread.h"
#include "platform/CheckTreeView.h"
#include "platform/WorkerThread.h"
#include "platform/ufWaitForm.h"

#include <QTimer>

void TMainForm::tv_FolderTreeExpanding(CheckNode *node, bool &allowed) {
    m_gesture.Disarm();
    TreeUpdateBlock folderBlock(m_folderTree);
    TreeUpdateBlock filesBlock(m_filesTree);
    allowed = false;
    const quint64 epoch = m_folderTree.DeletionEpoch();
    TWaitForm *busy = GetWaitForm(Lang::WaitExpand);
    RunGuarded([&] {
        // A release pass waiting for the window has just run: the node may be gone.
        if (epoch != m_folderTree.DeletionEpoch() && !m_folderTree.Contains(node))
            return;
        TDirectoryList *record = RecordOfNode(m_folderTree, node);
        if (!record || !record->Children().empty())
            return; // loaded already: the window is handed out but never shown
        if (m_freeMem)
            m_freeMem->Touch(node);
        RunJob(busy, new ThreadExpand(node, record, busy, m_session.Connection(), &m_folderTree));
    });
    busy->RequestClose();
    allowed = true;
}

void TMainForm::tv_FolderTreeFocusChanging(CheckNode *oldNode, CheckNode *newNode, bool &allowed) {
    if (!newNode)
        return;
    TDirectoryList *record = RecordOfNode(m_folderTree, newNode);
    // A key (Alt+Left, Alt+Up) moves the folder while the cursor may still
    // be in the comment box: what was typed belongs to the item it was typed for.
    if (!JobRunning())
        StoreTypedComment();
    m_search->HideResultBar();
    // Search results are left only by a click; the file list is filled when
    // the focus moved or a mark of the focused folder asked for it.
    const bool leavesResults = !m_search->Active() || m_gesture.PressPending();
    const bool needsFill = newNode != oldNode || m_gesture.RefillRequested();
    if (!allowed || !record || !leavesResults || !needsFill) {
        // The item in the panel stays: the box shows its comment, so that
        // what is typed next is stored for the item it shows.
        m_info->ShowComment();
        return;
    }

    allowed = false;
    TreeUpdateBlock filesBlock(m_filesTree);
    TreeUpdateBlock folderBlock(m_folderTree);
    // A release pass waiting for the window runs first; it may take the
    // folder away, and then the focus stays where it was.
    const quint64 epoch = m_folderTree.DeletionEpoch();
    TWaitForm *busy = GetWaitForm(Lang::WaitAdding);
    if (epoch != m_folderTree.DeletionEpoch() && !m_folderTree.Contains(newNode)) {
        busy->RequestClose();
        return;
    }
    if (m_freeMem)
        m_freeMem->Touch(newNode);
    m_search->LeaveResults();
    m_gesture.RefillDone();
    m_info->Show(record);
    auto commentChanged = std::make_shared<std::vector<TDirectoryList *>>();
    // A folder loaded by this job shows the marks its load just read.
    const bool loadsNow = record->Children().empty();
    auto *filler = new TAddingThread(m_session.Connection(), busy, newNode, &m_folderTree, &m_filesTree, record,
                                     commentChanged, loadsNow);
    m_gesture.Disarm();
    RunGuarded([&] {
        bool expandAllowed = true;
        tv_FolderTreeExpanding(newNode, expandAllowed);
        m_filesTree.Clear();
        tv_FilesTree->ScrollToTop();
        // The loader's job changed the text; this job shows its own.
        busy->SetText(Lang::WaitAdding);
        TAddingThread *started = filler;
        filler = nullptr;
        RunJob(busy, started);
        for (TDirectoryList *child : *commentChanged)
            child->SetHasComment(!child->HasComment());
        m_info->ShowDeletedMark();
        StatisticsFolderFocused(record);
    });
    // The list is measured once its update blocks are closed.
    QTimer::singleShot(0, this, [this] { FitFileColumns(); });
    delete filler; // not started when the loader failed
    allowed = true;
}

void TMainForm::tv_FilesTreeFocusChanging(CheckNode *oldNode, CheckNode *newNode) {
    if (!newNode || newNode == oldNode)
        return;
    TDirectoryList *record = RecordOfNode(m_filesTree, newNode);
    if (!record)
        return;
    if (!JobRunning())
        StoreTypedComment();
    m_info->Show(record);
}

QString TMainForm::tv_FolderTreeGetText(CheckNode *node) const {
    if (!node)
        return QString();
    return FolderTreeText(RecordOfNode(m_folderTree, node));
}

QString TMainForm::tv_FilesTreeGetText(CheckNode *node, int column) const {
    if (!node)
        return QString();
    return FileListText(RecordOfNode(m_filesTree, node), column);
}

int TMainForm::tv_FolderTreeGetImageIndex(CheckNode *node) {
    if (!node || !il_IconsImList)
        return -1;
    return NodeImageIndex(RecordOfNode(m_folderTree, node), 0, *il_IconsImList);
}

int TMainForm::tv_FilesTreeGetImageIndex(CheckNode *node, int column) {
    if (!node || !il_IconsImList)
        return -1;
    return NodeImageIndex(RecordOfNode(m_filesTree, node), column, *il_IconsImList);
}

void TMainForm::tv_FilesTreeHeaderClick(int column, Qt::MouseButton button) {
    m_sort.HeaderClick(column, button, m_filesTree,
                       [this](int c, const QColor &color) { tv_FilesTree->SetColumnColor(c, color); });
}

void TMainForm::tv_FolderTreeAfterItemPaint(CheckTreeView *view, QPainter &painter, const QRect &itemRect,
                                            CheckNode *node) {
    CheckTree *tree = view->Tree();
    if (!tree || !node)
        return;
    TDecorationPlace place;
    place.level = tree->Level(node);
    place.indent = view->Indent();
    place.fileList = view->Tag == 1;
    place.showRootLines = !place.fileList;
    PaintItemDecoration(painter, itemRect, RecordOfNode(*tree, node), place);
}

void TMainForm::WireTreeCallbacks() {
    tv_FolderTree->SetTree(&m_folderTree);
    tv_FilesTree->SetTree(&m_filesTree);

    // Tree events may come from inside the tree's own code: nothing may leave them.
    m_folderTree.OnExpanding = [this](CheckNode *node, bool &allowed) {
        if (!RunGuarded([&] { tv_FolderTreeExpanding(node, allowed); }))
            allowed = true;
    };
    m_folderTree.OnFocusChanging = [this](CheckNode *oldNode, CheckNode *newNode, bool &allowed) {
        if (!RunGuarded([&] { tv_FolderTreeFocusChanging(oldNode, newNode, allowed); }))
            allowed = true;
    };
    m_filesTree.OnFocusChanging = [this](CheckNode *oldNode, CheckNode *newNode, bool &allowed) {
        RunGuarded([&] { tv_FilesTreeFocusChanging(oldNode, newNode); });
        allowed = true;
    };

    // Paint-time callbacks never raise and never open a dialog in the middle
    // of a repaint: a cell that cannot be read says "Error", an image is left out.
    const QString errorText = QStringLiteral("Error");
    tv_FolderTree->OnGetText = [this, errorText](CheckNode *node, int) {
        try {
            return tv_FolderTreeGetText(node);
        } catch (...) {
            return errorText;
        }
    };
    tv_FilesTree->OnGetText = [this, errorText](CheckNode *node, int column) {
        try {
            return tv_FilesTreeGetText(node, column);
        } catch (...) {
            return errorText;
        }
    };
    tv_FolderTree->OnGetImageIndex = [this](CheckNode *node, int) {
        try {
            return tv_FolderTreeGetImageIndex(node);
        } catch (...) {
            return -1;
        }
    };
    tv_FilesTree->OnGetImageIndex = [this](CheckNode *node, int column) {
        try {
            return tv_FilesTreeGetImageIndex(node, column);
        } catch (...) {
            return -1;
        }
    };
    tv_FilesTree->OnHeaderClick = [this](int column, Qt::MouseButton button) {
        RunGuarded([&] { tv_FilesTreeHeaderClick(column, button); });
    };
    for (CheckTreeView *view : {tv_FolderTree, tv_FilesTree}) {
        view->OnAfterItemPaint = [this, view](QPainter &painter, const QRect &rect, CheckNode *node) {
            try {
                tv_FolderTreeAfterItemPaint(view, painter, rect, node);
            } catch (...) {
            }
        };
    }
}
