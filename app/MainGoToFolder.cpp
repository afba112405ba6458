// "Перейти к папке": from a search result to the folder that holds it,
// loading every level of the folder tree on the way.
#include "app/Main.h"
#include "app/SearchSession.h"
#include "browse/uDirectoryList.h"
#include "marks/uMarkPropagation.h"
#include "platform/CheckTreeView.h"

#include <QMouseEvent>

namespace {

// Notes where the right button was last pressed over a row of the file list.
class PressPointFilter : public QObject {
public:
    PressPointFilter(CheckTreeView *view, TSearchSession *session, QObject *parent)
        : QObject(parent), m_view(view), m_session(session) {}

    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_session->pressPoint.reset();
        const QPoint pos = mouse->position().toPoint();
        if (mouse->button() == Qt::RightButton && m_view->NodeAt(pos))
            m_session->pressPoint = pos;
        return false;
    }

private:
    CheckTreeView *m_view;
    TSearchSession *m_session;
};

} // namespace

void TMainForm::WireGoToFolder() {
    tv_FilesTree->viewport()->installEventFilter(new PressPointFilter(tv_FilesTree, m_search.get(), this));
}

void TMainForm::mi_GoToFolderClick() {
    if (!m_search->pressPoint || !m_db)
        return;
    const TDirectoryList *result = RecordOfNode(m_filesTree, tv_FilesTree->NodeAt(*m_search->pressPoint));
    if (!result)
        return;
    TInt64List path;
    CollectAncestorPath(m_db.get(), path, result->id);

    CheckNode *current = m_folderTree.FirstChild(nullptr);
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        TDirectoryList *currentRecord = RecordOfNode(m_folderTree, current);
        if (!currentRecord)
            return;
        CheckNode *next = nullptr;
        for (const auto &child : currentRecord->Children()) {
            if (child->id == path.at(i)) {
                next = child->folderNode;
                break;
            }
        }
        if (!next)
            return; // not among the loaded children: the focus stays
        current = next;
        bool allowed = true;
        tv_FolderTreeExpanding(current, allowed);
    }

    CheckNode *folder = m_folderTree.Parent(current);
    if (!folder)
        return;
    // Open the way down to the folder so that it can be seen.
    for (CheckNode *n = m_folderTree.Parent(folder); n; n = m_folderTree.Parent(n))
        m_folderTree.SetExpanded(n, true);
    m_folderTree.SetFocused(folder);
    m_folderTree.ClearSelection();
    m_folderTree.SetSelected(folder, true);
    tv_FolderTree->ScrollIntoView(folder);
}
