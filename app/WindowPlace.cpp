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

QRect PlacedBounds(const QRect &bounds, int place, const QRect &room) {
    int step = std::max(0, place) * kWindowPlaceStep;
    if (room.isValid())
        step = std::min({step, room.right() - bounds.right(), room.bottom() - bounds.bottom()});
    return step > 0 ? bounds.translated(step, step) : bounds;
}
