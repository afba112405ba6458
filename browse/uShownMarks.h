#pragma once
// What the check boxes show is read from the marks table: an item's own row,
// or what its nearest ancestor with a row passes on. Nothing here writes.
#include "platform/CheckState.h"

#include <QList>
#include <QtGlobal>

struct sqlite3;
struct CheckNode;
class CheckTree;

// The mark a node shows and what it passes on to its children without a row,
// given what its parent passes on.
struct ShownMark {
    CheckState shown;
    CheckState passedOn;
};
ShownMark ReadShownMark(sqlite3 *db, qint64 id, CheckState parentPassesOn);
// The same, and whether the item has a comment, from one read of its row.
ShownMark ReadShownMarkAndComment(sqlite3 *db, qint64 id, CheckState parentPassesOn, bool &hasComment);

// Re-reads every loaded node below node (not node itself), top down, given
// what node passes on.
void RefreshLoadedBelow(sqlite3 *db, CheckTree &tree, CheckNode *node, CheckState passedOn);

// Re-reads every loaded node of the folder tree, from the report root down.
void RefreshFolderTreeMarks(sqlite3 *db, CheckTree &folderTree);
