#include "app/WindowPlace.h"

#include <algorithm>

WindowPlace TakeWindowPlace(const QString &lockDir) {
    WindowPlace place;
    for (int i = 0; i < kWindowPlaces; ++i) {
        place.lock = ReportLock::TryTake(lockDir, QStringLiteral("window-place-%1").arg(i));
        if (place.lock) {
            place.number = i;
            return place;
        }
    }
    return place;
}

QRect PlacedBounds(const QRect &frame, int place, const QRect &room) {
    if (place <= 0)
        return frame;
    const int step = place * kWindowPlaceStep;
    if (!room.isValid())
        return frame.translated(step, step);
    // Down and right; up and left when only that leaves the other window
    // in sight further (a window as tall as the room cannot go down).
    const int down = std::min(room.right() - frame.right(), room.bottom() - frame.bottom());
    const int up = std::min(frame.left() - room.left(), frame.top() - room.top());
    int shift = std::clamp(down, 0, step);
    if (shift < step && up > shift)
        shift = -std::min(up, step);
    QRect placed = frame.translated(shift, shift);
    // A window that stuck out already comes inside; the title bar last of all.
    placed.moveRight(std::min(placed.right(), room.right()));
    placed.moveBottom(std::min(placed.bottom(), room.bottom()));
    placed.moveLeft(std::max(placed.left(), room.left()));
    placed.moveTop(std::max(placed.top(), room.top()));
    return placed;
}

QPoint PositionToStore(const WindowPlace &place, QPoint current) {
    return current == place.stepped ? place.own : current;
}

QMargins FrameOrUsual(const QMargins &known) {
    return known.isNull() ? QMargins(8, 31, 8, 8) : known;
}
