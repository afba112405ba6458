#pragma once
// What the check boxes show is read from the marks table by the rule of
// marks/uMarkRule.h (ReadShownMark, ShownBelow). Nothing here writes.
#include "marks/uMarkRule.h"
#include "platform/CheckState.h"

#include <QList>
#include <QtGlobal>

struct sqlite3;
struct CheckNode;
class CheckTree;

// Re-reads every loaded node below node (not node itself), top down, given
// what node passes on.
void RefreshLoadedBelow(sqlite3 *db, CheckTree &tree, CheckNode *node, CheckState passedOn);

// Re-reads every loaded node of the folder tree, from the report root down.
void RefreshFolderTreeMarks(sqlite3 *db, CheckTree &folderTree);
