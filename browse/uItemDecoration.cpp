/*
 * Paints the comment mark and the deleted cross over a row the view has already drawn. DecorationX
 * derives the marks' reference x from the row rectangle and TDecorationPlace. PaintItemDecoration
 * places both marks relative to that x.
 */
#include "browse/uItemDecoration.h"

#include "browse/uDirectoryList.h"
#include "browse/uIconCache.h"

#include <QPainter>
#include <QPen>

int DecorationX(const QRect &itemRect, const TDecorationPlace &place) {
    // With left 0, level 2 and indent 20 under root lines: 0 + 11 + 3 × 20 = 71. The file list
    // adds 4, giving 75.
    int x = itemRect.left() + 11;
    if (place.showRootLines)
        x += (place.level + 1) * place.indent;
    if (place.fileList)
        x += 4;
    return x;
}

void PaintItemDecoration(QPainter &painter, const QRect &itemRect, const TDirectoryList *record,
                         const TDecorationPlace &place) {
    if (!record)
        return;
    const int x = DecorationX(itemRect, place);
    const int top = itemRect.top();
    const int bottom = itemRect.top() + itemRect.height(); // exclusive, as the row's height
    if (record->HasComment()) {
        // An image, not a pixmap: it may outlive the application object.
        static const QImage mark = BuiltInPicture(QStringLiteral("comment")).toImage();
        painter.drawImage(x + 12, top + 1, mark);
    }
    if (record->isDeleted) {
        // save and restore keep the pen and hints unchanged for the rest of the view's painting.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(Qt::red), 2));
        // For a row with top 100 and height 20, this runs from (x + 14, 104) to (x + 24, 116).
        painter.drawLine(x + 14, top + 4, x + 24, bottom - 4);
        painter.drawLine(x + 14, bottom - 4, x + 24, top + 4);
        painter.restore();
    }
}
