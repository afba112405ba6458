// From a search result back into the tree: each result's folder path, the
// way down to it, and the folder's contents in place of the results.
#include "app/AppDialogs.h"
#include "app/Main.h"
#include "app/Navigator.h"
#include "app/SearchController.h"
#include "app/uLang_Constants.h"
#include "browse/WayToRoot.h"
#include "report/ErrorReason.h"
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

// Turns a way that stopped short of the root into the reason shown to the user. A named item
// appears in guillemets and an unnamed one by its id, while a missing parent is always given by
// the id where the walk stopped. A way that reached the root gives an empty text, which the caller
// never shows.
QString WayToRootText(const WayToRoot &way) {
    const QString name = way.name.isEmpty() ? QString::number(way.at) : QStringLiteral("«%1»").arg(way.name);
    switch (way.kind) {
    case WayToRoot::Kind::NoItem:
        return Lang::WayNoItem;
    case WayToRoot::Kind::MissingParent:
        return Lang::WayMissingParent.arg(way.at);
    case WayToRoot::Kind::Ring:
        return Lang::WayRing.arg(name);
    case WayToRoot::Kind::UnderFile:
        return Lang::WayUnderFile.arg(name);
    case WayToRoot::Kind::Reached:
        break;
    }
    return {};
}

} // namespace

// Builds the path shown for a result: the report root's name comes first, then the names of the
// collected ancestors, joined with the platform's separator. Without a connection the path is
// empty.
QString TMainForm::ItemFolderPath(qint64 id) const {
    if (!m_session.Connection())
        return QString();
    TInt64List path;
    CollectAncestorPath(m_session.Connection(), path, id);
    QStringList names;
    if (m_session.Root())
        names << m_session.Root()->Name().toString();
    SqliteStatement st = Prepare(m_session.Connection(), "SELECT F_NAME FROM struct_drive_table WHERE ID_FILE = ?;");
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

// A folder outside the tree is ignored. The results are left first, and a refill is requested
// before the focus moves, so the focus move can do the refill itself. If the refill is still
// pending afterwards, the focus-changing handler is called with the folder as both old and new to
// fill the list. The tree is checked again after each step because those handlers can remove the
// folder.
void TMainForm::ShowFolderContents(CheckNode *folder) {
    if (!folder || !m_folderTree.Contains(folder))
        return;
    m_search->LeaveResults();
    m_gesture.RequestRefill();
    const bool focusMoves = m_folderTree.Focused() != folder;
    if (focusMoves)
        m_folderTree.SetFocused(folder);
    if (m_gesture.RefillRequested() && m_folderTree.Contains(folder)) {
        bool allowed = true;
        tv_FolderTreeFocusChanging(folder, folder, allowed);
    }
    // Leaving the results for the folder in focus is a visit too.
    if (!focusMoves && m_folderTree.Contains(folder))
        m_navigator->FocusChanged(folder);
    m_gesture.RefillDone();
    m_search->ShowOutcome();
}

// Nothing happens without a connection. An exception, or a way that stops short of the root, is
// reported as a warning with its reason, and neither tree changes.
void TMainForm::GoToSearchResult(qint64 id, bool intoFolder) {
    if (!m_session.Connection())
        return;
    // A way the folder tree cannot take is told before anything is loaded.
    WayToRoot way;
    QString failure;
    try {
        way = FindWayToRoot(m_session.Connection(), id);
    } catch (...) {
        failure = ErrorReason(std::current_exception());
    }
    if (!failure.isEmpty() || way.kind != WayToRoot::Kind::Reached) {
        ShowAppMessage(Lang::MsgGoToNotReached + QLatin1Char('\r') + (failure.isEmpty() ? WayToRootText(way) : failure),
                       AppMsgKind::Warning);
        return;
    }
    // If Reveal yields no node, the same warning is shown without a reason.
    CheckNode *current = m_navigator->Reveal(id);
    if (!current) {
        ShowAppMessage(Lang::MsgGoToNotReached, AppMsgKind::Warning);
        return; // the focus stays
    }
    // Going into the folder loads its children first. If that loading takes the folder out of the
    // tree, the step ends.
    if (intoFolder) {
        bool allowed = true;
        tv_FolderTreeExpanding(current, allowed);
        if (!m_folderTree.Contains(current))
            return;
    }

    // Otherwise the result's parent folder is shown, with the result picked out in the list. For a
    // file found under folder F, F is selected in the folder tree and the file is focused among
    // F's contents.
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
