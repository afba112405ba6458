#include "browse/utExpand.h"

#include "browse/uDirectoryList.h"
#include "platform/CheckTreeGuards.h"
#include "platform/ufWaitForm.h"
#include "report/SqliteHandles.h"
#include "report/uCheckHelper.h"

#include <cstdio>
#include <exception>
#include <sqlite3.h>
#include <vector>

int LoadFolderChildren(sqlite3 *db, CheckTree &folderTree, CheckNode *folderNode, TDirectoryList &folder) {
    if (!db || !folderNode)
        return 0;
    TreeUpdateBlock block(folderTree);
    std::vector<CheckNode *> newNodes;
    try {
        char sql[320];
        std::snprintf(sql, sizeof sql, kFolderChildrenSql, static_cast<long long>(folder.id));
        SqliteStatement st = Prepare(db, sql);
        if (!st)
            return 0;

        const CheckState oldState = folderTree.GetCheckState(folderNode);
        CheckState mark = CheckState::Unticked;
        CheckState wholeMark = CheckState::Unticked;
        const bool found = ReadMark(db, folder.id, mark, wholeMark);
        // Children without a mark of their own inherit a ticked folder, or a
        // partly ticked one that was last ticked as a whole.
        const bool inheritTicked =
            (found && IsTicked(wholeMark) && IsPartly(oldState)) || IsTicked(oldState);

        bool subfolderSeen = false;
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            try {
                std::unique_ptr<TDirectoryList> record = RecordFromRow(db, st.get());
                if (!record)
                    continue;
                if (record->isFolder)
                    subfolderSeen = true;
                // Rows are not followed any further than this folder, so a
                // broken parent link that points back up the path shows as a
                // folder inside itself and is only loaded when opened.
                CheckNode *node = AttachChild(folder, db, folderTree, std::move(record), folderNode);
                newNodes.push_back(node);
                if (inheritTicked)
                    folderTree.SetCheckStateDirect(node, CheckState::Ticked);
            } catch (const std::exception &) {
                // an unreadable row is skipped
            }
        }

        // The children's own marks go through the tree's checking path so its
        // tri-state tracking updates the folder and its ancestors. The main
        // window's handlers would do nothing here (its armed flag is clear),
        // except that a checked handler may want to refill the file list:
        // that must never run on this thread, so they are detached meanwhile.
        DetachedCheckHandlers detached(folderTree);
        for (CheckNode *node : newNodes) {
            try {
                const TDirectoryList *child = RecordOfNode(folderTree, node);
                CheckState own = CheckState::Unticked;
                CheckState ownWhole = CheckState::Unticked;
                if (child && ReadMark(db, child->id, own, ownWhole))
                    folderTree.SetCheckState(node, own);
            } catch (const std::exception &) {
            }
        }

        if (!subfolderSeen)
            folderTree.SetHasChildren(folderNode, false);

        const CheckState newState = folderTree.GetCheckState(folderNode);
        if (newState != oldState)
            SetItemMark(db, newState, folder.id);
    } catch (const std::exception &) {
        // the loader reports nothing; what was attached stays
    }
    return static_cast<int>(newNodes.size());
}

ThreadExpand::ThreadExpand(CheckNode *folderNode, TDirectoryList *folder, TWaitForm *busy, sqlite3 *db,
                           CheckTree *folderTree)
    : WorkerThread(busy), m_node(folderNode), m_folder(folder), m_db(db), m_tree(folderTree) {}

void ThreadExpand::Execute() {
    // The base posts the close request after this, on every path.
    if (m_tree && m_folder)
        LoadFolderChildren(m_db, *m_tree, m_node, *m_folder);
}
