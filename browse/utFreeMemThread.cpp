#include "browse/utFreeMemThread.h"

#include "platform/CheckTreeGuards.h"

#include "browse/uDirectoryList.h"
#include "platform/CheckTree.h"
#include "platform/ThreadHandover.h"
#include "platform/WindowMessages.h"
#include "platform/uRegEdit.h"
#include "platform/BusyWindow.h"

#include <exception>

void TRecentFolders::Touch(CheckNode *node) {
    if (!node)
        return;
    QMutexLocker lock(&m_lock);
    if (!m_nodes.isEmpty() && m_nodes.constLast() == node)
        return;
    m_nodes.removeOne(node);
    m_nodes.append(node);
}

int TRecentFolders::Count() const {
    QMutexLocker lock(&m_lock);
    return static_cast<int>(m_nodes.size());
}

CheckNode *TRecentFolders::TakeFirst() {
    QMutexLocker lock(&m_lock);
    return m_nodes.isEmpty() ? nullptr : m_nodes.takeFirst();
}

void TRecentFolders::Append(CheckNode *node) {
    QMutexLocker lock(&m_lock);
    m_nodes.append(node);
}

void TRecentFolders::ForgetBelow(const CheckTree &tree, CheckNode *node) {
    QMutexLocker lock(&m_lock);
    m_nodes.removeIf([&](CheckNode *n) { return n != node && tree.IsInSubtree(n, node); });
}

void TRecentFolders::Clear() {
    QMutexLocker lock(&m_lock);
    m_nodes.clear();
}

QList<CheckNode *> TRecentFolders::Entries() const {
    QMutexLocker lock(&m_lock);
    return m_nodes;
}

bool CanRelease(const CheckTree &folderTree, CheckNode *node) {
    if (!node || folderTree.IsExpanded(node))
        return false;
    CheckNode *focused = folderTree.Focused();
    return !(focused && folderTree.IsInSubtree(focused, node));
}

void CollectBelow(const CheckTree &tree, CheckNode *folder, TReleasedItems &items) {
    QList<CheckNode *> pending{folder};
    while (!pending.isEmpty()) {
        CheckNode *parent = pending.takeLast();
        for (CheckNode *child = tree.FirstChild(parent); child; child = tree.NextSibling(child)) {
            items.nodes.insert(child);
            items.records.insert(tree.Record(child));
            if (tree.FirstChild(child))
                pending.append(child);
        }
    }
}

TReleaseOutcome RunReleasePass(CheckTree &folderTree, CheckTree *fileList, TRecentFolders &recent, int &limit,
                               const std::function<void(CheckNode *folder)> &onReleasing) {
    TReleaseOutcome outcome;
    TreeUpdateBlock folderBlock(folderTree);
    TreeUpdateBlock fileBlock(fileList);
    for (int i = 0; i < limit - 9; ++i) {
        CheckNode *node = recent.TakeFirst();
        if (!node)
            break;
        ++outcome.examined;
        // An entry whose node has gone (a closed report) is simply dropped;
        // only live nodes are looked at.
        if (!folderTree.Contains(node))
            continue;
        try {
            TDirectoryList *record = RecordOfNode(folderTree, node);
            if (record && CanRelease(folderTree, record->FolderNode(folderTree))) {
                if (onReleasing)
                    onReleasing(node);
                // Entries below it would point at deleted nodes.
                recent.ForgetBelow(folderTree, node);
                // Nodes first, so no node ever refers to a freed record; the
                // has-children mark stays, so expanding loads it again.
                folderTree.DeleteChildren(node);
                record->ReleaseChildren();
                ++outcome.released;
            } else {
                recent.Append(node);
            }
        } catch (const std::exception &) {
            // one entry's failure does not end the pass
        }
    }
    if (recent.Count() >= limit) {
        limit += 5;
        outcome.trim = limit > 60;
    }
    return outcome;
}

TFreeMemThread::TFreeMemThread(CheckTree *folderTree, QObject *mainWindow, CheckTree *fileList)
    : m_folderTree(folderTree), m_mainWindow(mainWindow), m_fileList(fileList) {}

TFreeMemThread::~TFreeMemThread() { Stop(); }

void TFreeMemThread::Stop() {
    requestInterruption();
    m_lifetime.Join(*this);
}

bool TFreeMemThread::CanRelease(CheckNode *node) const {
    return m_folderTree && ::CanRelease(*m_folderTree, node);
}

int TFreeMemThread::Limit() const {
    QMutexLocker lock(&m_limitLock);
    return m_limit;
}

bool TFreeMemThread::ReleaseBehindBusyWindow() {
    if (!m_folderTree || !m_mainWindow)
        return false;
    // The main window answers with the busy window, or with none while
    // another job holds it: then the pass waits for a later tick.
    BusyWindow *busy = nullptr;
    if (!SendMessage(m_mainWindow, Msg::GiveBusyWindow, reinterpret_cast<quintptr>(&busy)) || !busy)
        return false;
    PostMessage(m_mainWindow, Msg::ShowBusyWindow);
    // From here the close request is owed on every path. The trees are
    // touched only once the main thread is held in the modal loop.
    bool shown = false;
    for (int waited = 0; waited < 10000 && !isInterruptionRequested(); waited += 100) {
        if ((shown = busy->WaitForReleasePhase(100)))
            break;
    }
    if (shown) {
        try {
            TReleasedItems gone;
            QMutexLocker lock(&m_limitLock);
            const TReleaseOutcome outcome =
                RunReleasePass(*m_folderTree, m_fileList, m_recent, m_limit,
                               [&](CheckNode *folder) { CollectBelow(*m_folderTree, folder, gone); });
            if (outcome.trim)
                TrimWorkingSet();
            // Handed over before the close request, so the main window has
            // forgotten them before anything else can reach them.
            if (!gone.IsEmpty() && OnReleased)
                PostToOwner(m_mainWindow, [onReleased = OnReleased, gone] { onReleased(gone); });
        } catch (...) {
        }
    }
    PostMessage(busy->Receiver(), Msg::CloseRequest);
    return shown;
}

void TFreeMemThread::run() {
    int tick = 0;
    while (!isInterruptionRequested()) {
        ++tick;
        for (int slept = 0; slept < kTickMs && !isInterruptionRequested(); slept += 50)
            msleep(50);
        if (isInterruptionRequested())
            break;
        try {
            if (m_recent.Count() > Limit()) {
                ReleaseBehindBusyWindow();
                if (tick > 600) {
                    TrimWorkingSet();
                    tick = 0;
                }
            }
        } catch (...) {
            // a failed cycle is forgotten; the loop goes on
        }
    }
    m_lifetime.End(); // what Stop() takes over
}
