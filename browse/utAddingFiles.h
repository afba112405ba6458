#pragma once
// The file-list filler: puts the focused folder's loaded children into the
// file list, behind the busy window.
#include <QString>
#include "platform/WorkerThread.h"
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct CheckNode;
class CheckTree;
class TDirectoryList;
class BusyWindow;

// The busy text of the filler with the number of children still to add.
QString AddingFilesText(qint64 remaining);

// Adds every loaded child of folder as a top-level node of fileList, in
// load order. A child starts ticked when the folder's node is ticked, or is
// partly ticked while the folder was last ticked as a whole; its own stored
// mark wins. onProgress gets count - i at every 500th child (0 included).
// An error ends the filling where it happened. Returns the nodes added.
// Children whose comment flag no longer tells whether the report holds a
// comment for them (commented through another record of the same item, a
// search result) are put into commentChanged, for the main thread to flip.
// With justLoaded (the folder's children were loaded in this same job),
// the marks their folder-tree nodes got from that load are shown instead
// of being read a second time.
int FillFileList(sqlite3 *db, CheckTree &fileList, CheckNode *folderNode, CheckTree &folderTree,
                 TDirectoryList &folder, const std::function<void(qint64 remaining)> &onProgress,
                 std::vector<TDirectoryList *> *commentChanged = nullptr, bool justLoaded = false);

// The worker of the focus-change handler: FillFileList with the busy text
// and a refresh request every 500 children, then the close request.
// Created not started; frees itself when it ends.
class TAddingThread : public WorkerThread {
    Q_OBJECT
public:
    // commentChanged is read by the main thread once the job has ended.
    TAddingThread(sqlite3 *db, BusyWindow *busy, CheckNode *folderNode, CheckTree *folderTree,
                  CheckTree *fileList, TDirectoryList *folder,
                  std::shared_ptr<std::vector<TDirectoryList *>> commentChanged = nullptr, bool justLoaded = false);

protected:
    void Execute() override;

private:
    sqlite3 *m_db;
    BusyWindow *m_busy;
    CheckNode *m_node;
    CheckTree *m_folderTree;
    CheckTree *m_fileList;
    TDirectoryList *m_folder;
    std::shared_ptr<std::vector<TDirectoryList *>> m_commentChanged;
    bool m_justLoaded;
};
