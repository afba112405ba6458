/*
 * Applies the mark rule to stored data: NearestRowAbove climbs parent links to the first item with
 * a row, and ShownMarkOf steps down from it. DisplayMarkReader feeds that walk from the open
 * report, and the Read functions step a single item down from what its parent passes on.
 */
#include "marks/uMarkRule.h"

#include "marks/uMarkStates.h"
#include "report/uCheckHelper.h"

#include <QSet>

RowMark StoredRowMark(int mark, int whole) { return {MarkToCheckState(mark), whole == 1}; }

std::optional<RowMark> NearestRowAbove(MarkReader &reader, qint64 id) {
    if (id == -1)
        return std::nullopt;
    // Holding the start id means a ring of parent links ends as soon as an id comes round a second
    // time, giving nullopt.
    QSet<qint64> walked{id};
    for (qint64 item = reader.Parent(id); !walked.contains(item); item = reader.Parent(item)) {
        walked.insert(item);
        if (std::optional<RowMark> row = reader.Row(item))
            return row;
        // -1 is tested only after its Row read, so a row stored for the root still decides.
        if (item == -1)
            break;
    }
    return std::nullopt;
}

ShownMark ShownMarkOf(MarkReader &reader, qint64 id) {
    const std::optional<RowMark> row = reader.Row(id);
    // An item with a row needs nothing from above.
    return ShownBelow(row, row ? CheckState::Unticked : PassedOnFromAbove(reader, id));
}

std::optional<RowMark> DisplayMarkReader::Row(qint64 id) {
    int mark = 0;
    int whole = 0;
    if (m_db && ReadStoredMark(m_db, id, mark, whole))
        return StoredRowMark(mark, whole);
    return std::nullopt;
}

qint64 DisplayMarkReader::Parent(qint64 id) { return m_db ? GetParentId(m_db, id) : -1; }

ShownMark ReadShownMark(sqlite3 *db, qint64 id, CheckState parentPassesOn) {
    return ShownBelow(DisplayMarkReader(db).Row(id), parentPassesOn);
}

ShownMark ReadShownMarkAndComment(sqlite3 *db, qint64 id, CheckState parentPassesOn, bool &hasComment) {
    int mark = 0;
    int whole = 0;
    std::optional<RowMark> row;
    if (ReadStoredMarkAndComment(db, id, mark, whole, hasComment))
        row = StoredRowMark(mark, whole);
    return ShownBelow(row, parentPassesOn);
}
