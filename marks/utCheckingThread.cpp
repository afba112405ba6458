#include "marks/utCheckingThread.h"

#include "platform/CheckTree.h"

namespace {

// The file list raises no checking events while the job writes; its handler
// comes back on every path.
class DetachedChecking {
public:
    explicit DetachedChecking(CheckTree &tree) : m_tree(tree), m_saved(std::move(tree.OnChecking)) {
        m_tree.OnChecking = nullptr;
    }
    ~DetachedChecking() { m_tree.OnChecking = std::move(m_saved); }
    DetachedChecking(const DetachedChecking &) = delete;
    DetachedChecking &operator=(const DetachedChecking &) = delete;

private:
    CheckTree &m_tree;
    decltype(CheckTree::OnChecking) m_saved;
};

} // namespace

CheckingThread::CheckingThread(QObject *busy, CheckTree *fileList, CheckNode *selectAllNode, CheckState state,
                               QObject *mainWindow, CheckingHandler checking)
    : WorkerThread(busy), m_fileList(fileList), m_node(selectAllNode), m_state(state), m_mainWindow(mainWindow),
      m_checking(std::move(checking)) {}

void CheckingThread::Execute() {
    if (!m_fileList || !m_node)
        return;
    DetachedChecking detached(*m_fileList);
    // The page as it stands when the job starts; the handler adds no nodes.
    const int count = m_fileList->ChildCount(m_node);
    CheckNode *child = m_fileList->FirstChild(m_node);
    for (int i = 0; i < count && child; ++i) {
        CheckNode *next = m_fileList->NextSibling(child);
        if (m_checking) {
            CheckState state = m_state;
            bool allowed = true;
            m_checking(child, state, allowed);
        }
        ++m_handled;
        child = next;
    }
    m_fileList->SetCheckStateDirect(m_node, m_state);
}
