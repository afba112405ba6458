#pragma once
// Undo and redo of the user's operations inside the work transaction. Every
// row of the marks table an operation changes is copied as it was before into
// a table of the connection's temporary schema (never into the report) by
// temporary triggers; an undo writes those rows back, a redo runs the
// operation again. The copies of one operation are its slot; slots are
// numbered upwards and never reused on a connection.
#include "marks/uPendingOperations.h"

#include <QList>
#include <QtGlobal>

#include <functional>

struct sqlite3;

// Creates the copies' tables and the triggers on db when they are missing;
// raises ESQLite3. Outside a transaction they stay for the connection's life.
void InstallUndoCapture(sqlite3 *db);
// Whether InstallUndoCapture was run on db.
bool UndoCaptureInstalled(sqlite3 *db);
// Before the marks engine writes the row of id (and, for a whole mark 0 or
// 1, the rows below it, which the pass reaches as treeOnly tells, see
// TCheck_Helper::PropagateDown): copies what those writes change into the
// slot being filled, if any. Raises ESQLite3.
void CopyMarkRowsForUndo(sqlite3 *db, qint64 id, int wholeMark, bool treeOnly = false);
// Rows changed from now on are copied into slot (0: into none). Raises ESQLite3.
void CaptureInto(sqlite3 *db, qint64 slot);
// Writes back the rows slot holds, as they were before its operation; the
// writes themselves are copied nowhere. Raises ESQLite3.
void RestoreSlot(sqlite3 *db, qint64 slot);
// Forgets the copies of slot, or of every slot after it. Raise ESQLite3.
void DropSlot(sqlite3 *db, qint64 slot);
void DropSlotsAfter(sqlite3 *db, qint64 slot);

// The user's operations as undo sees them: entries of one or more operations
// each, the first done ones undoable, the rest redoable until a new
// operation drops them. Main thread; every run raises ESQLite3 and, when it
// does, leaves the history as a copy taken before it must be put back.
class MarkHistory {
public:
    // Runs the statements it is given, then returns, or raises what they
    // raised; it may run them on a worker while the caller waits.
    using StatementRunner = std::function<void(const std::function<void()> &)>;

    // Runs op on db. A mark or comment opens an entry (or, joined, goes into
    // the last one); an undo or redo takes back or makes again a whole entry,
    // and nothing when there is none. A mark's changed items go to changed;
    // after an undo or redo, the items whose comments it wrote. The writes of
    // an undo or redo go through runner when one is given; the history
    // itself changes on the calling thread, after them.
    void Run(sqlite3 *db, const MarkOperation &op, QList<qint64> *changed = nullptr,
             const StatementRunner &runner = {});
    // Rows of the marks table the next undo (redo: the next redo) writes, as
    // many as the entry's operations wrote when they last ran; counts no
    // further than cap. Raises ESQLite3.
    qint64 StepReach(sqlite3 *db, bool redo, qint64 cap) const;
    // The marks the select-all worker is about to store on db are copied into
    // the slot of the entry Note opens for the first of them.
    void OpenGroup(sqlite3 *db);
    // op was applied on db by someone else since OpenGroup.
    void Note(const MarkOperation &op);

    bool CanUndo() const { return m_done > 0; }
    bool CanRedo() const { return m_done < m_entries.size(); }
    // Forgets every entry (the work was saved or is replayed afresh).
    void Clear();

private:
    struct Entry {
        qint64 slot;
        MarkOperations ops;
    };
    // The slots after the last done entry hold nothing that is needed.
    qint64 LastDoneSlot() const { return m_done > 0 ? m_entries[m_done - 1].slot : 0; }
    void Open(qint64 slot, const MarkOperation &op);
    bool JoinsLast(const MarkOperation &op) const { return op.joined && m_done > 0 && m_done == m_entries.size(); }

    QList<Entry> m_entries;
    qsizetype m_done = 0;
    qint64 m_nextSlot = 1;
    qint64 m_groupSlot = 0;
};
