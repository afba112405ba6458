#pragma once
// Tri-state marks through the stored tree: storing a mark with its
// consequences for the ancestors, and the mark an item inherits.
#include "platform/CheckState.h"

#include <QList>
#include <QtGlobal>

struct sqlite3;

using TInt64List = QList<qint64>;

// Stores state for id, lets a whole mark flow down and re-decides every
// ancestor until one keeps its stored mark. changed receives the item and its
// ancestors nearest first, then -1 when the root's mark was stored.
void ApplyMark(sqlite3 *db, CheckState state, TInt64List &changed, qint64 id);

// The item's stored mark (true), or ticked (true) when its nearest ancestor
// with a row is ticked as a whole; false otherwise.
bool GetEffectiveMark(sqlite3 *db, qint64 id, CheckState &mark, CheckState &tickedAsWhole);

// Appends id, its parent and so on up to the top-level item; never -1.
void CollectAncestorPath(sqlite3 *db, TInt64List &list, qint64 id);
