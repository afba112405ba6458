#pragma once
// The folder loader: reads one folder's children into node records and
// folder-tree nodes, behind the busy window.
#include "platform/WorkerThread.h"
#include "report/TreeRow.h"

struct sqlite3;
struct CheckNode;
class CheckTree;
class TDirectoryList;
class BusyWindow;

// The loader's query; %lld is the folder's id.
constexpr const char *kFolderChildrenSql =
    TreeSelectText<TreeSelect::Folder,
                   " FROM struct_drive_table      WHERE (id_parent = %lld) ORDER BY IS_FOLDER DESC, upper(F_NAME)">();

// Loads the children of folder (shown by folderNode) in the loader's order,
// with their initial check states and their own stored marks; a folder
// without subfolders loses its expand button; a changed folder state is
// stored. Unreadable rows are skipped. Never raises. Returns the number of
// children attached.
int LoadFolderChildren(sqlite3 *db, CheckTree &folderTree, CheckNode *folderNode, TDirectoryList &folder);

// The worker of the expand handler: runs LoadFolderChildren, then posts the
// close request to busy. Created not started; frees itself when it ends.
class ThreadExpand : public WorkerThread {
    Q_OBJECT
public:
    ThreadExpand(CheckNode *folderNode, TDirectoryList *folder, BusyWindow *busy, sqlite3 *db,
                 CheckTree *folderTree);

protected:
    void Execute() override;

private:
    CheckNode *m_node;
    TDirectoryList *m_folder;
    sqlite3 *m_db;
    CheckTree *m_tree;
};
