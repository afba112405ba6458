/*
 * Converts between the stored mark numbers and check states, and reads an item's stored mark as
 * check states.
 */
#include "marks/uMarkStates.h"

#include "report/uCheckHelper.h"

int CheckStateToMark(CheckState state) {
    switch (state) {
    case CheckState::Ticked:
    // Pressed states store the same number as their unpressed ones.
    case CheckState::TickedPressed:
        return 1;
    case CheckState::PartlyTicked:
    case CheckState::PartlyTickedPressed:
        return 2;
    default:
        return 0;
    }
}

CheckState MarkToCheckState(int mark) {
    switch (mark) {
    case 1:
        return CheckState::Ticked;
    case 2:
        return CheckState::PartlyTicked;
    default:
        return CheckState::Unticked;
    }
}

bool ReadMark(sqlite3 *db, qint64 id, CheckState &mark, CheckState &tickedAsWhole) {
    int stored = 0;
    int whole = 0;
    const bool found = ReadStoredMark(db, id, stored, whole);
    mark = MarkToCheckState(stored);
    // Goes through the mark mapping, so a stored 1 reads as Ticked and anything but 1 or 2 as
    // Unticked.
    tickedAsWhole = MarkToCheckState(whole);
    return found;
}
