#pragma once
// Where a new window opens among the viewer's windows open at once: each
// takes the first free place of a few, held by a lock for as long as it
// lives, and steps down and right by its place, so a second window opens
// beside the first instead of exactly over it.
#include "platform/ReportLock.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <memory>

struct WindowPlace {
    int number = 0; // 0: the first window, or every place is taken
    std::unique_ptr<ReportLock> lock;
    // The window's own position and the one this place moved it to: the
    // step is the program's choice, not a place the user put the window.
    QPoint own;
    QPoint stepped;
};

inline constexpr int kWindowPlaces = 8;
inline constexpr int kWindowPlaceStep = 32;

WindowPlace TakeWindowPlace(const QString &lockDir = ReportLock::DefaultFolder());

// frame (the window with its title bar and borders) moved by place steps
// down and right, or up and left where only that has room, no further than
// room allows; a stepped window is kept wholly inside room.
QRect PlacedBounds(const QRect &frame, int place, const QRect &room);

// The position to store for a window now at current: its own when it still
// stands where its place stepped it.
QPoint PositionToStore(const WindowPlace &place, QPoint current);

// Before the window manager has framed a window its frame is unknown: a
// usual title bar and border stand in for it.
QMargins FrameOrUsual(const QMargins &known);
