/*
 * Answers an assistive technology's questions about one cell or one column header of a
 * CheckTreeView by asking the view again on every call. A cell keeps only its row and column and
 * looks up the node through NodeAtRow each time, so it reports nothing once the view is gone or
 * frozen, or no longer has that row or column. Rectangles come from the view's scroll bars and
 * header and are mapped to screen coordinates. doAction does not run a gesture itself: it queues
 * it on the view's event loop, and the gesture runs only if the row still shows the same node of
 * the same tree.
 */
#include "platform/CheckTreeAccessibleCell.h"

#include "platform/CheckTreeAccessibleTable.h"
#include "platform/CheckTreeView.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>

namespace {

// The cell's rectangle in the view's viewport, or an empty one for a hidden column.
QRect CellRect(CheckTreeView *view, int row, int column)
{
    // Rows are laid out at equal heights from the top of the content, so the top edge is the row's
    // offset less the vertical scroll: row 5 at height 20, scrolled by 30, starts at 70.
    const int top = row * view->RowHeight() - view->verticalScrollBar()->value();
    // With no columns, the only cell spans the whole content width, starting left of the viewport
    // by the horizontal scroll, and is at least as wide as the viewport.
    if (view->ColumnCount() == 0)
        return QRect(-view->horizontalScrollBar()->value(), top,
                     qMax(view->viewport()->width(), view->horizontalScrollBar()->maximum() + view->viewport()->width()),
                     view->RowHeight());
    QHeaderView *header = view->Header();
    // A hidden section gives an empty rectangle, which state() reads as invisible and ToGlobal
    // keeps empty.
    if (header->isSectionHidden(column))
        return {};
    return QRect(header->sectionViewportPosition(column), top, header->sectionSize(column), view->RowHeight());
}

QRect ToGlobal(CheckTreeView *view, const QRect &local)
{
    // An empty rectangle stays empty instead of becoming a zero-sized rectangle at some screen
    // position.
    if (local.isEmpty())
        return {};
    return QRect(view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

} // namespace

QWindow *CheckTreeAccessibleLeaf::window() const
{
    // m_view is a QPointer and turns null when the view is destroyed, so a leaf that outlives its
    // view answers null here.
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface *CheckTreeAccessibleLeaf::parent() const
{
    return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

CheckTreeAccessibleCell::CheckTreeAccessibleCell(CheckTreeView *view, int row, int column)
    : CheckTreeAccessibleLeaf(view), m_row(row), m_column(column)
{
}

CheckNode *CheckTreeAccessibleCell::Node() const
{
    // A view without columns still has column 0, hence qMax(1, ...): with ColumnCount 0, column 0
    // is accepted and column 1 gives null.
    if (!m_view || m_view->IsFrozen() || !m_view->Tree() || m_column >= qMax(1, m_view->ColumnCount()))
        return nullptr;
    return m_view->NodeAtRow(m_row);
}

bool CheckTreeAccessibleCell::isValid() const { return Node() != nullptr; }

QString CheckTreeAccessibleCell::text(QAccessible::Text t) const
{
    CheckNode *node = Node();
    // Only the Name text is offered, and only while the view supplies OnGetText; every other kind
    // of text is empty.
    if (!node || t != QAccessible::Name || !m_view->OnGetText)
        return {};
    return m_view->OnGetText(node, m_column);
}

QRect CheckTreeAccessibleCell::rect() const
{
    if (!Node())
        return {};
    return ToGlobal(m_view, CellRect(m_view, m_row, m_column));
}

bool CheckTreeAccessibleCell::Checkable(CheckNode *node) const
{
    // Only column 0 carries the check box, whatever the node's check type.
    return m_column == 0 && m_view->Tree()->GetCheckType(node) != CheckType::None;
}

QAccessible::State CheckTreeAccessibleCell::state() const
{
    QAccessible::State s;
    CheckNode *node = Node();
    if (!node) {
        s.invalid = true;
        return s;
    }
    CheckTree *tree = m_view->Tree();
    s.focusable = true;
    s.selectable = true;
    s.selected = tree->IsSelected(node);
    // The tree's focused node counts as focused only while the view itself has the keyboard focus.
    s.focused = m_view->hasFocus() && tree->Focused() == node;
    if (Checkable(node)) {
        const CheckState check = tree->GetCheckState(node);
        // Partly ticked reads as checked and mixed: UI Automation says
        // "indeterminate" only for both, AT-SPI says it for the mixed one.
        s.checkable = true;
        s.checked = !IsUnticked(check);
        s.checkStateMixed = IsPartly(check);
    }
    // The expanded state belongs to column 0 only, and only to nodes that have children.
    if (m_column == 0 && tree->HasChildren(node)) {
        s.expandable = true;
        s.expanded = tree->IsExpanded(node);
        s.collapsed = !s.expanded;
    }
    const QRect local = CellRect(m_view, m_row, m_column);
    // A hidden column's empty rectangle intersects nothing, so such a cell is both invisible and
    // offscreen; a shown cell scrolled out of the viewport is offscreen only.
    s.invisible = local.isEmpty();
    s.offscreen = !local.intersects(m_view->viewport()->rect());
    return s;
}

void *CheckTreeAccessibleCell::interface_cast(QAccessible::InterfaceType type)
{
    // Only the table-cell and action interfaces are offered; every other type gives null.
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface *>(this);
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

bool CheckTreeAccessibleCell::isSelected() const
{
    CheckNode *node = Node();
    return node && m_view->Tree()->IsSelected(node);
}

QList<QAccessibleInterface *> CheckTreeAccessibleCell::columnHeaderCells() const
{
    if (!m_view)
        return {};
    // Of may create the table's interface if no assistive technology has asked for it yet.
    auto *table = CheckTreeAccessibleTable::Of(m_view);
    QAccessibleInterface *header = table ? table->HeaderCell(m_column) : nullptr;
    if (!header)
        return {};
    return {header};
}

QStringList CheckTreeAccessibleCell::actionNames() const
{
    CheckNode *node = Node();
    if (!node)
        return {};
    QStringList names;
    // A live node always offers the focus action; the toggle action is added only where a box is
    // shown.
    if (Checkable(node))
        names << toggleAction();
    names << setFocusAction();
    return names;
}

// The gesture runs once the assistive technology's call has returned: a
// tick may open a job with its own event loop, which must not run inside
// the bridge's dispatch of that call.
void CheckTreeAccessibleCell::doAction(const QString &name)
{
    CheckNode *node = Node();
    // Unknown action names are ignored, and so is a toggle on a cell without a box.
    if (!node || !(name == toggleAction() || name == setFocusAction()))
        return;
    if (name == toggleAction() && !Checkable(node))
        return;
    // The lambda captures copies instead of this, because the cell may be deleted before the timer
    // fires; with view as the timer's context, the call is dropped if the view goes first.
    CheckTreeView *view = m_view;
    const int row = m_row;
    const bool toggle = name == toggleAction();
    // The node pointer is compared only while the tree's deletion epoch is unchanged, so a node
    // deleted in the meantime is never compared or used.
    const quint64 epoch = view->Tree()->DeletionEpoch();
    QTimer::singleShot(0, view, [view, row, node, toggle, epoch] {
        // The row must still show the same node of the same tree.
        if (view->IsFrozen() || !view->Tree() || view->Tree()->DeletionEpoch() != epoch ||
            view->NodeAtRow(row) != node)
            return;
        if (toggle) {
            view->Toggle(node);
        } else {
            // The focus action raises the window, gives the view the keyboard focus, focuses and
            // selects the node, and then scrolls whatever node the tree now has focused into view.
            view->activateWindow();
            view->setFocus(Qt::OtherFocusReason);
            view->FocusAndSelect(node);
            view->ScrollIntoView(view->Tree() ? view->Tree()->Focused() : nullptr);
        }
    });
}

QStringList CheckTreeAccessibleCell::keyBindingsForAction(const QString &name) const
{
    // Space is given for the toggle only; the focus action has no key.
    if (name == toggleAction())
        return {QStringLiteral("Space")};
    return {};
}

// ---- column headers ----

CheckTreeAccessibleHeader::CheckTreeAccessibleHeader(CheckTreeView *view, int column)
    : CheckTreeAccessibleLeaf(view), m_column(column)
{
}

// A header exists only for a real column, so a view without columns has no header cells.
bool CheckTreeAccessibleHeader::isValid() const { return m_view && m_column < m_view->ColumnCount(); }

QString CheckTreeAccessibleHeader::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !isValid())
        return {};
    // The caption is whatever the header model holds as horizontal header data for that column.
    return m_view->Header()->model()->headerData(m_column, Qt::Horizontal).toString();
}

QRect CheckTreeAccessibleHeader::rect() const
{
    if (!isValid())
        return {};
    QHeaderView *header = m_view->Header();
    // A header hidden as a whole, as it is without columns or after SetHeaderVisible(false), or a
    // hidden section gives an empty rectangle.
    if (!header->isVisible() || header->isSectionHidden(m_column))
        return {};
    const QRect local(header->sectionViewportPosition(m_column), 0, header->sectionSize(m_column), header->height());
    return QRect(header->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State CheckTreeAccessibleHeader::state() const
{
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    // Invisibility follows rect(): empty means hidden header, hidden section or invalid column.
    s.invisible = rect().isEmpty();
    return s;
}
