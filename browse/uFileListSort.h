#pragma once
// The sort state of the file list, driven by header clicks.
#include <QColor>
#include <Qt>

#include <functional>

class CheckTree;

// Gives a column of the file list's view its colour (invalid: the default).
using ColumnPainter = std::function<void(int column, const QColor &color)>;

class TFileListSort {
public:
    static constexpr QRgb kSortColumnColor = 0xF7F7F7;

    // Left button only: gives the old sort column back its colour, makes the
    // clicked column the sort column ascending (or flips the direction when
    // it already was), paints it and sorts the whole file list. paint may
    // be empty (no colours). Returns whether the click was taken.
    bool HeaderClick(int column, Qt::MouseButton button, CheckTree &fileList, const ColumnPainter &paint);

    int SortColumn() const { return m_column; } // -1: none
    bool Ascending() const { return m_ascending; }
    // Forgets the sort column, giving it back its colour.
    void Reset(const ColumnPainter &paint);

    // Stable sort of the children of every node by a file-list column.
    static void SortFileList(CheckTree &fileList, int column, bool ascending);

private:
    int m_column = -1;
    bool m_ascending = true;
};
