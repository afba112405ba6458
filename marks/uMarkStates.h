#pragma once
// Stored marks (0 unticked, 1 ticked, 2 partly ticked) and the six check
// states of the trees' check boxes.
#include "platform/CheckState.h"

#include <QtGlobal>

struct sqlite3;

int CheckStateToMark(CheckState state);
CheckState MarkToCheckState(int mark);

// The item's stored mark and whether it is ticked as a whole, as check
// states; false when it has no row or the read failed.
bool ReadMark(sqlite3 *db, qint64 id, CheckState &mark, CheckState &tickedAsWhole);
