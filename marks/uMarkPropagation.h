#pragma once
// Tri-state marks through the stored tree: storing a mark with its
// consequences for the ancestors, and the mark an item inherits.
#include "platform/CheckState.h"

#include <QList>
#include <QtGlobal>

#include <stdexcept>

struct sqlite3;

using TInt64List = QList<qint64>;

// An id the tree table does not hold (a parent an orphan names, an id that
// is no integer there): the marks table keeps rows for items only.
class EMissingItem : public std::runtime_error {
public:
    explicit EMissingItem(qint64 id);
};

// Gives id the state: a whole mark reaches everything below it, and every
// ancestor is decided again from its children until one keeps its mark.
// Marks of items outside that path and subtree never change. changed
// receives the item and its ancestors nearest first, then -1 when the root's
// mark was stored. Raises ESQLite3 when the database fails, EMissingItem
// (storing nothing) when the tree does not hold id.
void ApplyMark(sqlite3 *db, CheckState state, TInt64List &changed, qint64 id);

// A whole mark whose downward pass reaches this many folders and rows can
// take over a second: it runs behind the busy window.
inline constexpr qint64 kLongMarkReach = 20'000;

// True when giving id the state passes over kLongMarkReach folders and rows
// or more; reads no further than that. Raises ESQLite3.
bool MarkTakesLong(sqlite3 *db, qint64 id, CheckState state);

// Gives an item without a row one that holds the mark it shows, so a
// comment can be stored without changing any mark. Raises ESQLite3.
void EnsureMarkRow(sqlite3 *db, qint64 id);

// The mark the item shows and what it passes on to its children without a
// row, by the rule of marks/uMarkRule.h (ShownMarkOf).
CheckState EffectiveMark(sqlite3 *db, qint64 id);
CheckState PassedOnMark(sqlite3 *db, qint64 id);

// The item's stored mark (true), or ticked (true) when it inherits a tick by
// the same rule; false otherwise, mark then holding the nearest row's mark.
bool GetEffectiveMark(sqlite3 *db, qint64 id, CheckState &mark, CheckState &tickedAsWhole);

// Appends id, its parent and so on up to the top-level item; never -1.
void CollectAncestorPath(sqlite3 *db, TInt64List &list, qint64 id);
