#pragma once
// The CheckTreeView itself for assistive technology: a tree whose children
// are its cells, row by row. It keeps the cells an assistive technology has
// asked for and tells it when their checks or the focused row change.
#include "platform/CheckTreeAccessible.h"

#include <QAccessibleWidget>
#include <QHash>

struct CheckNode;
class CheckTreeAccessibleCell;

class CheckTreeAccessibleTable : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit CheckTreeAccessibleTable(CheckTreeView *view);
    ~CheckTreeAccessibleTable() override;

    static CheckTreeAccessibleTable *Of(CheckTreeView *view); // made on first need
    // Only once an assistive technology has asked for the view: before that
    // nobody waits for its news.
    static CheckTreeAccessibleTable *Existing(const CheckTreeView *view);
    CheckTreeView *View() const;
    int FocusedRow() const; // -1 when no row shows the focused node or its folder
    void Changed(CheckTreeChange change);

    // QAccessibleInterface
    void *interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {} // cells follow rows by themselves

    QAccessibleInterface *HeaderCell(int column) const;

private:
    void Flush();
    void Send(QAccessibleEvent &event, int row, int column);

    const CheckTreeView *m_key;
    mutable QHash<qint64, QAccessible::Id> m_cells; // row << 16 | column
    mutable QHash<int, QAccessible::Id> m_headers;
    bool m_flushPending = false;
    bool m_rowsChanged = false;
    int m_focusRow = -1; // the row and node last announced as focused
    CheckNode *m_focusNode = nullptr;
};
