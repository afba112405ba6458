/*
 * Keeps a history of visits for the currently open report and replays it with Prev and Next.
 * Visits are folder focus changes and shown result pages. Every public entry point calls Sync
 * first, which ties the history to the current opening: the history is reset when the opening
 * changes and cleared when there is no connection. To reach a history entry, the code either
 * checks that its page is still kept or reveals the folder node, loading each level above it. GoTo
 * then shows the entry with m_arriving set, so the focus change this causes is not recorded as a
 * visit. Loading or expanding a folder can delete nodes, so the tree's deletion epoch is compared
 * before and after each such call.
 */
#include "app/Navigator.h"

#include "browse/uDirectoryList.h"
#include "marks/uMarkPropagation.h"
#include "platform/CheckTreeView.h"
#include "platform/MainThread.h"

#include <QAbstractButton>
#include <QScopeGuard>

Navigator::Navigator(Parts parts) : m_parts(std::move(parts)) {}

void Navigator::Sync() {
    AssertMainThread();
    // With no connection the opening counts as 0, so the history is cleared as well.
    const quintptr opening = m_parts.connection() ? m_parts.opening() : 0;
    if (!opening) {
        if (!m_history.IsEmpty())
            m_history.Clear();
        return;
    }
    // The buttons are refreshed only on a reset; otherwise Visited and GoTo keep them current.
    if (m_history.IsEmpty() || m_history.Owner() != opening) {
        m_history.Reset(opening);
        UpdateButtons();
    }
}

void Navigator::UpdateButtons() {
    m_parts.prev->setEnabled(m_history.CurrentIsSet() && m_history.HasPrevious());
    m_parts.next->setEnabled(m_history.HasNext());
}

void Navigator::FocusChanged(CheckNode *node) {
    Sync();
    // This is the focus change that GoTo's own Focus call caused.
    if (node && node == m_arriving)
        return;
    const TDirectoryList *record = RecordOfNode(*m_parts.folders, node);
    if (!record || m_history.IsEmpty())
        return;
    // RecordVisit returns whether an entry was appended, which Visited uses to enable Prev.
    Visited(m_history.RecordVisit(record->id));
}

void Navigator::PageShown(quint64 page) {
    Sync();
    if (!m_history.IsEmpty())
        Visited(m_history.RecordPage(page));
}

void Navigator::Visited(bool appended) {
    if (appended)
        m_parts.prev->setEnabled(true);
    m_parts.next->setEnabled(m_history.HasNext());
}

bool Navigator::Load(CheckNode *node) {
    CheckTree &tree = *m_parts.folders;
    // If the epoch is unchanged, nothing was deleted and node is still valid. Otherwise the tree
    // must still contain node.
    const quint64 epoch = tree.DeletionEpoch();
    m_parts.loadChildren(node);
    return epoch == tree.DeletionEpoch() || tree.Contains(node);
}

CheckNode *Navigator::Reveal(qint64 id) {
    sqlite3 *db = m_parts.connection();
    CheckTree &tree = *m_parts.folders;
    CheckNode *current = tree.FirstChild(nullptr);
    if (!db || !current)
        return nullptr;
    const TDirectoryList *top = RecordOfNode(tree, current);
    if (top && top->id == id)
        return current;
    TInt64List path;
    // Walked from the end: for a path {7, 4, 2}, the loop finds 2 among the root's children, then
    // 4 under 2, then 7 under 4.
    CollectAncestorPath(db, path, id);
    // path runs from the item up to a top-level item; the root holds those.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        // Only a folder not loaded yet (or released) goes behind the busy window.
        TDirectoryList *record = RecordOfNode(tree, current);
        if (record && record->Children().empty()) {
            if (!Load(current))
                return nullptr;
            // The record is read again, because loading may have replaced it.
            record = RecordOfNode(tree, current);
        }
        if (!record)
            return nullptr;
        CheckNode *next = nullptr;
        for (const auto &child : record->Children()) {
            if (child->id == path.at(i)) {
                next = child->FolderNode(tree);
                break;
            }
        }
        // If the id is not among the children, the item cannot be reached.
        if (!next)
            return nullptr;
        current = next;
    }
    return current;
}

void Navigator::OpenAbove(CheckNode *node) {
    // Ancestors open from the top; a handler that ran meanwhile may have
    // taken the node away.
    CheckTree &tree = *m_parts.folders;
    QList<CheckNode *> chain;
    // Prepending builds the chain top-down, so each parent is expanded before its child.
    for (CheckNode *p = tree.Parent(node); p; p = tree.Parent(p))
        chain.prepend(p);
    for (CheckNode *p : chain) {
        if (tree.IsExpanded(p))
            continue;
        const quint64 epoch = tree.DeletionEpoch();
        tree.SetExpanded(p, true);
        // Expanding can run handlers that delete nodes; if node is one of them, stop before
        // scrolling to it.
        if (epoch != tree.DeletionEpoch() && !tree.Contains(node))
            return;
    }
    m_parts.folderView->ScrollIntoView(node);
}

void Navigator::Focus(CheckNode *node) {
    CheckTree &tree = *m_parts.folders;
    if (!node || !tree.Contains(node))
        return;
    tree.SetFocused(node);
    // Focused is read back rather than trusting node, since SetFocused may not have taken effect.
    if (CheckNode *focused = tree.Focused()) {
        tree.ClearSelection();
        tree.SetSelected(focused, true);
        m_parts.folderView->ScrollIntoView(focused);
    }
}

bool Navigator::Reach(const TNavigationHistory::Entry &entry, CheckNode *&node) {
    // Cleared first, so after each predicate call found describes only the entry tried last.
    node = nullptr;
    if (entry.page)
        return m_parts.keepsPage && m_parts.keepsPage(entry.page);
    return (node = Reveal(entry.id)) != nullptr;
}

void Navigator::Prev() {
    Sync();
    CheckNode *found = nullptr;
    const TNavigationHistory::Entry *reached =
        m_history.Back([&](const TNavigationHistory::Entry &e) { return Reach(e, found); });
    GoTo(reached, found);
}

void Navigator::Next() {
    Sync();
    CheckNode *found = nullptr;
    const TNavigationHistory::Entry *reached =
        m_history.Forward([&](const TNavigationHistory::Entry &e) { return Reach(e, found); });
    GoTo(reached, found);
}

void Navigator::GoTo(const TNavigationHistory::Entry *entry, CheckNode *node) {
    // What the history step reached; nothing runs between that and here.
    const TNavigationHistory::Entry reached = entry ? *entry : TNavigationHistory::Entry{};
    if (reached.page) {
        m_parts.showPage(reached.page);
    } else if (node) {
        OpenAbove(node);
        // The focus change this causes is not a new visit.
        m_arriving = node;
        // The guard clears m_arriving even if showFolder or Focus throws.
        const auto arrived = qScopeGuard([this] { m_arriving = nullptr; });
        // Results on show give way to the folder, also to the one in focus.
        if (m_parts.showFolder)
            m_parts.showFolder(node);
        Focus(node);
    }
    UpdateButtons();
}

void Navigator::Up() {
    Sync();
    CheckTree &tree = *m_parts.folders;
    const TDirectoryList *record = RecordOfNode(tree, tree.Focused());
    if (!record || !record->HasFolderNode())
        return;
    CheckNode *parent = tree.Parent(record->FolderNode(tree));
    // Top-level nodes have no parent, so Up does nothing there.
    if (!parent)
        return; // the report root
    const quint64 epoch = tree.DeletionEpoch();
    tree.SetExpanded(parent, true);
    if (epoch != tree.DeletionEpoch() && !tree.Contains(parent))
        return;
    Focus(parent);
}
