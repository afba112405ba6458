// The marking gesture: which check-state changes count as the user's, and
// which file-list node a press clicked.
#include "app/MarkingGesture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Stage = MarkingGesture::Stage;

// p: press, f: file-list press, s: Space, d: a change taken (disarm), n: a
// file-list change, a: a select-all click, c: its checked event.
Stage Feed(MarkingGesture &g, const std::string &events, CheckNode *node) {
    for (char e : events) {
        switch (e) {
        case 'p': g.Pressed(); break;
        case 'f': g.FileListPressed(); break;
        case 'a': g.SelectAllClicked(); break;
        case 'c': g.SelectAllChecked(); break;
        case 's': g.SpacePressed(); break;
        case 'd': g.Disarm(); break;
        case 'n': g.NoteFileListChange(node); break;
        }
    }
    return g.Current();
}

} // namespace

TEST(MarkingGesture, EventsLeadToTheirStages) {
    auto *node = reinterpret_cast<CheckNode *>(0x40);
    struct Case {
        const char *events;
        Stage stage;
        bool armed;
        bool clickedKnown;
        bool cascading = false; // the file list's changes are a select-all cascade
    };
    const Case cases[] = {
        {"", Stage::Idle, false, false},
        {"d", Stage::Idle, false, false},
        {"n", Stage::Idle, false, false},         // the program's change names nothing
        {"s", Stage::Armed, true, false},
        {"sd", Stage::Idle, false, false},
        {"p", Stage::Pressed, true, false},
        {"pn", Stage::Armed, true, true},          // the file list's own change is the user's
        {"pnd", Stage::Idle, false, true},
        {"pd", Stage::Spent, false, false},        // a folder-tree click: taken there
        {"pdn", Stage::Idle, false, true},         // its cascade still names the node
        {"pds", Stage::Pressed, true, false},
        {"pnp", Stage::Pressed, true, false},      // a new press forgets the clicked node
        {"pnn", Stage::Armed, true, true},
        {"f", Stage::Pressed, true, false},
        {"fna", Stage::Armed, true, true, true},
        {"fnac", Stage::Armed, true, true},
        {"fnap", Stage::Pressed, true, false, true}, // a folder-tree press: the cascade goes on
        {"fnaf", Stage::Pressed, true, false},       // its checked event never came
    };
    for (const Case &c : cases) {
        MarkingGesture g;
        EXPECT_EQ(Feed(g, c.events, node), c.stage) << c.events;
        EXPECT_EQ(g.Armed(), c.armed) << c.events;
        EXPECT_EQ(g.Clicked() == node, c.clickedKnown) << c.events;
        EXPECT_EQ(g.SelectAllCascading(), c.cascading) << c.events;
    }
}
