#pragma once
// Moving between the folders of the open report and the pages of search
// results: the history walked by Prev and Next, Up, and going to an item by
// its id, loading every folder level on the way. Main thread only; it owns
// the history and nothing else.
#include "app/NavigationHistory.h"

#include <QtGlobal>
#include <functional>

class CheckTree;
class CheckTreeView;
class QAbstractButton;
struct CheckNode;
struct sqlite3;

class Navigator {
public:
    struct Parts {
        CheckTree *folders = nullptr;
        CheckTreeView *folderView = nullptr;
        QAbstractButton *prev = nullptr;
        QAbstractButton *next = nullptr;
        // The open report's connection (null: none) and the number of its
        // opening (a history belongs to one opening).
        std::function<sqlite3 *()> connection;
        std::function<quintptr()> opening;
        // Loads the children of a folder node, behind the busy window.
        std::function<void(CheckNode *)> loadChildren;
        // Whether a page of results is still kept, and showing it in the
        // file list; showing a folder's contents there (results or not).
        std::function<bool(quint64)> keepsPage;
        std::function<void(quint64)> showPage;
        std::function<void(CheckNode *)> showFolder;
    };
    explicit Navigator(Parts parts);

    // The folder tree's focus moved to node (not by Prev or Next): a visit.
    void FocusChanged(CheckNode *node);
    // A page of search results took the file list: a visit as well.
    void PageShown(quint64 page);
    void Prev();
    void Next();
    void Up();
    // The folder-tree node of the item with this id (folders and files have
    // one), loading every level above it; null when it cannot be reached.
    CheckNode *Reveal(qint64 id);
    // Opens the levels above node and brings it into view.
    void OpenAbove(CheckNode *node);
    // Focuses node, selected and in view.
    void Focus(CheckNode *node);
    // Enables Prev and Next by the history (also after a release pass).
    void UpdateButtons();

    const TNavigationHistory &History() const { return m_history; }

private:
    // The history belongs to the report opened last.
    void Sync();
    // Whether a history step can land on entry; a folder's node goes to node.
    bool Reach(const TNavigationHistory::Entry &entry, CheckNode *&node);
    // Shows what a history step reached (null: nothing), not as a visit.
    void GoTo(const TNavigationHistory::Entry *entry, CheckNode *node);
    void Visited(bool appended);
    // True when node is still in the tree after loadChildren(node) ran.
    bool Load(CheckNode *node);

    Parts m_parts;
    TNavigationHistory m_history;
    CheckNode *m_arriving = nullptr; // the node Prev or Next is focusing
};
