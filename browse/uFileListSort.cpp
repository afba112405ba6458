/*
 * TFileListSort keeps the sort column and direction between header clicks. HeaderClick gives the
 * old column back its colour, then updates the state, paints the new column and re-sorts. Reset
 * only clears the state and the colour.
 */
#include "browse/uFileListSort.h"

#include "browse/uExtraFunctions.h"
#include "platform/CheckTree.h"

bool TFileListSort::HeaderClick(int column, Qt::MouseButton button, CheckTree &fileList, const ColumnPainter &paint) {
    if (button != Qt::LeftButton || column < 0)
        return false;
    // Cleared before painting, so at most one column carries the sort colour.
    if (m_column >= 0 && paint)
        paint(m_column, QColor());
    // Clicking column 2 twice sorts it ascending, then descending. Clicking column 3 next starts
    // ascending again.
    if (m_column != column) {
        m_column = column;
        m_ascending = true;
    } else {
        m_ascending = !m_ascending;
    }
    if (paint)
        paint(m_column, QColor::fromRgb(kSortColumnColor));
    SortFileList(fileList, m_column, m_ascending);
    return true;
}

void TFileListSort::Reset(const ColumnPainter &paint) {
    if (m_column >= 0 && paint)
        paint(m_column, QColor());
    m_column = -1;
    m_ascending = true;
}

void TFileListSort::SortFileList(CheckTree &fileList, int column, bool ascending) {
    fileList.Sort(
        nullptr,
        [&fileList, column](CheckNode *a, CheckNode *b) {
            return CompareRecords(RecordOfNode(fileList, a), RecordOfNode(fileList, b), column);
        },
        ascending, true);
}
