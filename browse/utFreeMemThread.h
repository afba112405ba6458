#pragma once
// The node release worker: keeps the folders used most recently and, when
// there are more than its limit, releases the loaded children of the oldest
// ones behind the busy window.
#include "platform/ThreadHandover.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <functional>

struct CheckNode;
class CheckTree;

// The recently-used folder-tree nodes, oldest first; not owned. Touched on
// the main thread and read by the worker, hence the lock.
class TRecentFolders {
public:
    // Moves node to the end (appends it when absent).
    void Touch(CheckNode *node);
    int Count() const;
    CheckNode *TakeFirst(); // null when empty
    void Append(CheckNode *node);
    // Drops every entry strictly inside node's subtree: their nodes are
    // about to be deleted.
    void ForgetBelow(const CheckTree &tree, CheckNode *node);
    void Clear();
    QList<CheckNode *> Entries() const;

private:
    mutable QMutex m_lock;
    QList<CheckNode *> m_nodes;
};

// Whether a folder's children may be released now: not when it is none,
// expanded, focused or an ancestor of the focused node (the file list shows
// the focused folder's children).
bool CanRelease(const CheckTree &folderTree, CheckNode *node);

// What a release pass took away: the folder-tree nodes it deleted and the
// records it freed. Only compared, never followed: they are gone.
struct TReleasedItems {
    QSet<const CheckNode *> nodes;
    QSet<const void *> records;
    bool IsEmpty() const { return nodes.isEmpty(); }
};

// Adds the nodes strictly below folder, and their records, to items.
void CollectBelow(const CheckTree &tree, CheckNode *folder, TReleasedItems &items);

struct TReleaseOutcome {
    int examined = 0;
    int released = 0;
    bool trim = false; // the limit went past 60: give memory back
};

// One release pass: limit - 9 entries taken from the front; a releasable
// folder loses its children records and child nodes (keeping its
// has-children mark), the others go to the back. Raises the limit by 5 when
// the list still holds at least limit entries. onReleasing, when set, is told
// about each folder before its child nodes go. Opens and closes update blocks
// on both trees (fileList may be null). Never raises.
TReleaseOutcome RunReleasePass(CheckTree &folderTree, CheckTree *fileList, TRecentFolders &recent, int &limit,
                               const std::function<void(CheckNode *folder)> &onReleasing = {});

class TFreeMemThread : public QThread {
    Q_OBJECT
public:
    static constexpr int kInitialLimit = 30;
    static constexpr int kTickMs = 500;

    // mainWindow answers GiveBusyWindow (1033) and ShowBusyWindow (1034).
    TFreeMemThread(CheckTree *folderTree, QObject *mainWindow, CheckTree *fileList);
    // Stops the loop and waits for it.
    ~TFreeMemThread() override;

    void Touch(CheckNode *node) { m_recent.Touch(node); } // main thread
    bool CanRelease(CheckNode *node) const;
    // The nodes of a closed report are gone: forget them (CloseReport, before
    // the folder tree is cleared).
    void ForgetAll() { m_recent.Clear(); }
    void Stop();

    int Limit() const;
    TRecentFolders &Recent() { return m_recent; }

    // Called on the main thread (a queued call to mainWindow, before the busy
    // window closes) with what a pass took away, so the main window can
    // forget it. Set before start(); the worker only hands the items over.
    std::function<void(const TReleasedItems &gone)> OnReleased;

protected:
    void run() override;

private:
    bool ReleaseBehindBusyWindow();

    CheckTree *m_folderTree;
    QObject *m_mainWindow;
    CheckTree *m_fileList;
    TRecentFolders m_recent;
    mutable QMutex m_limitLock;
    int m_limit = kInitialLimit;
    ThreadLifetime m_lifetime;
};
