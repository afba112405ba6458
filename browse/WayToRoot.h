#pragma once
// Whether the folder tree can reach an item: the parent links from the item
// up to the root, as a damaged report may break them.
#include <QString>
#include <QtGlobal>

struct sqlite3;

struct WayToRoot {
    enum class Kind {
        Reached,       // every ancestor is a folder and the links end at the root
        NoItem,        // the tree table does not hold the item
        MissingParent, // an ancestor's parent (at) is no item: an orphan
        Ring,          // at links back to an item already on the way: a cycle
        UnderFile,     // at, an ancestor, is a file
    };
    Kind kind = Kind::Reached;
    qint64 at = -1;
    QString name; // at's name, when it is an item
};

// Follows ID_PARENT from id; reads one row per level. Raises ESQLite3.
WayToRoot FindWayToRoot(sqlite3 *db, qint64 id);
