/*
 * Shows a CheckTree as rows in a scroll area with an optional column header and keeps those rows
 * in step with the tree. The view is the tree's listener: tree notices mark the flattened row list
 * dirty or ask for a repaint, and each is passed on to the accessibility layer. An update block
 * freezes the view, which keeps a grabbed picture, stops every read of the tree, and rebuilds its
 * rows when the block ends. Calls from other threads only set flags or post work to the view's own
 * thread. EnsureRows rebuilds the row list on demand, and the geometry methods turn rows, indent
 * and header sections into rectangles and hit parts.
 */
#include "platform/CheckTreeView.h"

#include "platform/CheckTreeAccessible.h"
#include "platform/MainThread.h"
#include "platform/ThreadHandover.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QThread>

CheckTreeView::CheckTreeView(QWidget *parent) : QAbstractScrollArea(parent)
{
    // Installed before any accessibility query can reach this view; later views install nothing
    // more.
    InstallCheckTreeAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(false);
    // Rows are the font height plus 4, but never below 18: a 15-pixel font gives 19.
    m_rowHeight = qMax(18, fontMetrics().height() + 4);

    m_headerModel = new QStandardItemModel(this);
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setModel(m_headerModel);
    m_header->setSectionsClickable(true);
    m_header->setSectionsMovable(false);
    m_header->setStretchLastSection(false);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Hidden until UpdateGeometries shows it for a view with columns and a visible header.
    m_header->hide();
    // Mouse events on the header's viewport go to this view's eventFilter first.
    m_header->viewport()->installEventFilter(this);
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) {
        // Header clicks are ignored while the view is frozen.
        if (!m_frozen && OnHeaderClick)
            OnHeaderClick(column, Qt::LeftButton);
    });
    connect(m_header, &QHeaderView::sectionResized, this, [this] {
        UpdateScrollBars();
        viewport()->update();
    });
    verticalScrollBar()->setSingleStep(m_rowHeight);
}

CheckTreeView::~CheckTreeView()
{
    // The listener is cleared only if it is still this view, so another view's registration is
    // left alone.
    if (m_tree && m_tree->Listener() == this)
        m_tree->SetListener(nullptr);
}

void CheckTreeView::SetTree(CheckTree *tree)
{
    AssertMainThread();
    if (m_tree && m_tree->Listener() == this)
        m_tree->SetListener(nullptr);
    m_tree = tree;
    m_rows.clear();
    m_rowsDirty = true;
    m_picture = QPixmap();
    // A tree already inside an update block starts frozen, with no picture to show.
    m_frozen = tree && tree->IsUpdating();
    if (tree)
        tree->SetListener(this);
    // Marks the rows dirty, repaints and announces Rows.
    Invalidate(true);
}

CheckTree *CheckTreeView::Tree() const { return m_tree; }

void CheckTreeView::SetImageList(ImageList *images)
{
    m_images = images;
    viewport()->update();
}

void CheckTreeView::SetColumns(const QStringList &captions, const QList<int> &widths)
{
    m_captions = captions;
    m_headerModel->clear();
    m_headerModel->setColumnCount(static_cast<int>(captions.size()));
    m_headerModel->setHorizontalHeaderLabels(captions);
    for (int i = 0; i < captions.size(); ++i)
        m_header->resizeSection(i, i < widths.size() ? widths.at(i) : 100);
    UpdateGeometries();
    UpdateScrollBars();
    viewport()->update();
}

void CheckTreeView::SetHeaderVisible(bool visible)
{
    m_headerVisible = visible;
    UpdateGeometries();
}

void CheckTreeView::SetShowTreeLines(bool show)
{
    m_showLines = show;
    viewport()->update();
}

void CheckTreeView::SetIndent(int pixels)
{
    m_indent = qMax(0, pixels);
    viewport()->update();
}

int CheckTreeView::Indent() const { return m_indent; }

void CheckTreeView::SetColumnColor(int column, const QColor &color)
{
    if (color.isValid())
        m_columnColors.insert(column, color);
    else
        m_columnColors.remove(column);
    viewport()->update();
}

QColor CheckTreeView::ColumnColor(int column) const { return m_columnColors.value(column); }

void CheckTreeView::SetFullRowSelect(bool on)
{
    m_fullRowSelect = on;
    viewport()->update();
}

// ---- update blocks ----

bool CheckTreeView::OnMainThread() const { return QThread::currentThread() == thread(); }

void CheckTreeView::UpdateBegun()
{
    // The picture can be grabbed only on the view's thread; a worker's block just stops reads.
    if (OnMainThread())
        Freeze();
    else
        m_frozen = true; // too late for a picture; at least stop reading
}

// Keeps the last picture, then stops every read of the tree: a worker may
// delete the very nodes the rows point to.
void CheckTreeView::Freeze()
{
    AssertMainThread();
    // Nested blocks keep the picture taken when the first one began.
    if (m_frozen)
        return;
    // A hidden view or one without a tree grabs no picture.
    if (isVisible() && m_tree)
        m_picture = viewport()->grab();
    m_frozen = true;
}

void CheckTreeView::UpdateEnded()
{
    // A block ended on a worker thread is reattached later on the view's thread.
    if (OnMainThread())
        Reattach();
    else
        PostToOwner(this, [this] { Reattach(); });
}

void CheckTreeView::Reattach()
{
    AssertMainThread();
    // An outer block still open keeps the view frozen.
    if (!m_frozen || (m_tree && m_tree->IsUpdating()))
        return;
    m_frozen = false;
    m_picture = QPixmap();
    m_rows.clear();
    m_rowsDirty = true;
    // Rebuilding now sets the scroll range from the tree's current rows before the next paint.
    EnsureRows(); // scroll position is clamped to what the tree now holds
    viewport()->update();
    AnnounceCheckTreeChange(this, CheckTreeChange::Rows);
}

void CheckTreeView::TreeChanged() { Invalidate(true); }
void CheckTreeView::TreeRepaint() { Invalidate(false); }

void CheckTreeView::TreeDestroyed()
{
    // The tree is gone: rows are dropped and the view unfrozen, so it paints as empty instead of
    // showing the old picture.
    m_tree = nullptr;
    m_rows.clear();
    m_rowsDirty = true;
    m_frozen = false;
    // Widgets may be touched only on their own thread; from elsewhere the next paint picks up the
    // change.
    if (OnMainThread())
        viewport()->update();
}

void CheckTreeView::Invalidate(bool rows)
{
    if (OnMainThread()) {
        if (rows)
            m_rowsDirty = true;
        viewport()->update();
        AnnounceCheckTreeChange(this, rows ? CheckTreeChange::Rows : CheckTreeChange::States);
        return;
    }
    // A worker outside a block: let the main thread look again, once.
    if (!m_refreshPending.exchange(true))
        PostToOwner(this, [this] {
            // Cleared first, so notices arriving after this point post another refresh.
            m_refreshPending = false;
            m_rowsDirty = true;
            viewport()->update();
            AnnounceCheckTreeChange(this, CheckTreeChange::Rows);
        });
}

// ---- rows ----

// Rebuilds the flattened list of shown rows when the tree changed; false
// while there is nothing that may be read.
bool CheckTreeView::EnsureRows() const
{
    // Callers treat false as no rows at all.
    if (m_frozen || !m_tree)
        return false;
    if (m_rowsDirty) {
        RebuildRows();
        m_rowsDirty = false;
        // The scroll ranges follow the new row count.
        const_cast<CheckTreeView *>(this)->UpdateScrollBars();
    }
    return true;
}

void CheckTreeView::RebuildRows() const
{
    m_rows.clear();
    // A row is its parent's last visible one when no visible sibling follows:
    // known once the walk leaves the parent, so it is marked then.
    struct Frame {
        CheckNode *next;
        int lastRow;
        int parentRow;
        int level;
    };
    // An iterative depth-first walk; each frame holds the next sibling to visit, the last row made
    // at that level, the parent's row and the level.
    std::vector<Frame> stack{{m_tree->FirstChild(nullptr), -1, -1, 0}};
    while (!stack.empty()) {
        Frame &f = stack.back();
        // Hidden nodes are skipped and never count as the last row.
        while (f.next && m_tree->IsHidden(f.next))
            f.next = m_tree->NextSibling(f.next);
        if (!f.next) {
            if (f.lastRow >= 0)
                m_rows[static_cast<size_t>(f.lastRow)].last = true;
            stack.pop_back();
            continue;
        }
        CheckNode *node = f.next;
        f.next = m_tree->NextSibling(node);
        const int row = static_cast<int>(m_rows.size());
        f.lastRow = row;
        m_rows.push_back({node, f.level, f.parentRow, false});
        // Example: A expanded with children B and C, then D, gives A (level 0), B and C (level 1,
        // parent row 0, C last), and D (level 0, last).
        if (m_tree->IsExpanded(node) && m_tree->FirstChild(node)) {
            // The level is copied because push_back may reallocate the stack and leave f pointing
            // at freed memory.
            const int level = f.level + 1; // f dies with the push below
            stack.push_back({m_tree->FirstChild(node), -1, row, level});
        }
    }
    if (m_rows.empty())
        const_cast<CheckTreeView *>(this)->m_treeWidth = 0;
}

int CheckTreeView::VisibleRowCount() const
{
    return EnsureRows() ? static_cast<int>(m_rows.size()) : 0;
}

CheckNode *CheckTreeView::NodeAtRow(int row) const
{
    if (!EnsureRows() || row < 0 || row >= static_cast<int>(m_rows.size()))
        return nullptr;
    return m_rows[row].node;
}

int CheckTreeView::RowOf(CheckNode *node) const
{
    if (!node || !EnsureRows())
        return -1;
    // A linear search over the shown rows.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].node == node)
            return static_cast<int>(i);
    return -1;
}

int CheckTreeView::FocusedRow() const
{
    if (!EnsureRows())
        return -1;
    // A focused node inside a collapsed folder counts as the nearest shown ancestor.
    for (CheckNode *n = m_tree->Focused(); n; n = m_tree->Parent(n)) {
        const int row = RowOf(n);
        if (row >= 0)
            return row;
    }
    return -1;
}

// ---- geometry ----

int CheckTreeView::ContentWidth() const
{
    // With columns the content is as wide as all sections; without them, the viewport or the
    // widest row measured so far, whichever is wider.
    if (HasColumns())
        return m_header->length();
    return qMax(viewport()->width(), m_treeWidth);
}

void CheckTreeView::UpdateScrollBars()
{
    const int rows = static_cast<int>(m_rows.size());
    QScrollBar *v = verticalScrollBar();
    v->setSingleStep(m_rowHeight);
    v->setPageStep(viewport()->height());
    // 50 rows of 20 pixels in a 300-pixel viewport give a range of 0 to 700.
    v->setRange(0, qMax(0, rows * m_rowHeight - viewport()->height()));
    QScrollBar *h = horizontalScrollBar();
    h->setSingleStep(20);
    h->setPageStep(viewport()->width());
    h->setRange(0, qMax(0, ContentWidth() - viewport()->width()));
}

void CheckTreeView::UpdateGeometries()
{
    // The header shows only with columns and with SetHeaderVisible on.
    const bool show = HasColumns() && m_headerVisible;
    const int height = show ? m_header->sizeHint().height() : 0;
    // The top viewport margin leaves room for the header, which is then placed in that margin.
    setViewportMargins(0, height, 0, 0);
    m_header->setVisible(show);
    if (show) {
        const QRect vg = viewport()->geometry();
        m_header->setGeometry(vg.left(), vg.top() - height, vg.width(), height);
    }
}

void CheckTreeView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateGeometries();
    UpdateScrollBars(); // uses only the row count, safe while frozen
    if (OnResize)
        OnResize();
}

void CheckTreeView::scrollContentsBy(int, int)
{
    // The header scrolls sideways with the rows.
    m_header->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

CheckTreeView::Layout CheckTreeView::LayoutOf(const Row &row) const
{
    Layout l;
    if (HasColumns()) {
        l.columnLeft = m_header->sectionViewportPosition(0);
        l.columnWidth = m_header->sectionSize(0);
    } else {
        l.columnLeft = -horizontalScrollBar()->value();
        l.columnWidth = ContentWidth();
    }
    // Tree lines take one more indent level, the column of the expand buttons.
    const int levels = m_showLines ? row.level + 1 : row.level;
    const int content = l.columnLeft + levels * m_indent;
    // The button sits in the middle of its level's indent: indent 19, level 2, left 0 gives 38 + 9
    // = 47.
    l.buttonCenter = l.columnLeft + row.level * m_indent + m_indent / 2;
    const bool check = m_tree->GetCheckType(row.node) != CheckType::None;
    // With a box, it starts 4 pixels past the indent; without one, -1 tells callers there is none.
    l.check = check ? content + 4 : -1;
    // Content at 57 with a box and columns gives a box at 61 and an image at 84; the text starts
    // 20 pixels later when an image list is set.
    l.image = content + (check ? 23 : 4) + (HasColumns() ? 4 : 0);
    l.text = l.image + (m_images ? 20 : 0);
    return l;
}

QRect CheckTreeView::NodeRect(CheckNode *node) const
{
    const int row = RowOf(node);
    if (row < 0)
        return {};
    // A node's rectangle spans the whole content width of its row.
    return QRect(-horizontalScrollBar()->value(), row * m_rowHeight - verticalScrollBar()->value(),
                 ContentWidth(), m_rowHeight);
}

QRect CheckTreeView::CheckBoxRect(CheckNode *node) const
{
    const int row = RowOf(node);
    if (row < 0)
        return {};
    const Layout l = LayoutOf(m_rows[row]);
    if (l.check < 0)
        return {};
    const int top = row * m_rowHeight - verticalScrollBar()->value();
    // A 16-pixel box is centred in the row: a 20-pixel row puts it 2 pixels below the row's top.
    return QRect(l.check, top + (m_rowHeight - 16) / 2, 16, 16);
}

QRect CheckTreeView::ExpandButtonRect(CheckNode *node) const
{
    const int row = RowOf(node);
    // Buttons exist only with tree lines shown and for nodes that have children.
    if (row < 0 || !m_showLines || !m_tree->HasChildren(node))
        return {};
    const Layout l = LayoutOf(m_rows[row]);
    const int top = row * m_rowHeight - verticalScrollBar()->value();
    // A 9 by 9 square around the button's centre.
    return QRect(l.buttonCenter - 4, top + m_rowHeight / 2 - 4, 9, 9);
}

CheckNode *CheckTreeView::NodeAt(const QPoint &pos) const
{
    return HitTest(pos).node;
}

CheckTreeView::Hit CheckTreeView::HitTest(const QPoint &pos) const
{
    Hit hit;
    // A point above or below the viewport hits nothing.
    if (!EnsureRows() || pos.y() < 0 || pos.y() >= viewport()->height())
        return hit;
    // The row comes from the scrolled y: y 70 with scroll 30 and rows of 20 gives row 5.
    const int row = (pos.y() + verticalScrollBar()->value()) / m_rowHeight;
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return hit;
    hit.node = m_rows[row].node;
    hit.row = row;
    hit.part = Part::Item;
    const Layout l = LayoutOf(m_rows[row]);
    const int x = pos.x();
    // Outside the tree column a hit still names the row, as the item part.
    if (x < l.columnLeft || x >= l.columnLeft + l.columnWidth)
        return hit;
    // The button takes the whole indent around its centre; the box takes its 16 pixels plus one on
    // either side.
    if (m_showLines && m_tree->HasChildren(hit.node) && x >= l.buttonCenter - m_indent / 2 &&
        x < l.buttonCenter + (m_indent + 1) / 2)
        hit.part = Part::Button;
    else if (l.check >= 0 && x >= l.check - 1 && x < l.check + 17)
        hit.part = Part::Check;
    return hit;
}

void CheckTreeView::ScrollToTop() { verticalScrollBar()->setValue(0); }

void CheckTreeView::ScrollIntoView(CheckNode *node)
{
    const int row = RowOf(node);
    if (row < 0)
        return;
    // Only without columns does the view scroll sideways to a node.
    if (!HasColumns())
        ScrollSideways(node, row);
    QScrollBar *v = verticalScrollBar();
    const int top = row * m_rowHeight;
    // Scrolls as little as needed: up to put the row at the top, or down to put it at the bottom.
    if (top < v->value())
        v->setValue(top);
    else if (top + m_rowHeight > v->value() + viewport()->height())
        v->setValue(top + m_rowHeight - viewport()->height());
}

// A deep folder shows its box and as much of its name as fits, its box first.
void CheckTreeView::ScrollSideways(CheckNode *node, int row)
{
    const Layout l = LayoutOf(m_rows[row]);
    // The left edge is the button, else the box, else the image, with 2 pixels of margin.
    const int left = (m_showLines ? l.buttonCenter - m_indent / 2 : (l.check >= 0 ? l.check : l.image)) - 2;
    const QString text = OnGetText ? OnGetText(node, 0) : QString();
    // The right edge is the end of the node's text plus 4 pixels.
    const int right = l.text + fontMetrics().horizontalAdvance(text) + 4;
    QScrollBar *h = horizontalScrollBar();
    // The width follows the rows painted so far; this one may not be among them.
    if (right + h->value() > m_treeWidth) {
        m_treeWidth = right + h->value();
        UpdateScrollBars();
    }
    // A scroll bar that comes now would only be placed later and then cover
    // the last rows: the rows are measured with it in place.
    if ((h->maximum() > 0) != h->isVisibleTo(this)) {
        QEvent layout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &layout);
        UpdateScrollBars();
    }
    int shift = 0;
    // An overflow on the right shifts by at most left, so the box stays in view: viewport 200,
    // left 30, right 260 shifts by 30, not 60.
    if (right > viewport()->width())
        shift = qMin(right - viewport()->width(), left);
    else if (left < 0)
        shift = left;
    if (shift != 0)
        h->setValue(h->value() + shift);
}
