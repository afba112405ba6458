#pragma once
// Moving between the folders of the open report: the history walked by Prev
// and Next, Up, and going to an item by its id, loading every folder level
// on the way. Main thread only; it owns the history and nothing else.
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
    };
    explicit Navigator(Parts parts);

    // The folder tree's focus moved to node (not by Prev or Next): a visit.
    void FocusChanged(CheckNode *node);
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
    // Focuses the node a history step reached (null: none), not as a visit.
    void GoTo(CheckNode *node);
    // True when node is still in the tree after loadChildren(node) ran.
    bool Load(CheckNode *node);

    Parts m_parts;
    TNavigationHistory m_history;
    CheckNode *m_arriving = nullptr; // the node Prev or Next is focusing
};
