#pragma once
// The Qt widget over a CheckTree: the folder tree (no header) or the file
// list (header columns). All callbacks run on the main thread.
#include "platform/CheckTree.h"

#include <QAbstractScrollArea>
#include <QStringList>
#include <functional>

class ImageList;
class QPainter;

class CheckTreeView : public QAbstractScrollArea {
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
    void SetShowTreeLines(bool show);
    void SetIndent(int pixels);
    int Indent() const;
    void SetColumnColor(int column, const QColor &color); // invalid colour: default
    void SetFullRowSelect(bool on);

    void ScrollIntoView(CheckNode *node);
    CheckNode *NodeAt(const QPoint &viewportPos) const;
    QRect NodeRect(CheckNode *node) const; // in viewport coordinates

    // Callbacks.
    std::function<QString(CheckNode *node, int column)> OnGetText;
    std::function<int(CheckNode *node, int column)> OnGetImageIndex; // -1: none
    std::function<void(QPainter &painter, const QRect &itemRect, CheckNode *node)> OnAfterItemPaint;
    std::function<void(int column, Qt::MouseButton button)> OnHeaderClick;
    std::function<void(QMouseEvent *event)> OnMouseDown;
    std::function<void(QKeyEvent *event)> OnKeyDown;
    std::function<void()> OnDblClick;
    std::function<void()> OnResize;

    int Tag = 0;
};
