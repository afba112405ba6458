#include "browse/utExpand.h"

#include "browse/uDirectoryList.h"
#include "platform/CheckTreeGuards.h"
#include "platform/BusyWindow.h"
#include "report/SqliteHandles.h"
#include "browse/uShownMarks.h"
#include "marks/uMarkPropagation.h"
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

        // Children without a row of their own show what the folder passes on.
        const CheckState passedOn = PassedOnMark(db, folder.id);
        SubFolderProbe probe(db);

        bool subfolderSeen = false;
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            try {
                // The comment is read below with the mark, from the same row.
                std::unique_ptr<TDirectoryList> record = RecordFromRow(nullptr, st.get());
                if (!record)
                    continue;
                bool hasComment = false;
                const ShownMark mark = ReadShownMarkAndComment(db, record->id, passedOn, hasComment);
                record->SetHasComment(hasComment);
                if (record->isFolder)
                    subfolderSeen = true;
                // Rows are not followed any further than this folder, so a
                // broken parent link that points back up the path shows as a
                // folder inside itself and is only loaded when opened.
                CheckNode *node = AttachChild(folder, db, folderTree, std::move(record), folderNode, &probe);
                newNodes.push_back(node);
                folderTree.SetCheckStateDirect(node, mark.shown);
            } catch (const std::exception &) {
                // an unreadable row is skipped
            }
        }

        if (!subfolderSeen)
            folderTree.SetHasChildren(folderNode, false);
        // The list keeps its size from now on: drop the room growing left.
        folder.Children().shrink_to_fit();
    } catch (const std::exception &) {
        // the loader reports nothing; what was attached stays
    }
    return static_cast<int>(newNodes.size());
}

ThreadExpand::ThreadExpand(CheckNode *folderNode, TDirectoryList *folder, BusyWindow *busy, sqlite3 *db,
                           CheckTree *folderTree)
    : WorkerThread(ReceiverOf(busy)), m_node(folderNode), m_folder(folder), m_db(db), m_tree(folderTree) {}

void ThreadExpand::Execute() {
    // The base posts the close request after this, on every path.
    if (m_tree && m_folder)
        LoadFolderChildren(m_db, *m_tree, m_node, *m_folder);
}
