#pragma once
// Where a new window opens among the viewer's windows open at once: each
// takes the first free place of a few, held by a lock for as long as it
// lives, and steps down and right by its place, so a second window opens
// beside the first instead of exactly over it.
#include "platform/ReportLock.h"

#include <QRect>
#include <memory>

struct WindowPlace {
    int number = 0; // 0: the first window, or every place is taken
    std::unique_ptr<ReportLock> lock;
};

inline constexpr int kWindowPlaces = 8;
inline constexpr int kWindowPlaceStep = 32;

WindowPlace TakeWindowPlace(const QString &lockDir = ReportLock::DefaultFolder());

// bounds moved by place steps, no further than room allows.
QRect PlacedBounds(const QRect &bounds, int place, const QRect &room);
