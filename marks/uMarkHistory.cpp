#include "marks/uMarkHistory.h"

#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/uCheckHelper.h"

#include <sqlite3.h>

#include <string>

namespace {

// kiln_undo_now holds the slot copies go into. A row inserted by an operation
// is noted without its values (undo removes it); a row it changes keeps the
// columns the marks engine writes. The first copy of a row in a slot is the
// one from before the operation; later ones are ignored. Marks are copied by
// the engine before it writes them (CopyMarkRowsForUndo: one statement for a
// whole subtree, where a trigger would run once per row); inserts and
// comments by the triggers, which a downward pass never fires.
constexpr char kCaptureSql[] =
    "CREATE TEMP TABLE IF NOT EXISTS kiln_undo_now(slot INTEGER NOT NULL);"
    "INSERT INTO temp.kiln_undo_now(slot) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM temp.kiln_undo_now);"
    "CREATE TEMP TABLE IF NOT EXISTS kiln_undo_rows(slot INTEGER NOT NULL, rid INTEGER NOT NULL,"
    " existed INTEGER NOT NULL, checked, checkForFolder, comment, PRIMARY KEY (slot, rid)) WITHOUT ROWID;"
    "CREATE TEMP TRIGGER IF NOT EXISTS kiln_undo_inserted AFTER INSERT ON main.check_and_comment_map"
    " WHEN (SELECT slot FROM temp.kiln_undo_now) > 0 BEGIN"
    " INSERT OR IGNORE INTO kiln_undo_rows(slot, rid, existed)"
    " VALUES ((SELECT slot FROM temp.kiln_undo_now), new.rowid, 0); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS kiln_undo_commented AFTER UPDATE OF comment ON main.check_and_comment_map"
    " WHEN old.comment IS NOT new.comment AND (SELECT slot FROM temp.kiln_undo_now) > 0 BEGIN"
    " INSERT OR IGNORE INTO kiln_undo_rows(slot, rid, existed, checked, checkForFolder, comment)"
    " VALUES ((SELECT slot FROM temp.kiln_undo_now), old.rowid, 1, old.checked, old.checkForFolder, old.comment);"
    " END;";

constexpr char kCopyInto[] =
    "INSERT OR IGNORE INTO temp.kiln_undo_rows(slot, rid, existed, checked, checkForFolder, comment)"
    " SELECT s.slot, c.rowid, 1, c.checked, c.checkForFolder, c.comment"
    " FROM main.check_and_comment_map c, temp.kiln_undo_now s WHERE s.slot > 0 AND ";

// The rows the downward pass (the helper's statement for id, or for the
// root) gives ?1, where that changes them: its own WHERE, reused without
// its progress count, as the pass that follows counts the same rows.
std::string CopyBelowSql(const char *downwardUpdate) {
    static const std::string kUpdate = "UPDATE check_and_comment_map SET checked = ?1, checkForFolder = ?1 WHERE ";
    static const std::string kCounted = " AND kiln_row_written()";
    std::string update = downwardUpdate;
    const std::size_t at = update.find(kUpdate);
    const std::size_t counted = update.rfind(kCounted);
    if (at == std::string::npos || counted == std::string::npos)
        return {};
    update.erase(counted, kCounted.size());
    return update.substr(0, at) + kCopyInto + "(c.checked IS NOT ?1 OR c.checkForFolder IS NOT ?1) AND " +
           update.substr(at + kUpdate.size());
}

// The rows written back are counted for the busy window one in 64 (by their
// rowids, mostly consecutive): a call per row would cost the undo a few
// per cent over the mark it takes back.
constexpr char kRestoreSql[] =
    "DELETE FROM main.check_and_comment_map WHERE rowid IN"
    " (SELECT rid FROM temp.kiln_undo_rows WHERE slot = ?1 AND existed = 0);"
    "UPDATE main.check_and_comment_map AS m SET checked = u.checked, checkForFolder = u.checkForFolder,"
    " comment = u.comment FROM temp.kiln_undo_rows AS u WHERE u.slot = ?1 AND u.existed = 1 AND m.rowid = u.rid"
    " AND ((u.rid & 63) <> 0 OR kiln_row_written(64));";

// Runs every statement of sql with slot bound to its ?1.
void RunWithSlot(sqlite3 *db, const char *sql, qint64 slot) {
    const char *rest = sql;
    while (rest && *rest) {
        sqlite3_stmt *raw = nullptr;
        const char *tail = nullptr;
        CheckResult(sqlite3_prepare_v2(db, rest, -1, &raw, &tail), db);
        SqliteStatement st(raw);
        rest = tail;
        if (!st)
            continue;
        if (sqlite3_bind_parameter_count(st.get()) > 0)
            sqlite3_bind_int64(st.get(), 1, slot);
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        }
        CheckResult(rc, db);
    }
}

} // namespace

void InstallUndoCapture(sqlite3 *db) { ExecStatements(db, kCaptureSql); }

bool UndoCaptureInstalled(sqlite3 *db) {
    SqliteStatement st = Prepare(db, "SELECT 1 FROM temp.sqlite_master WHERE name = 'kiln_undo_now';");
    return st && sqlite3_step(st.get()) == SQLITE_ROW;
}

void CopyMarkRowsForUndo(sqlite3 *db, qint64 id, int wholeMark, bool treeOnly) {
    static const std::string kRow = std::string(kCopyInto) + "c.fileID = ?2;";
    static const std::string kBelow = CopyBelowSql(TCheck_Helper::kDownwardUpdateText);
    static const std::string kTreeBelow = CopyBelowSql(TCheck_Helper::kTreeDownwardUpdateText);
    static const std::string kRootBelow = CopyBelowSql(TCheck_Helper::kRootDownwardUpdateText);
    const auto run = [&](const std::string &sql, int mark) {
        int rc = SQLITE_OK;
        SqliteStatement st = Prepare(db, sql.c_str(), &rc);
        if (!st)
            CheckResult(rc != SQLITE_OK ? rc : SQLITE_ERROR, db);
        if (sqlite3_bind_parameter_count(st.get()) >= 2) {
            sqlite3_bind_int(st.get(), 1, mark);
            sqlite3_bind_int64(st.get(), 2, id);
        }
        CheckResult(sqlite3_step(st.get()), db);
    };
    run(kRow, 0);
    if (wholeMark == 0 || wholeMark == 1)
        run(id == -1 ? kRootBelow : treeOnly ? kTreeBelow : kBelow, wholeMark);
}

void CaptureInto(sqlite3 *db, qint64 slot) { RunWithSlot(db, "UPDATE temp.kiln_undo_now SET slot = ?1;", slot); }

void RestoreSlot(sqlite3 *db, qint64 slot) {
    CountMarkRowsWritten(db);
    CaptureInto(db, 0);
    RunWithSlot(db, kRestoreSql, slot);
}

void DropSlot(sqlite3 *db, qint64 slot) { RunWithSlot(db, "DELETE FROM temp.kiln_undo_rows WHERE slot = ?1;", slot); }

void DropSlotsAfter(sqlite3 *db, qint64 slot) {
    RunWithSlot(db, "DELETE FROM temp.kiln_undo_rows WHERE slot > ?1;", slot);
}

void MarkHistory::Open(qint64 slot, const MarkOperation &op) {
    m_entries.resize(m_done);
    m_entries.append({slot, {op}});
    m_done = m_entries.size();
    m_nextSlot = qMax(m_nextSlot, slot + 1);
}

qint64 MarkHistory::StepReach(sqlite3 *db, bool redo, qint64 cap) const {
    if (redo ? !CanRedo() : !CanUndo())
        return 0;
    const qint64 slot = m_entries[redo ? m_done : m_done - 1].slot;
    int rc = SQLITE_OK;
    SqliteStatement st =
        Prepare(db, "SELECT count(*) FROM (SELECT 1 FROM temp.kiln_undo_rows WHERE slot = ?1 LIMIT ?2);", &rc);
    if (!st)
        CheckResult(rc != SQLITE_OK ? rc : SQLITE_ERROR, db);
    sqlite3_bind_int64(st.get(), 1, slot);
    sqlite3_bind_int64(st.get(), 2, cap);
    rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW)
        CheckResult(rc, db);
    return sqlite3_column_int64(st.get(), 0);
}

void MarkHistory::Run(sqlite3 *db, const MarkOperation &op, QList<qint64> *changed, const StatementRunner &runner) {
    const auto run = [&runner](const std::function<void()> &statements) {
        if (runner)
            runner(statements);
        else
            statements();
    };
    auto commentedIn = [changed](const Entry &entry) {
        if (changed)
            for (const MarkOperation &done : entry.ops)
                if (done.kind == MarkOperation::Kind::Comment)
                    changed->append(done.id);
    };
    switch (op.kind) {
    case MarkOperation::Kind::Undo:
        if (!CanUndo())
            return;
        run([db, slot = m_entries[m_done - 1].slot] { RestoreSlot(db, slot); });
        --m_done;
        commentedIn(m_entries[m_done]);
        return;
    case MarkOperation::Kind::Redo: {
        if (!CanRedo())
            return;
        // The table is as it was before the entry: running it again copies
        // the same rows afresh (a row it inserts may get another rowid).
        const Entry &entry = m_entries[m_done];
        run([db, slot = entry.slot, ops = entry.ops] {
            DropSlot(db, slot);
            CaptureInto(db, slot);
            for (const MarkOperation &done : ops)
                ApplyOperation(db, done);
            CaptureInto(db, 0);
        });
        ++m_done;
        commentedIn(entry);
        return;
    }
    case MarkOperation::Kind::Mark:
    case MarkOperation::Kind::Comment:
        break;
    }
    const bool joins = JoinsLast(op);
    const qint64 slot = joins ? m_entries.last().slot : m_nextSlot;
    if (!joins)
        DropSlotsAfter(db, LastDoneSlot());
    CaptureInto(db, slot);
    ApplyOperation(db, op, changed);
    CaptureInto(db, 0);
    if (joins)
        m_entries.last().ops.append(op);
    else
        Open(slot, op);
}

void MarkHistory::OpenGroup(sqlite3 *db) {
    DropSlotsAfter(db, LastDoneSlot());
    m_groupSlot = m_nextSlot;
    CaptureInto(db, m_groupSlot);
}

void MarkHistory::Note(const MarkOperation &op) {
    if (JoinsLast(op)) {
        m_entries.last().ops.append(op);
        return;
    }
    // Without OpenGroup nothing was copied: the slot holds nothing to put back.
    Open(m_groupSlot > 0 ? m_groupSlot : m_nextSlot, op);
    m_groupSlot = 0;
}

void MarkHistory::Clear() {
    m_entries.clear();
    m_done = 0;
    m_groupSlot = 0;
}
