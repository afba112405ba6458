#pragma once
// One cell of a CheckTreeView for assistive technology. A cell stands for a
// row and a column, not for a node: the rows are rebuilt whenever folders
// open or load, and the node a row shows is looked up on each question.
#include "platform/CheckState.h"

#include <QAccessibleInterface>
#include <QPointer>

struct CheckNode;
class CheckTreeView;

// What a cell and a column header share: a leaf below the view's interface.
class CheckTreeAccessibleLeaf : public QAccessibleInterface {
public:
    explicit CheckTreeAccessibleLeaf(CheckTreeView *view) : m_view(view) {}
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}

protected:
    QPointer<CheckTreeView> m_view;
};

class CheckTreeAccessibleCell : public CheckTreeAccessibleLeaf,
                                public QAccessibleTableCellInterface,
                                public QAccessibleActionInterface {
public:
    CheckTreeAccessibleCell(CheckTreeView *view, int row, int column);

    CheckNode *Node() const; // null when the row is gone or the view frozen

    // QAccessibleInterface
    bool isValid() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // QAccessibleActionInterface: the same gestures as a click on the box
    // and on the row.
    QStringList actionNames() const override;
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &name) const override;

    // What the row showed when it was last announced: a new state of the
    // same node is news, another node in the row is not.
    CheckNode *seenNode = nullptr;
    CheckState seenState = CheckState::Unticked;

private:
    bool Checkable(CheckNode *node) const;

    int m_row;
    int m_column;
};

// A column's caption, for the cells' column headers.
class CheckTreeAccessibleHeader : public CheckTreeAccessibleLeaf {
public:
    CheckTreeAccessibleHeader(CheckTreeView *view, int column);
    bool isValid() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override;

private:
    int m_column;
};
