#pragma once
// The Qt widget over a CheckTree: the folder tree (no header) or the file
// list (header columns). All callbacks run on the main thread.
//
// While the tree is inside an update block the view reads nothing of it: it
// shows the picture it had when the first block opened and ignores input.
// When the last block closes it rebuilds its rows from the tree.
#include "platform/CheckTree.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

class ImageList;
class QHeaderView;
class QPainter;
class QStandardItemModel;

class CheckTreeView : public QAbstractScrollArea, private CheckTreeListener {
    Q_OBJECT
public:
    explicit CheckTreeView(QWidget *parent = nullptr);
    ~CheckTreeView() override;

    void SetTree(CheckTree *tree); // not owned
    CheckTree *Tree() const;
    void SetImageList(ImageList *images); // not owned; may be null

    // Header columns: captions and widths. No columns: a plain tree.
    void SetColumns(const QStringList &captions, const QList<int> &widths);
    void SetHeaderVisible(bool visible);
    // Tree lines, expand buttons and root lines.
    void SetShowTreeLines(bool show);
    void SetIndent(int pixels);
    int Indent() const;
    void SetColumnColor(int column, const QColor &color); // invalid colour: default
    QColor ColumnColor(int column) const;
    void SetFullRowSelect(bool on);

    void ScrollIntoView(CheckNode *node);
    // A list of new content starts at its first row, wherever the last one
    // was scrolled to.
    void ScrollToTop();
    CheckNode *NodeAt(const QPoint &viewportPos) const;
    QRect NodeRect(CheckNode *node) const; // in viewport coordinates

    // Inspection (null or empty while frozen).
    int VisibleRowCount() const;
    CheckNode *NodeAtRow(int row) const;
    int RowOf(CheckNode *node) const; // -1 when not shown
    int RowHeight() const { return m_rowHeight; }
    QRect CheckBoxRect(CheckNode *node) const;     // viewport coordinates
    QRect ExpandButtonRect(CheckNode *node) const; // empty without a button
    bool IsFrozen() const { return m_frozen.load(); }
    QHeaderView *Header() const { return m_header; }
    int ColumnCount() const { return static_cast<int>(m_captions.size()); }

    // Callbacks. OnAfterItemPaint gets the painter moved to the item's
    // top-left corner and the item's rectangle in those coordinates.
    std::function<QString(CheckNode *node, int column)> OnGetText;
    std::function<int(CheckNode *node, int column)> OnGetImageIndex; // -1: none
    std::function<void(QPainter &painter, const QRect &itemRect, CheckNode *node)> OnAfterItemPaint;
    std::function<void(int column, Qt::MouseButton button)> OnHeaderClick;
    std::function<void(QMouseEvent *event)> OnMouseDown;
    std::function<void(QKeyEvent *event)> OnKeyDown;
    std::function<void()> OnDblClick;
    std::function<void()> OnResize;

    int Tag = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class CheckTreeAccessibleCell; // its actions are the user's gestures

    struct Row {
        CheckNode *node;
        int level;
        int parentRow; // -1 at the top level
        bool last;     // no visible sibling follows
    };
    enum class Part { None, Button, Check, Item };
    struct Hit {
        CheckNode *node = nullptr;
        int row = -1;
        Part part = Part::None;
    };
    struct Layout { // column 0 of one row, viewport x coordinates
        int columnLeft, columnWidth, buttonCenter, check, image, text;
    };

    // CheckTreeListener; may be called on a worker thread.
    void UpdateBegun() override;
    void UpdateEnded() override;
    void TreeChanged() override;
    void TreeRepaint() override;
    void TreeDestroyed() override;

    bool OnMainThread() const;
    void Freeze();
    void Reattach();
    void Invalidate(bool rows);
    bool EnsureRows() const;
    void RebuildRows() const;
    void UpdateScrollBars();
    void UpdateGeometries();
    bool HasColumns() const { return !m_captions.isEmpty(); }
    int ContentWidth() const;
    Layout LayoutOf(const Row &row) const;
    Hit HitTest(const QPoint &pos) const;
    void Toggle(CheckNode *node);
    void ToggleExpanded(CheckNode *node);
    void RevealExpanded(CheckNode *node);
    void ScrollSideways(CheckNode *node, int row);
    void FocusAndSelect(CheckNode *node);
    int FocusedRow() const;
    void PaintRow(QPainter &p, int index, int y);
    void PaintLines(QPainter &p, int index, int y, const Layout &l);
    void PaintButton(QPainter &p, const QRect &box, bool expanded);
    void PaintCheck(QPainter &p, const QRect &box, CheckState state);
    int PaintText(QPainter &p, CheckNode *node, int column, const QRect &cell, bool selected);

    CheckTree *m_tree = nullptr;
    ImageList *m_images = nullptr;
    QHeaderView *m_header = nullptr;
    QStandardItemModel *m_headerModel = nullptr;
    QStringList m_captions;
    QHash<int, QColor> m_columnColors;
    bool m_headerVisible = true;
    bool m_showLines = false;
    bool m_fullRowSelect = false;
    int m_indent = 18;
    int m_rowHeight = 18;
    int m_treeWidth = 0; // widest painted row of a plain tree

    mutable std::vector<Row> m_rows;
    mutable bool m_rowsDirty = true;
    std::atomic<bool> m_frozen{false};
    std::atomic<bool> m_refreshPending{false};
    QPixmap m_picture; // what the view showed when it froze
};
