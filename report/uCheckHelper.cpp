#include "report/uCheckHelper.h"

#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"

#include <QSet>
#include <memory>
#include <vector>

int CheckStateToMark(CheckState state) {
    switch (state) {
    case CheckState::Ticked:
    case CheckState::TickedPressed:
        return 1;
    case CheckState::PartlyTicked:
    case CheckState::PartlyTickedPressed:
        return 2;
    default:
        return 0;
    }
}

CheckState MarkToCheckState(int mark) {
    switch (mark) {
    case 1:
        return CheckState::Ticked;
    case 2:
        return CheckState::PartlyTicked;
    default:
        return CheckState::Unticked;
    }
}

namespace {

bool IsPartly(CheckState state) { return CheckStateToMark(state) == 2; }

// Compiles sql and binds id to parameter 1; an empty handle when it fails.
SqliteStatement PrepareWithId(sqlite3 *db, const char *sql, qint64 id) {
    SqliteStatement st = Prepare(db, sql);
    if (st)
        sqlite3_bind_int64(st.get(), 1, id);
    return st;
}

bool StepRow(const SqliteStatement &st) { return st && sqlite3_step(st.get()) == SQLITE_ROW; }

} // namespace

TCheck_Helper::TCheck_Helper(sqlite3 *db) : m_db(db) {}

bool TCheck_Helper::HasRow(const char *sql, qint64 id) const {
    return StepRow(PrepareWithId(m_db, sql, id));
}

bool TCheck_Helper::LookupMark(qint64 id, CheckState &mark, CheckState &tickedAsWhole) const {
    mark = CheckState::Unticked;
    tickedAsWhole = CheckState::Unticked;
    SqliteStatement st = PrepareWithId(m_db, kLookupMarkText, id);
    if (!StepRow(st))
        return false;
    mark = MarkToCheckState(sqlite3_column_int(st.get(), 0));
    tickedAsWhole = MarkToCheckState(sqlite3_column_int(st.get(), 1));
    return true;
}

void TCheck_Helper::StoreMark(CheckState state, qint64 id) {
    const int mark = CheckStateToMark(state);
    int oldWhole = 0;
    bool hasRow = false;
    {
        SqliteStatement st = PrepareWithId(m_db, kLookupMarkText, id);
        hasRow = StepRow(st);
        if (hasRow)
            oldWhole = sqlite3_column_int(st.get(), 1);
    }
    // A partly ticked item keeps what its last whole mark was.
    const int whole = IsPartly(state) ? oldWhole : mark;
    if (hasRow) {
        SqliteStatement st = Prepare(m_db, kUpdateMarkText);
        if (st) {
            sqlite3_bind_int(st.get(), 1, mark);
            sqlite3_bind_int(st.get(), 2, whole);
            sqlite3_bind_int64(st.get(), 3, id);
            sqlite3_step(st.get());
        }
    } else {
        const qint64 parent = ParentOf(id);
        SqliteStatement st = Prepare(m_db, kInsertMarkText);
        if (st) {
            sqlite3_bind_int64(st.get(), 1, id);
            sqlite3_bind_int(st.get(), 2, mark);
            sqlite3_bind_int(st.get(), 3, whole);
            sqlite3_bind_int64(st.get(), 4, parent);
            sqlite3_step(st.get());
        }
    }
    if (!IsPartly(state))
        PropagateDown(state, id);
}

void TCheck_Helper::PropagateDown(CheckState state, qint64 id) {
    const int mark = CheckStateToMark(state);
    auto update = [&](qint64 parent) {
        ExecStatements(m_db, QString::asprintf(
                                 "UPDATE check_and_comment_map SET checked = %d WHERE (id_parent = %lld); ",
                                 mark, static_cast<long long>(parent))
                                 .toUtf8());
    };

    // Depth first with an explicit stack: each level keeps its own child
    // statement open while the levels below it run, and a long chain of rows
    // cannot exhaust the thread's stack. Rows whose id_parent links form a
    // cycle are entered once.
    struct Level {
        qint64 id;
        SqliteStatement children;
    };
    QSet<qint64> entered{id};
    std::vector<Level> stack;
    auto enter = [&](qint64 item) {
        update(item);
        stack.push_back({item, PrepareWithId(m_db, kChildRowsText, item)});
    };
    enter(id);
    while (!stack.empty()) {
        Level &level = stack.back();
        if (!StepRow(level.children)) {
            stack.pop_back();
            continue;
        }
        const qint64 child = sqlite3_column_int64(level.children.get(), 0);
        // The root row is its own child; it is not entered twice.
        if (child == level.id || entered.contains(child))
            continue;
        entered.insert(child);
        enter(child);
    }
}

bool TCheck_Helper::FindParent(qint64 id, qint64 &parent) const {
    parent = -1;
    SqliteStatement st = PrepareWithId(m_db, kParentText, id);
    if (!StepRow(st))
        return false;
    parent = sqlite3_column_int64(st.get(), 0);
    return true;
}

qint64 TCheck_Helper::ParentOf(qint64 id) const {
    qint64 parent = -1;
    FindParent(id, parent);
    return parent;
}

bool TCheck_Helper::HasUntickedChild(qint64 id) const {
    return HasRow(id == -1 ? kRootUntickedChildText : kUntickedChildText, id);
}

bool TCheck_Helper::HasTickedChild(qint64 id) const {
    return HasRow(id == -1 ? kRootTickedChildText : kTickedChildText, id);
}

bool TCheck_Helper::HasPartlyTickedChild(qint64 id) const { return HasRow(kPartlyTickedChildText, id); }

bool TCheck_Helper::HasChildWithoutMark(qint64 id) const { return HasRow(kChildWithoutMarkText, id); }

bool TCheck_Helper::IsTickedAsWhole(qint64 id) const {
    SqliteStatement st = PrepareWithId(m_db, kTickedAsWholeText, id);
    return StepRow(st) && sqlite3_column_int(st.get(), 0) == 1;
}

namespace {
std::unique_ptr<TCheck_Helper> g_sharedHelper;
}

TCheck_Helper &SharedCheckHelper(sqlite3 *db) {
    if (!g_sharedHelper || g_sharedHelper->connection() != db)
        g_sharedHelper = std::make_unique<TCheck_Helper>(db);
    return *g_sharedHelper;
}

void FreeCheckHelper() { g_sharedHelper.reset(); }
