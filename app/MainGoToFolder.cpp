// "Перейти к папке": from a search result to the folder that holds it,
// loading every level of the folder tree on the way (MainSearchResults.cpp),
// with the result selected in the folder's contents.
#include "app/Main.h"
#include "app/SearchSession.h"
#include "browse/uDirectoryList.h"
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
    // The page goes when the folder fills the list: only the id is kept.
    GoToSearchResult(result->id, false);
}
