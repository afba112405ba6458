/*
 * Checks pure functions for window bounds: turning stored settings into the layout applied at
 * start, fitting the first window into a screen's free area, and stepping each further open window
 * aside. BoundLayout clamps each field, and the panel limits depend on the window size it actually
 * applies, not the stored one. FitFirstBounds shrinks a dimension only when it does not fit the
 * room. TakeWindowPlace numbers open windows within a directory, and PlacedBounds moves a frame by
 * its place number while keeping it inside the room. Each test is table-driven against a fixed
 * screen or explicit rooms.
 */
#include "app/LayoutBounds.h"
#include "app/WindowPlace.h"

#include <QTemporaryDir>
#include <QRect>

#include <gtest/gtest.h>

namespace {
const QSize kScreen(1920, 1080);

// Every field sits well inside its range, so a case that changes one field cannot have another
// field pushed out of bounds.
StoredLayout Valid() {
    StoredLayout s;
    s.width = 1000;
    s.height = 700;
    s.top = 50;
    s.left = 60;
    s.infoHeight = 150;
    s.splitterLeft = 300;
    return s;
}
} // namespace

TEST(LayoutBounds, ValuesInsideTheirBoundsAreApplied) {
    AppliedLayout a = BoundLayout(Valid(), kScreen);
    EXPECT_EQ(a.width, 1000);
    EXPECT_EQ(a.height, 700);
    EXPECT_EQ(a.top, 50);
    EXPECT_EQ(a.left, 60);
    EXPECT_EQ(a.infoHeight, 150);
    EXPECT_EQ(a.folderWidth, 300);
    EXPECT_FALSE(a.maximize);
}

TEST(LayoutBounds, EachValueAtItsEdges) {
    struct Case {
        const char *what;
        void (*set)(StoredLayout &);
        int AppliedLayout::*field;
        int expected;
    };
    // A width must be above 200 and below the screen width, else it becomes 700. A height must be
    // above 100 and below the screen height, else 600. Top and left run from 0 up to and including
    // the screen size, else 0. Info height must be above 20 and at most the window height, else
    // 100. The folder width is at most the window width, else 100.
    const Case cases[] = {
        {"width 200", [](StoredLayout &s) { s.width = 200; }, &AppliedLayout::width, 700},
        {"width 201", [](StoredLayout &s) { s.width = 201; }, &AppliedLayout::width, 201},
        {"width = screen", [](StoredLayout &s) { s.width = 1920; }, &AppliedLayout::width, 700},
        {"width < screen", [](StoredLayout &s) { s.width = 1919; }, &AppliedLayout::width, 1919},
        {"height 100", [](StoredLayout &s) { s.height = 100; }, &AppliedLayout::height, 600},
        {"height = screen", [](StoredLayout &s) { s.height = 1080; }, &AppliedLayout::height, 600},
        {"height 101", [](StoredLayout &s) { s.height = 101; }, &AppliedLayout::height, 101},
        {"top = screen height", [](StoredLayout &s) { s.top = 1080; }, &AppliedLayout::top, 1080},
        {"top beyond", [](StoredLayout &s) { s.top = 1081; }, &AppliedLayout::top, 0},
        {"top negative", [](StoredLayout &s) { s.top = -1; }, &AppliedLayout::top, 0},
        {"top 0", [](StoredLayout &s) { s.top = 0; }, &AppliedLayout::top, 0},
        {"left = screen width", [](StoredLayout &s) { s.left = 1920; }, &AppliedLayout::left, 1920},
        {"left beyond", [](StoredLayout &s) { s.left = 1921; }, &AppliedLayout::left, 0},
        {"info 20", [](StoredLayout &s) { s.infoHeight = 20; }, &AppliedLayout::infoHeight, 100},
        {"info 21", [](StoredLayout &s) { s.infoHeight = 21; }, &AppliedLayout::infoHeight, 21},
        {"info = window height", [](StoredLayout &s) { s.infoHeight = 700; }, &AppliedLayout::infoHeight, 700},
        {"info > window height", [](StoredLayout &s) { s.infoHeight = 701; }, &AppliedLayout::infoHeight, 100},
        {"folder 20", [](StoredLayout &s) { s.splitterLeft = 20; }, &AppliedLayout::folderWidth, 100},
        {"folder = window width", [](StoredLayout &s) { s.splitterLeft = 1000; }, &AppliedLayout::folderWidth, 1000},
        {"folder > window width", [](StoredLayout &s) { s.splitterLeft = 1001; }, &AppliedLayout::folderWidth, 100},
    };
    for (const Case &c : cases) {
        StoredLayout s = Valid();
        c.set(s);
        // The member pointer reads only the applied field this case is about.
        EXPECT_EQ(BoundLayout(s, kScreen).*c.field, c.expected) << c.what;
    }
}

TEST(LayoutBounds, PanelBoundsUseTheAppliedWindowSize) {
    // The stored width is out of range, so the window gets 700 and a folder
    // pane of 800 no longer fits; the same for the height and the panel.
    StoredLayout s = Valid();
    s.width = 5000;
    s.splitterLeft = 800;
    s.height = 50;
    s.infoHeight = 599;
    AppliedLayout a = BoundLayout(s, kScreen);
    EXPECT_EQ(a.width, 700);
    EXPECT_EQ(a.folderWidth, 100);
    EXPECT_EQ(a.height, 600);
    // 599 exceeds the stored height of 50 but fits the applied 600, so it is kept.
    EXPECT_EQ(a.infoHeight, 599);
}

TEST(LayoutBounds, FullScreenAsksForMaximizing) {
    StoredLayout s = Valid();
    s.fullScreen = true;
    // Full screen becomes a request to maximize; the other fields are still bounded as usual.
    EXPECT_TRUE(BoundLayout(s, kScreen).maximize);
}

// The first window fits the screen's free area: as built when it fits,
// else nine tenths of the area, centred.
TEST(LayoutBounds, FirstBoundsFitTheScreen) {
    const QRect builtIn(97, 104, 1430, 815);
    struct Case {
        const char *what;
        QRect room;
        QRect expected;
    };
    // Only the dimension that does not fit becomes nine tenths of the room. For the narrow screen,
    // the width is 1400·0.9=1260 at x=(1400−1260)/2=70, while the height of 815 fits and sits at
    // y=(950−815)/2=67. A room that fits both dimensions keeps the built-in position; an empty
    // room keeps the built-in bounds.
    const Case cases[] = {
        {"a large screen", QRect(0, 0, 1920, 1080), builtIn},
        {"a narrow screen", QRect(0, 0, 1400, 950), QRect(70, 67, 1260, 815)},
        {"a low screen", QRect(0, 0, 1600, 800), QRect(85, 40, 1430, 720)},
        {"a panel on the left", QRect(100, 0, 1300, 1000), QRect(165, 92, 1170, 815)},
        {"no screen area", QRect(), builtIn},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FitFirstBounds(builtIn, c.room), c.expected) << c.what;
}

TEST(WindowPlace, EachOpenWindowTakesTheNextFreePlaceAndStepsAsideWithinTheRoom) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WindowPlace first = TakeWindowPlace(dir.path());
    WindowPlace second = TakeWindowPlace(dir.path());
    EXPECT_EQ(first.number, 0);
    EXPECT_EQ(second.number, 1);
    // Resetting the second place frees number 1, so the next take gets it again.
    second = {};
    EXPECT_EQ(TakeWindowPlace(dir.path()).number, 1) << "a closed window's place is free again";

    const QRect room(0, 0, 1400, 950);
    const struct {
        QRect bounds;
        int place;
        QPoint topLeft;
    } cases[] = {
        {{100, 100, 800, 600}, 0, {100, 100}},
        {{100, 100, 800, 600}, 2, {164, 164}},
        {{100, 100, 1280, 600}, 3, {4, 4}},     // too little room down and right: up and left
        {{0, 0, 1400, 950}, 1, {0, 0}},         // fills the room: stays
    };
    // Each place steps 32 pixels down and right: place 2 moves 100→164. For place 3 at width 1280,
    // 100+96+1280 passes 1400, so it steps up and left instead: 100−96=4.
    for (const auto &c : cases)
        EXPECT_EQ(PlacedBounds(c.bounds, c.place, room).topLeft(), c.topLeft) << c.place;
}

// The bounds are the whole frame, title bar included: a stepped window never
// leaves the screen's free area, even when its own place already did.
TEST(WindowPlace, ASteppedWindowStaysWhollyInsideTheFreeArea) {
    const QRect room(0, 0, 1366, 738); // 1366 x 768 less a 30-pixel panel
    const struct {
        const char *what;
        QRect frame;
        int place;
        QRect room;
        QRect expected;
    } cases[] = {
        {"the first window is left where it is", {68, 38, 1245, 730}, 0, room, {68, 38, 1245, 730}},
        {"at the bottom edge: up and left", {68, 38, 1245, 700}, 1, room, {36, 6, 1245, 700}},
        {"up and left, as far as there is room", {68, 8, 1245, 730}, 1, room, {60, 0, 1245, 730}},
        {"no room either way: stays", {0, 0, 1366, 738}, 1, room, {0, 0, 1366, 738}},
        {"some room below: steps that far", {40, 0, 800, 720}, 1, room, {58, 18, 800, 720}},
        {"out at the bottom right: comes in", {700, 300, 800, 600}, 2, room, {566, 138, 800, 600}},
        {"larger than the area: its title bar stays", {-50, -20, 1500, 900}, 1, room, {0, 0, 1500, 900}},
        {"no screen known: a plain step", {10, 10, 100, 100}, 1, QRect(), {42, 42, 100, 100}},
    };
    // The step shrinks to the room there is, equally on both axes. At top 8, only 8 pixels are
    // free upward, giving (60,0). With 18 pixels free below, the window moves to (58,18). A frame
    // past the bottom right is pulled in to 1366−800=566 and 738−600=138. With no screen known, it
    // takes the plain 32-pixel step.
    for (const auto &c : cases)
        EXPECT_EQ(PlacedBounds(c.frame, c.place, c.room), c.expected) << c.what;
}
