// Painting of CheckTreeView: only the rows inside the viewport are drawn.
#include "platform/CheckTreeView.h"
#include "platform/MainThread.h"
#include "platform/ImageList.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

// While frozen the view reads nothing of the tree and shows only the picture taken when it froze.
// Otherwise it fills the background, then column tints, then paints just the rows whose band meets
// the viewport.
void CheckTreeView::paintEvent(QPaintEvent *)
{
    AssertMainThread();
    QPainter p(viewport());
    const QColor base = palette().color(QPalette::Base);
    if (m_frozen) {
        p.fillRect(viewport()->rect(), base);
        // m_picture may be null, which leaves a plain background.
        if (!m_picture.isNull())
            p.drawPixmap(0, 0, m_picture);
        return;
    }
    p.fillRect(viewport()->rect(), base);
    // When the rows cannot be had, the view shows only the background.
    if (!EnsureRows())
        return;
    // With columns, each colour key that is in range and whose section is shown becomes a vertical
    // band under its header section. In a plain tree only key 0 counts, and it tints the whole
    // viewport.
    if (HasColumns()) {
        for (auto it = m_columnColors.cbegin(); it != m_columnColors.cend(); ++it) {
            if (it.key() < 0 || it.key() >= ColumnCount() || m_header->isSectionHidden(it.key()))
                continue;
            p.fillRect(m_header->sectionViewportPosition(it.key()), 0, m_header->sectionSize(it.key()),
                       viewport()->height(), it.value());
        }
    } else if (m_columnColors.contains(0)) {
        p.fillRect(viewport()->rect(), m_columnColors.value(0));
    }
    const int scroll = verticalScrollBar()->value();
    const int count = static_cast<int>(m_rows.size());
    const int widthBefore = m_treeWidth;
    // The first row is scroll / rowHeight, and y starts negative for a partly hidden row. With
    // rowHeight 18 and scroll 40, i is 2 and y is -4, so row 2 shows with its top 4 pixels cut
    // off. The loop stops at the last row or below the viewport.
    for (int i = scroll / m_rowHeight, y = i * m_rowHeight - scroll; i < count && y < viewport()->height();
         ++i, y += m_rowHeight)
        PaintRow(p, i, y);
    // PaintRow may widen m_treeWidth; the scroll bars then follow so that the widest painted row
    // can be scrolled to.
    if (m_treeWidth != widthBefore)
        UpdateScrollBars();
}

void CheckTreeView::PaintRow(QPainter &p, int index, int y)
{
    const Row &row = m_rows[index];
    CheckNode *node = row.node;
    const Layout l = LayoutOf(row);
    const QRect rowRect(-horizontalScrollBar()->value(), y, ContentWidth(), m_rowHeight);
    const bool selected = m_tree->IsSelected(node);
    // With nothing focused yet the first row shows where the keys start
    // (Down goes there), so a user who tabbed in sees the view has the keys.
    const bool focused = m_tree->Focused() ? m_tree->Focused() == node : index == 0;

    if (selected) {
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        const QColor highlight = palette().color(group, QPalette::Highlight);
        // Full-row select highlights the whole content-wide row. Otherwise the highlight runs from
        // 2 pixels before the text to the right edge of column 0, with its width clamped at 0.
        if (m_fullRowSelect)
            p.fillRect(rowRect, highlight);
        else
            p.fillRect(QRect(l.text - 2, y, qMax(0, l.columnLeft + l.columnWidth - l.text + 2), m_rowHeight), highlight);
    }

    if (m_showLines)
        PaintLines(p, index, y, l);

    p.save();
    // The clip keeps the button, check box, image and text of column 0 out of column 1.
    p.setClipRect(QRect(l.columnLeft, y, l.columnWidth, m_rowHeight));
    if (m_showLines && m_tree->HasChildren(node))
        PaintButton(p, QRect(l.buttonCenter - 4, y + m_rowHeight / 2 - 4, 9, 9), m_tree->IsExpanded(node));
    // A negative check position from LayoutOf means the row has no check box. The 16-pixel box is
    // centred, so an 18-pixel row leaves 1 pixel above it.
    if (l.check >= 0)
        PaintCheck(p, QRect(l.check, y + (m_rowHeight - 16) / 2, 16, 16), m_tree->GetCheckState(node));
    if (m_images && OnGetImageIndex) {
        const QPixmap image = m_images->At(OnGetImageIndex(node, 0));
        if (!image.isNull())
            p.drawPixmap(l.image, y + (m_rowHeight - image.height()) / 2, image);
    }
    const QRect textCell(l.text, y, l.columnLeft + l.columnWidth - l.text, m_rowHeight);
    const int used = PaintText(p, node, 0, textCell, selected);
    p.restore();
    // Adding the horizontal scroll turns the viewport x into a content x, so m_treeWidth does not
    // depend on scrolling. A used edge of 250 with scroll 30 gives 280.
    const int right = used + horizontalScrollBar()->value();
    if (!HasColumns() && right > m_treeWidth)
        m_treeWidth = right;

    for (int column = 1; column < ColumnCount(); ++column) {
        if (m_header->isSectionHidden(column))
            continue;
        // Other columns are inset 4 pixels on each side. They show selected colours only with
        // full-row select.
        const QRect cell(m_header->sectionViewportPosition(column) + 4, y, m_header->sectionSize(column) - 8,
                         m_rowHeight);
        p.save();
        p.setClipRect(cell);
        PaintText(p, node, column, cell, selected && m_fullRowSelect);
        p.restore();
    }

    if (focused && hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = m_fullRowSelect ? rowRect : QRect(l.text - 2, y, l.columnLeft + l.columnWidth - l.text + 2, m_rowHeight);
        option.backgroundColor = palette().color(selected ? QPalette::Highlight : QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }

    if (OnAfterItemPaint) {
        p.save();
        p.translate(rowRect.topLeft());
        OnAfterItemPaint(p, QRect(0, 0, rowRect.width(), m_rowHeight), node);
        p.restore();
    }
}

// Returns the right edge of the text in viewport coordinates.
int CheckTreeView::PaintText(QPainter &p, CheckNode *node, int column, const QRect &cell, bool selected)
{
    // Without a text callback or with an empty cell, the right edge is the cell's left edge.
    if (!OnGetText || cell.width() <= 0)
        return cell.left();
    const QString text = OnGetText(node, column);
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    p.setPen(palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // The width is measured on the full text even when the drawn text is elided. In a plain tree
    // the text is never elided, so the returned edge grows the tree width.
    const int width = p.fontMetrics().horizontalAdvance(text);
    const QString shown = HasColumns() ? p.fontMetrics().elidedText(text, Qt::ElideRight, cell.width()) : text;
    p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    return cell.left() + width + 4;
}

void CheckTreeView::PaintLines(QPainter &p, int index, int y, const Layout &l)
{
    // Below 6 pixels of indent no lines are drawn.
    if (m_indent < 6)
        return;
    QPen pen(palette().color(QPalette::Mid));
    pen.setStyle(Qt::DotLine);
    p.save();
    p.setPen(pen);
    const Row &row = m_rows[index];
    const int mid = y + m_rowHeight / 2;
    const int bottom = y + m_rowHeight;
    // The node's own joint: up to its parent or previous sibling, down when a sibling follows.
    const bool lineAbove = row.level > 0 || index > 0;
    // Only the first top-level row starts its line at the middle. A row with no following sibling
    // stops at the middle.
    p.drawLine(l.buttonCenter, lineAbove ? y : mid, l.buttonCenter, row.last ? mid : bottom);
    p.drawLine(l.buttonCenter, mid, l.buttonCenter + m_indent / 2 + 2, mid);
    // Lines passing by for every ancestor that still has siblings below.
    for (int a = row.parentRow; a >= 0; a = m_rows[a].parentRow) {
        if (m_rows[a].last)
            continue;
        // With indent 18, an ancestor at level 1 runs its line at columnLeft + 27.
        const int x = l.columnLeft + m_rows[a].level * m_indent + m_indent / 2;
        p.drawLine(x, y, x, bottom);
    }
    p.restore();
}

void CheckTreeView::PaintButton(QPainter &p, const QRect &box, bool expanded)
{
    p.fillRect(box, palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::Text));
    const QPoint c = box.center();
    p.drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
    // The vertical bar turns the minus into a plus for a closed folder.
    if (!expanded)
        p.drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
}

void CheckTreeView::PaintCheck(QPainter &p, const QRect &box, CheckState state)
{
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = box;
    // Focus and hover states are dropped so that no box looks focused or hovered.
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    switch (state) {
    case CheckState::Ticked:
    case CheckState::TickedPressed: option.state |= QStyle::State_On; break;
    case CheckState::PartlyTicked:
    case CheckState::PartlyTickedPressed: option.state |= QStyle::State_NoChange; break;
    // The unticked states and any other state draw as an empty box.
    default: option.state |= QStyle::State_Off; break;
    }
    if (state == CheckState::UntickedPressed || state == CheckState::TickedPressed ||
        state == CheckState::PartlyTickedPressed)
        option.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p, this);
}
