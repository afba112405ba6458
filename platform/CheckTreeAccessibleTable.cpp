/*
 * Makes the accessible tree interface for each CheckTreeView and turns the view's change notices
 * into accessibility events. The installed factory builds a CheckTreeAccessibleTable whenever Qt
 * asks about a view, and each table enters itself in a per-view map, so AnnounceCheckTreeChange
 * reaches only views some assistive technology has asked about. Cells and headers are created on
 * first request, registered with QAccessible and cached by id, and the table deletes them when it
 * goes. Changed records what changed and queues a single Flush per turn of the event loop. Flush
 * sends a model reset when rows changed, a state change for each cached first-column cell whose
 * node changed its check, an optional spoken summary, and a focus event when the focused row or
 * node differs from the last one announced.
 */
#include "platform/CheckTreeAccessibleTable.h"

#include "platform/CheckTreeAccessibleCell.h"
#include "platform/CheckTreeView.h"
#include "platform/MainThread.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The row goes above bit 16 and the column below it: row 3, column 2 gives 3 * 65536 + 2 = 196610.
// Keys stay distinct while the column is below 65536.
qint64 CellKey(int row, int column) { return (static_cast<qint64>(row) << 16) | column; }

QAccessibleInterface *MakeInterface(const QString &, QObject *object)
{
    // Returning null for any other object leaves that object to Qt's other factories.
    if (auto *view = qobject_cast<CheckTreeView *>(object))
        return new CheckTreeAccessibleTable(view);
    return nullptr;
}

// A function-local static, built on first use; it maps each view to its live table.
QHash<const CheckTreeView *, CheckTreeAccessibleTable *> &Live()
{
    static QHash<const CheckTreeView *, CheckTreeAccessibleTable *> live;
    return live;
}

// Every event goes through this pointer, so a test can capture them in place of the platform
// bridge.
CheckTreeEventSink g_sink = &QAccessible::updateAccessibility;

#ifdef Q_OS_WIN
// The default follows the header: spoken check changes are on for Windows builds only.
bool g_speakChecks = true;
#else
bool g_speakChecks = false;
#endif

// The three plain states; the pressed ones read as their plain state.
int Plain(CheckState s) { return IsTicked(s) ? 1 : IsPartly(s) ? 2 : 0; }

} // namespace

void InstallCheckTreeAccessibility()
{
    // A static local initialiser runs once, so constructing many views installs the factory a
    // single time.
    static const bool installed = [] {
        QAccessible::installFactory(MakeInterface);
        return true;
    }();
    (void)installed;
}

bool SpeakCheckChanges(bool on)
{
    AssertMainThread();
    // std::exchange stores the new setting and returns the old one, so a caller can restore it
    // later.
    return std::exchange(g_speakChecks, on);
}

QString CheckChangeText(const QString &name, CheckState state, int others)
{
    // Chooses the wording for ticked, partly ticked, and everything else, in that order of tests.
    const QString check = IsTicked(state)   ? QStringLiteral("отмечено")
                          : IsPartly(state) ? QStringLiteral("отмечено частично")
                                            : QStringLiteral("не отмечено");
    QString text = name + QStringLiteral(": ") + check;
    // The count of other rows is added only when positive: three rows changed gives others = 2.
    if (others > 0)
        text += QStringLiteral("; изменены отметки еще строк: %1").arg(others);
    return text;
}

CheckTreeEventSink SetCheckTreeEventSink(CheckTreeEventSink sink)
{
    AssertMainThread();
    // A null sink puts back QAccessible::updateAccessibility, so handing back null restores the
    // default.
    return std::exchange(g_sink, sink ? sink : &QAccessible::updateAccessibility);
}

void AnnounceCheckTreeChange(CheckTreeView *view, CheckTreeChange change)
{
    // Existing never creates an interface, so announcing costs only a map lookup while no
    // assistive technology has asked about the view.
    if (CheckTreeAccessibleTable *table = CheckTreeAccessibleTable::Existing(view))
        table->Changed(change);
}

CheckTreeAccessibleTable::CheckTreeAccessibleTable(CheckTreeView *view)
    : QAccessibleWidget(view, QAccessible::Tree), m_key(view)
{
    // m_key holds the same pointer as the map key, so the destructor can remove its entry without
    // going through the widget.
    Live().insert(view, this);
}

CheckTreeAccessibleTable::~CheckTreeAccessibleTable()
{
    Live().remove(m_key);
    // The cached cells and headers are registered with QAccessible and are removed by their ids.
    for (QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
    for (QAccessible::Id id : std::as_const(m_headers))
        QAccessible::deleteAccessibleInterface(id);
}

CheckTreeAccessibleTable *CheckTreeAccessibleTable::Of(CheckTreeView *view)
{
    // The cast gives null if the interface Qt returns for the view is not a
    // CheckTreeAccessibleTable.
    return view ? dynamic_cast<CheckTreeAccessibleTable *>(QAccessible::queryAccessibleInterface(view)) : nullptr;
}

CheckTreeAccessibleTable *CheckTreeAccessibleTable::Existing(const CheckTreeView *view)
{
    const auto &live = Live();
    // With no table alive at all, the lookup in the map is skipped.
    return live.isEmpty() ? nullptr : live.value(view);
}

CheckTreeView *CheckTreeAccessibleTable::View() const { return static_cast<CheckTreeView *>(widget()); }

void *CheckTreeAccessibleTable::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

// A view without columns still counts as one column, the tree column.
int CheckTreeAccessibleTable::columnCount() const { return qMax(1, View()->ColumnCount()); }

// A frozen view reports no rows, so no cell is asked to read the tree.
int CheckTreeAccessibleTable::rowCount() const { return View()->IsFrozen() ? 0 : View()->VisibleRowCount(); }

int CheckTreeAccessibleTable::childCount() const { return rowCount() * columnCount(); }

QAccessibleInterface *CheckTreeAccessibleTable::child(int index) const
{
    const int columns = columnCount();
    // A flat child index runs across each row: with 3 columns, index 7 is row 2, column 1.
    return index < 0 ? nullptr : cellAt(index / columns, index % columns);
}

int CheckTreeAccessibleTable::indexOfChild(const QAccessibleInterface *child) const
{
    // Only cells whose parent is this table and that are table cells get an index; anything else
    // gives -1.
    if (!child || child->parent() != this || !const_cast<QAccessibleInterface *>(child)->tableCellInterface())
        return -1;
    auto *cell = const_cast<QAccessibleInterface *>(child)->tableCellInterface();
    // A cached cell whose row or column no longer exists is treated as not a child.
    if (cell->rowIndex() >= rowCount() || cell->columnIndex() >= columnCount())
        return -1;
    return cell->rowIndex() * columnCount() + cell->columnIndex();
}

QAccessibleInterface *CheckTreeAccessibleTable::cellAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    const qint64 key = CellKey(row, column);
    // A missing key gives id 0, which finds no interface, so a fresh cell is made.
    if (QAccessibleInterface *known = QAccessible::accessibleInterface(m_cells.value(key)))
        return known;
    auto *cell = new CheckTreeAccessibleCell(View(), row, column);
    // The first seen state is the current one, so a cell created just now is not announced as
    // changed by the next Flush.
    if (CheckNode *node = cell->Node()) {
        cell->seenNode = node;
        cell->seenState = View()->Tree()->GetCheckState(node);
    }
    // The cache keeps only the id; the registered interface lives until the destructor deletes it.
    m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QAccessibleInterface *CheckTreeAccessibleTable::HeaderCell(int column) const
{
    // Headers exist only for real columns, so a view without columns has none.
    if (column < 0 || column >= View()->ColumnCount())
        return nullptr;
    if (QAccessibleInterface *known = QAccessible::accessibleInterface(m_headers.value(column)))
        return known;
    auto *header = new CheckTreeAccessibleHeader(View(), column);
    m_headers.insert(column, QAccessible::registerAccessibleInterface(header));
    return header;
}

QString CheckTreeAccessibleTable::columnDescription(int column) const
{
    QAccessibleInterface *header = HeaderCell(column);
    return header ? header->text(QAccessible::Name) : QString();
}

QAccessibleInterface *CheckTreeAccessibleTable::childAt(int x, int y) const
{
    CheckTreeView *view = View();
    const QPoint local = view->viewport()->mapFromGlobal(QPoint(x, y));
    if (!view->viewport()->rect().contains(local))
        return nullptr;
    // Point to node to row; a point below the last row gives no node and so -1.
    const int row = view->RowOf(view->NodeAt(local));
    if (row < 0)
        return nullptr;
    // A point past the last section gives a logical index of -1, which cellAt turns into null.
    const int column = view->ColumnCount() > 0 ? view->Header()->logicalIndexAt(local.x()) : 0;
    return cellAt(row, column);
}

int CheckTreeAccessibleTable::FocusedRow() const
{
    CheckTreeView *view = View();
    if (view->IsFrozen() || !view->Tree())
        return -1;
    // A focused node inside a collapsed folder shows as that folder.
    for (CheckNode *n = view->Tree()->Focused(); n; n = view->Tree()->Parent(n)) {
        const int row = view->RowOf(n);
        if (row >= 0)
            return row;
    }
    return -1;
}

QAccessibleInterface *CheckTreeAccessibleTable::focusChild() const
{
    // No cell is reported as focused unless the view has the keyboard focus.
    if (!View()->hasFocus())
        return nullptr;
    const int row = FocusedRow();
    return row < 0 ? nullptr : cellAt(row, 0);
}

// ---- selection ----

int CheckTreeAccessibleTable::selectedRowCount() const { return static_cast<int>(selectedRows().size()); }

int CheckTreeAccessibleTable::selectedCellCount() const { return selectedRowCount() * columnCount(); }

QList<int> CheckTreeAccessibleTable::selectedRows() const
{
    QList<int> rows;
    CheckTreeView *view = View();
    // Nothing selected, or no rows, returns at once without walking every row.
    if (rowCount() == 0 || view->Tree()->SelectedCount() == 0)
        return rows;
    for (int row = 0, count = rowCount(); row < count; ++row)
        if (view->Tree()->IsSelected(view->NodeAtRow(row)))
            rows << row;
    return rows;
}

QList<QAccessibleInterface *> CheckTreeAccessibleTable::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    // A selected row counts with every one of its columns.
    for (int row : selectedRows())
        for (int column = 0; column < columnCount(); ++column)
            cells << cellAt(row, column);
    return cells;
}

bool CheckTreeAccessibleTable::isRowSelected(int row) const
{
    return row >= 0 && row < rowCount() && View()->Tree()->IsSelected(View()->NodeAtRow(row));
}

bool CheckTreeAccessibleTable::selectRow(int row)
{
    QAccessibleInterface *cell = cellAt(row, 0);
    if (!cell)
        return false;
    // Selecting a row runs the cell's focus action, which runs later on the event loop; true means
    // it was queued, not that it already happened.
    cell->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    return true;
}

// ---- announcements ----

void CheckTreeAccessibleTable::Changed(CheckTreeChange change)
{
    AssertMainThread();
    // Flags accumulate across calls until the next Flush consumes them.
    if (change == CheckTreeChange::Rows)
        m_rowsChanged = true;
    // Forgetting the announced row makes the next Flush send focus again even if the same row
    // still has it.
    if (change == CheckTreeChange::FocusIn)
        m_focusRow = -1;
    // Only one Flush is queued at a time however many changes arrive.
    if (m_flushPending)
        return;
    m_flushPending = true;
    CheckTreeView *view = View();
    // The table is looked up again when the timer fires, because it may have been deleted in
    // between; the view as context drops the call if the view is destroyed.
    QTimer::singleShot(0, view, [view] {
        if (CheckTreeAccessibleTable *table = Existing(view))
            table->Flush();
    });
}

void CheckTreeAccessibleTable::Send(QAccessibleEvent &event, int row, int column)
{
    // The event names its cell by the same flat index child() uses.
    event.setChild(row * columnCount() + column);
    g_sink(&event);
}

void CheckTreeAccessibleTable::Flush()
{
    // Cleared first, so a Changed call made while flushing queues another Flush.
    m_flushPending = false;
    CheckTreeView *view = View();
    // While frozen nothing may be read; the end of the block calls again.
    if (view->IsFrozen() || !view->Tree())
        return;
    if (m_rowsChanged) {
        m_rowsChanged = false;
        // A model reset tells the bridge that every row may now hold something else.
        QAccessibleTableModelChangeEvent reset(view, QAccessibleTableModelChangeEvent::ModelReset);
        g_sink(&reset);
    }
    // Collected first: sending may make new cells while the cache is walked.
    std::vector<int> checked;
    const int rows = rowCount();
    // Only cells some assistive technology has asked for are checked, so unseen rows make no
    // events.
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        auto *cell = static_cast<CheckTreeAccessibleCell *>(QAccessible::accessibleInterface(it.value()));
        // Only the box column is checked, and cells whose row has gone are skipped.
        if (!cell || cell->columnIndex() != 0 || cell->rowIndex() >= rows)
            continue;
        CheckNode *node = view->NodeAtRow(cell->rowIndex());
        const CheckState state = view->Tree()->GetCheckState(node);
        // A change counts only when the same node is still in the row, its plain state differs and
        // it has a box; a different node in the row only refreshes the seen values.
        if (node == cell->seenNode && Plain(state) != Plain(cell->seenState) &&
            view->Tree()->GetCheckType(node) != CheckType::None)
            checked.push_back(cell->rowIndex());
        // Every examined cell takes the current node and state, so each change is announced once.
        cell->seenNode = node;
        cell->seenState = state;
    }
    std::sort(checked.begin(), checked.end()); // top to bottom, as the user reads
    for (int row : checked) {
        QAccessible::State changed;
        changed.checked = true; // a tri-state box: ticked, unticked or partly
        // Both flags are set in the mask of changed states, for a box that can be ticked, unticked
        // or partly ticked.
        changed.checkStateMixed = true;
        QAccessibleStateChangeEvent event(view, changed);
        Send(event, row, 0);
    }
    if (g_speakChecks && !checked.empty()) {
        // The focused row is named if it is among the changed rows, otherwise the topmost: rows
        // {2, 5, 9} with focus on 5 name row 5 and 2 others.
        const int focused = view->hasFocus() ? FocusedRow() : -1;
        const int row = std::find(checked.cbegin(), checked.cend(), focused) != checked.cend() ? focused
                                                                                               : checked.front();
        CheckNode *node = view->NodeAtRow(row);
        // Column 0 of the row, whose name is the node's text.
        QAccessibleInterface *cell = child(row * columnCount());
        QAccessibleValueChangeEvent said(
            view, CheckChangeText(cell ? cell->text(QAccessible::Name) : QString(), view->Tree()->GetCheckState(node),
                                  static_cast<int>(checked.size()) - 1));
        Send(said, row, 0);
    }
    // Forgetting the row while unfocused makes the next gain of focus announce it again.
    if (!view->hasFocus()) {
        m_focusRow = -1;
        return;
    }
    const int row = FocusedRow();
    CheckNode *node = row >= 0 ? view->NodeAtRow(row) : nullptr;
    // The same row showing another node, after the rows were rebuilt, is announced again; the same
    // row and node are not repeated.
    if (row < 0 || (row == m_focusRow && node == m_focusNode))
        return;
    m_focusRow = row;
    m_focusNode = node;
    QAccessibleEvent focus(view, QAccessible::Focus);
    Send(focus, row, 0);
}
