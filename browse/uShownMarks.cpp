/*
 * Re-reads the shown check states of loaded folder-tree nodes from the marks table, top down, so
 * each child is read with what its parent passes on. A node's state is only set where the read
 * state differs from the shown one.
 */
#include "browse/uShownMarks.h"

#include "browse/uDirectoryList.h"
#include "platform/CheckTree.h"

#include <utility>
#include <vector>

namespace {
void Show(CheckTree &tree, CheckNode *node, CheckState state) {
    if (tree.GetCheckState(node) != state)
        tree.SetCheckStateDirect(node, state);
}
} // namespace

void RefreshLoadedBelow(sqlite3 *db, CheckTree &tree, CheckNode *node, CheckState passedOn) {
    // An explicit stack: loaded folders can be nested deeper than the
    // thread's stack would allow.
    std::vector<std::pair<CheckNode *, CheckState>> pending{{node, passedOn}};
    while (!pending.empty()) {
        const auto [parent, parentPassesOn] = pending.back();
        pending.pop_back();
        for (CheckNode *child = tree.FirstChild(parent); child; child = tree.NextSibling(child)) {
            const TDirectoryList *record = RecordOfNode(tree, child);
            if (!record)
                continue;
            // Each child is read with its parent's passed-on state, and its own passed-on state
            // goes with it onto the stack. A node without a record is skipped together with its
            // whole subtree.
            const ShownMark mark = ReadShownMark(db, record->id, parentPassesOn);
            Show(tree, child, mark.shown);
            if (tree.FirstChild(child))
                pending.push_back({child, mark.passedOn});
        }
    }
}

void RefreshFolderTreeMarks(sqlite3 *db, CheckTree &folderTree) {
    CheckNode *rootNode = folderTree.FirstChild(nullptr);
    const TDirectoryList *root = RecordOfNode(folderTree, rootNode);
    if (!root)
        return;
    // The root has no parent, so it is read as inheriting Unticked.
    const ShownMark mark = ReadShownMark(db, root->id, CheckState::Unticked);
    Show(folderTree, rootNode, mark.shown);
    RefreshLoadedBelow(db, folderTree, rootNode, mark.passedOn);
}
