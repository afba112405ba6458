#pragma once
// The stored window layout and the bounds within which it is applied.
#include <QSize>

// As read from the settings; a value that could not be read already holds
// something out of range so that its default applies.
struct StoredLayout {
    int width = 0;
    int height = 0;
    int top = -1;
    int left = -1;
    int infoHeight = 0;   // height of the information panel
    int splitterLeft = 0; // width of the folder pane
    bool fullScreen = false;
};

// What the window gets.
struct AppliedLayout {
    int width = 0;
    int height = 0;
    int top = 0;
    int left = 0;
    int infoHeight = 0;
    int folderWidth = 0;
    bool maximize = false;
};

// Each value inside its bounds, else its default. The panel bounds use the
// window size just applied.
AppliedLayout BoundLayout(const StoredLayout &stored, QSize screen);

// The first window's bounds on a screen whose free area is room: the
// built-in bounds when they fit, else nine tenths of the room, centred.
class QRect;
QRect FitFirstBounds(const QRect &builtIn, const QRect &room);
