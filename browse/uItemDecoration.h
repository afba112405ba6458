#pragma once
// Marks painted over an item after the view drew it: the comment mark and
// the red cross of a deleted item.
#include <QRect>

class QPainter;
class TDirectoryList;

struct TDecorationPlace {
    int level = 0;           // 0 for the top level
    int indent = 0;          // the tree's indent in pixels
    bool showRootLines = true;
    bool fileList = false;   // the file list draws 4 pixels further right
};

// The reference x of the marks: the item's left edge + (level + 1) * indent
// + 11 (just + 11 without root lines), + 4 in the file list. itemRect is the
// whole row, starting before the indentation.
int DecorationX(const QRect &itemRect, const TDecorationPlace &place);

// Comment mark at (x + 12, top + 1); red cross two pixels wide from
// (x + 14, top + 4) to (x + 24, bottom - 4) and back for a deleted item.
void PaintItemDecoration(QPainter &painter, const QRect &itemRect, const TDirectoryList *record,
                         const TDecorationPlace &place);
