// Mouse and keyboard of CheckTreeView. Every handler that runs may open an
// update block and a modal loop, and nodes may be gone when it returns: no
// node taken before such a call is used after it.
#include "platform/CheckTreeView.h"

#include "platform/CheckTreeAccessible.h"
#include "platform/MainThread.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

void CheckTreeView::Toggle(CheckNode *node)
{
    AssertMainThread();
    if (!node || m_tree->GetCheckType(node) == CheckType::None)
        return;
    const CheckState s = m_tree->GetCheckState(node);
    const bool ticked = s == CheckState::Ticked || s == CheckState::TickedPressed;
    m_tree->SetCheckState(node, ticked ? CheckState::Unticked : CheckState::Ticked);
}

void CheckTreeView::FocusAndSelect(CheckNode *node)
{
    AssertMainThread();
    if (!m_tree->SetFocused(node))
        return;
    m_tree->ClearSelection();
    if (CheckNode *focused = m_tree->Focused())
        m_tree->SetSelected(focused, true);
}

void CheckTreeView::ToggleExpanded(CheckNode *node)
{
    AssertMainThread();
    const bool expanding = !m_tree->IsExpanded(node);
    m_tree->SetExpanded(node, expanding);
    if (expanding) {
        RevealExpanded(node);
        return;
    }
    // A focus hidden inside the folder just closed goes to the folder, so that
    // the keys go on from what the user sees.
    CheckNode *focused = m_tree->Focused();
    if (focused && focused != node && !m_tree->IsExpanded(node) && m_tree->IsInSubtree(focused, node))
        FocusAndSelect(node);
}

// After the user opens a folder, as much of its contents as fits comes into
// view while the folder itself stays visible.
void CheckTreeView::RevealExpanded(CheckNode *node)
{
    // Opening may have run a job that changed or froze the tree.
    if (m_frozen || !m_tree || !m_tree->Contains(node) || !m_tree->IsExpanded(node))
        return;
    const int row = RowOf(node);
    if (row < 0)
        return;
    int last = row;
    while (last + 1 < static_cast<int>(m_rows.size()) && m_rows[last + 1].level > m_rows[row].level)
        ++last;
    QScrollBar *v = verticalScrollBar();
    const int bottom = (last + 1) * m_rowHeight;
    if (bottom > v->value() + viewport()->height())
        v->setValue(qMin(row * m_rowHeight, bottom - viewport()->height()));
}

void CheckTreeView::mousePressEvent(QMouseEvent *event)
{
    AssertMainThread();
    if (m_frozen || !m_tree)
        return;
    if (OnMouseDown)
        OnMouseDown(event);
    const Hit hit = HitTest(event->position().toPoint()); // after the handler: rows may have changed
    if (!hit.node)
        return;
    const Qt::MouseButton button = event->button();
    if (button == Qt::LeftButton && hit.part == Part::Button)
        ToggleExpanded(hit.node);
    else if (button == Qt::LeftButton && hit.part == Part::Check)
        Toggle(hit.node);
    else if (button == Qt::LeftButton || button == Qt::RightButton)
        FocusAndSelect(hit.node);
}

void CheckTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    AssertMainThread();
    if (m_frozen || !m_tree)
        return;
    if (OnMouseDown)
        OnMouseDown(event);
    const Hit hit = HitTest(event->position().toPoint());
    if (event->button() != Qt::LeftButton)
        return;
    if (hit.part == Part::Button) {
        ToggleExpanded(hit.node);
        return;
    }
    if (hit.part == Part::Check) {
        Toggle(hit.node);
        return;
    }
    // In the plain tree a double click opens or closes the folder as well.
    if (hit.node && !HasColumns() && m_tree->HasChildren(hit.node))
        ToggleExpanded(hit.node);
    if (OnDblClick && !m_frozen)
        OnDblClick();
}

void CheckTreeView::keyPressEvent(QKeyEvent *event)
{
    AssertMainThread();
    if (m_frozen || !m_tree)
        return;
    if (OnKeyDown)
        OnKeyDown(event);
    if (m_frozen || !EnsureRows())
        return;
    // Alt and Ctrl with these keys belong to the window's commands (Alt+Left is Back).
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int count = static_cast<int>(m_rows.size());
    const int current = FocusedRow();
    const int page = qMax(1, viewport()->height() / m_rowHeight - 1);
    CheckNode *focused = current >= 0 ? m_rows[current].node : nullptr;
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Space:
        if (current >= 0 && focused == m_tree->Focused())
            Toggle(focused);
        return;
    case Qt::Key_Up: target = current < 0 ? 0 : current - 1; break;
    case Qt::Key_Down: target = current < 0 ? 0 : current + 1; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = count - 1; break;
    case Qt::Key_PageUp: target = current < 0 ? 0 : current - page; break;
    case Qt::Key_PageDown: target = current < 0 ? 0 : current + page; break;
    case Qt::Key_Right:
    case Qt::Key_Plus:
        if (!focused)
            return;
        if (!m_tree->IsExpanded(focused)) {
            if (m_tree->HasChildren(focused))
                ToggleExpanded(focused);
            return;
        }
        if (event->key() != Qt::Key_Right || current + 1 >= count || m_rows[current + 1].parentRow != current)
            return;
        target = current + 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Minus:
        if (!focused)
            return;
        if (m_tree->IsExpanded(focused)) {
            m_tree->SetExpanded(focused, false);
            return;
        }
        if (event->key() != Qt::Key_Left || m_rows[current].parentRow < 0)
            return;
        target = m_rows[current].parentRow;
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (count == 0)
        return;
    target = qBound(0, target, count - 1);
    FocusAndSelect(m_rows[target].node);
    ScrollIntoView(m_tree ? m_tree->Focused() : nullptr);
}

void CheckTreeView::wheelEvent(QWheelEvent *event)
{
    if (m_frozen)
        return;
    QAbstractScrollArea::wheelEvent(event);
}

// Header presses of the other buttons; the left one arrives as sectionClicked.
bool CheckTreeView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header->viewport()) {
        if (m_frozen && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                         event->type() == QEvent::MouseButtonDblClick))
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() != Qt::LeftButton && OnHeaderClick) {
                const int column = m_header->logicalIndexAt(me->position().toPoint());
                if (column >= 0)
                    OnHeaderClick(column, me->button());
            }
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void CheckTreeView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    AnnounceCheckTreeChange(this, CheckTreeChange::FocusIn);
}

void CheckTreeView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
