/*
 * Clamps a stored window layout to the screen, putting a default in place of each value that is
 * out of range. It also fits the first window's built-in bounds into the free screen area.
 */
#include "app/LayoutBounds.h"

#include <QRect>
#include <algorithm>

AppliedLayout BoundLayout(const StoredLayout &s, QSize screen) {
    AppliedLayout a;
    a.width = (s.width > 200 && s.width < screen.width()) ? s.width : 700;
    a.height = (s.height > 100 && s.height < screen.height()) ? s.height : 600;
    a.top = (s.top >= 0 && s.top <= screen.height()) ? s.top : 0;
    a.left = (s.left >= 0 && s.left <= screen.width()) ? s.left : 0;
    // The panel bound uses the already bounded height: a stored height of 50 becomes 600, so an
    // infoHeight of 500 is kept.
    a.infoHeight = (s.infoHeight > 20 && s.infoHeight <= a.height) ? s.infoHeight : 100;
    a.folderWidth = (s.splitterLeft > 20 && s.splitterLeft <= a.width) ? s.splitterLeft : 100;
    a.maximize = s.fullScreen;
    return a;
}

QRect FitFirstBounds(const QRect &builtIn, const QRect &room) {
    if (room.isEmpty() || room.contains(builtIn))
        return builtIn;
    // For example, room 1000x800 and built-in 1200x700 give size 900x700, centred 50 pixels in
    // from each side.
    const QSize size(std::min(builtIn.width(), room.width() * 9 / 10),
                     std::min(builtIn.height(), room.height() * 9 / 10));
    return QRect(QPoint(room.left() + (room.width() - size.width()) / 2,
                        room.top() + (room.height() - size.height()) / 2),
                 size);
}
