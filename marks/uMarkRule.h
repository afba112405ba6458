#pragma once
// The one rule of what an item shows. An item with a marks row (the first
// one, where a damaged report holds several) shows the row's mark, and passes
// on ticked to its children without a row when the row is ticked as a whole
// (checkForFolder 1), unticked otherwise. An item without a row shows and
// passes on what its parent passes on. The report root (-1) has no parent: it
// is given unticked. Walking up, a parent the tree does not hold leads to the
// root, as the parent lookup answers -1 for it, and a ring of parent links
// without a row passes on unticked.
//
// Every reader goes through here: the loaders going down (ShownBelow with
// what the parent's node passes on), a single item (ShownMarkOf), and the
// statistics, in SQL built from the texts below and in their C++ pass.
#include "platform/CheckState.h"

#include <QtGlobal>

#include <optional>

struct sqlite3;

// An item's first marks row as the rule reads it: the mark (0, 1 and 2 as
// numbers; any other value is unticked) and checkForFolder equal to 1.
struct RowMark {
    CheckState mark = CheckState::Unticked;
    bool tickedAsWhole = false;
};

// A row's stored values, as ReadMarkColumns gives them.
RowMark StoredRowMark(int mark, int whole);

// What an item shows, and what it passes on to its children without a row.
struct ShownMark {
    CheckState shown;
    CheckState passedOn;
};

// One step down the tree: the item's row, or none, and what its parent passes
// on (ticked or unticked).
constexpr ShownMark ShownBelow(const std::optional<RowMark> &row, CheckState parentPassesOn) {
    if (!row)
        return {parentPassesOn, parentPassesOn};
    return {row->mark, row->tickedAsWhole ? CheckState::Ticked : CheckState::Unticked};
}

// The reads the walk up needs. Parent answers -1 for an id the tree does not
// hold; of several tree rows of one id the first counts.
class MarkReader {
public:
    virtual ~MarkReader() = default;
    virtual std::optional<RowMark> Row(qint64 id) = 0;
    virtual qint64 Parent(qint64 id) = 0;
};

// The row of the nearest item above id that has one; none up to the root,
// or in a ring of parent links, gives nullopt.
std::optional<RowMark> NearestRowAbove(MarkReader &reader, qint64 id);
// What id's parent passes on: the nearest row above decides.
inline CheckState PassedOnFromAbove(MarkReader &reader, qint64 id) {
    return ShownBelow(NearestRowAbove(reader, id), CheckState::Unticked).passedOn;
}
// ShownBelow of the item's own row and what its parent passes on.
ShownMark ShownMarkOf(MarkReader &reader, qint64 id);

// The reads of the open report for display: a read that fails answers as
// if there were no row, a parent lookup that fails as -1.
class DisplayMarkReader : public MarkReader {
public:
    explicit DisplayMarkReader(sqlite3 *db) : m_db(db) {}
    std::optional<RowMark> Row(qint64 id) override;
    qint64 Parent(qint64 id) override;

private:
    sqlite3 *m_db;
};

// The item's row read with DisplayMarkReader, stepped down from what its
// parent passes on; and the same with whether its comment holds text, from
// the same read.
ShownMark ReadShownMark(sqlite3 *db, qint64 id, CheckState parentPassesOn);
ShownMark ReadShownMarkAndComment(sqlite3 *db, qint64 id, CheckState parentPassesOn, bool &hasComment);

// The rule in SQL, for statements that decide many items at once. A stored
// value is ticked, or ticked as a whole, when it IS 1: as RowMark reads it.
#define KILN_MARK_ROW_TICKED_SQL(row) "(" row ".checked IS 1)"
#define KILN_MARK_ROW_WHOLE_SQL(row) "(" row ".checkForFolder IS 1)"
// Of several rows of one item the first counts: row is the first when no
// row of the same fileID comes before it.
#define KILN_MARK_FIRST_ROW_SQL(row)                                                                             \
    "NOT EXISTS (SELECT 1 FROM check_and_comment_map e WHERE e.fileID = " row ".fileID AND e.rowid < " row       \
    ".rowid)"
// What the item idExpr passes on, 1 for ticked, given what its parent passes
// on (parentPasses, 0 or 1).
#define KILN_MARK_PASSED_ON_SQL(idExpr, parentPasses)                                                            \
    "IFNULL((SELECT " KILN_MARK_ROW_WHOLE_SQL("m") " FROM check_and_comment_map m WHERE m.fileID = " idExpr     \
    " ORDER BY m.rowid LIMIT 1), " parentPasses ")"
// Whether the item shows ticked: row is its first marks row joined on (its
// rowid NULL without one), parentPassesTick whether its parent passes on
// ticked.
#define KILN_MARK_SHOWS_TICK_SQL(row, parentPassesTick)                                                          \
    "CASE WHEN " row ".rowid IS NULL THEN " parentPassesTick " ELSE " KILN_MARK_ROW_TICKED_SQL(row) " END"
