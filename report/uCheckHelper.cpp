#include "report/uCheckHelper.h"

#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"

#include <QSet>
#include <iterator>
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

// One use of a kept statement. When it ends, on every path, the statement is
// reset and its bindings cleared, so it holds no read lock and carries no
// value into its next use; a statement whose step failed is finalized, and
// is compiled anew when it is next needed, as a fresh compile would be.
class StatementUse {
public:
    explicit StatementUse(SqliteStatement &held) : m_held(held) {}
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;
    ~StatementUse() {
        if (!m_held)
            return;
        if (m_failed) {
            m_held.reset();
            return;
        }
        sqlite3_reset(m_held.get());
        sqlite3_clear_bindings(m_held.get());
    }

    sqlite3_stmt *get() const { return m_held.get(); }
    explicit operator bool() const { return m_held != nullptr; }

    // Steps once; a result other than a row or the end counts as failed.
    int Step() {
        const int rc = m_held ? sqlite3_step(m_held.get()) : SQLITE_MISUSE;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            m_failed = true;
        return rc;
    }
    bool StepRow() { return Step() == SQLITE_ROW; }
    // Binds id to parameter 1 and steps once; true when a row came back.
    bool StepRowWithId(qint64 id) {
        if (!m_held)
            return false;
        sqlite3_bind_int64(m_held.get(), 1, id);
        return StepRow();
    }

private:
    SqliteStatement &m_held;
    bool m_failed = false;
};

constexpr const char *kTexts[] = {
    TCheck_Helper::kUntickedChildText,     TCheck_Helper::kTickedChildText,
    TCheck_Helper::kRootUntickedChildText, TCheck_Helper::kRootTickedChildText,
    TCheck_Helper::kTickedAsWholeText,     TCheck_Helper::kChildWithoutMarkText,
    TCheck_Helper::kPartlyTickedChildText, TCheck_Helper::kLookupMarkText,
    TCheck_Helper::kUpdateMarkText,        TCheck_Helper::kInsertMarkText,
    TCheck_Helper::kParentText,            TCheck_Helper::kCommentText,
    TCheck_Helper::kDownwardUpdateText,
};

} // namespace

TCheck_Helper::TCheck_Helper(sqlite3 *db) : m_db(db) {
    static_assert(std::size(kTexts) == TextCount);
}

SqliteStatement &TCheck_Helper::Compiled(Text text) const {
    SqliteStatement &held = m_kept[text];
    if (!held)
        held = Prepare(m_db, kTexts[text]);
    return held;
}

bool TCheck_Helper::HasRow(Text text, qint64 id) const {
    StatementUse use(Compiled(text));
    return use.StepRowWithId(id);
}

bool TCheck_Helper::LookupMark(qint64 id, CheckState &mark, CheckState &tickedAsWhole) const {
    mark = CheckState::Unticked;
    tickedAsWhole = CheckState::Unticked;
    StatementUse use(Compiled(LookupMarkRow));
    if (!use.StepRowWithId(id))
        return false;
    mark = MarkToCheckState(sqlite3_column_int(use.get(), 0));
    tickedAsWhole = MarkToCheckState(sqlite3_column_int(use.get(), 1));
    return true;
}

void TCheck_Helper::StoreMark(CheckState state, qint64 id) {
    const int mark = CheckStateToMark(state);
    int oldWhole = 0;
    bool hasRow = false;
    {
        StatementUse use(Compiled(LookupMarkRow));
        hasRow = use.StepRowWithId(id);
        if (hasRow)
            oldWhole = sqlite3_column_int(use.get(), 1);
    }
    // A partly ticked item keeps what its last whole mark was.
    const int whole = IsPartly(state) ? oldWhole : mark;
    if (hasRow) {
        StatementUse use(Compiled(UpdateMark));
        if (use) {
            sqlite3_bind_int(use.get(), 1, mark);
            sqlite3_bind_int(use.get(), 2, whole);
            sqlite3_bind_int64(use.get(), 3, id);
            use.Step();
        }
    } else {
        const qint64 parent = ParentOf(id);
        StatementUse use(Compiled(InsertMark));
        if (use) {
            sqlite3_bind_int64(use.get(), 1, id);
            sqlite3_bind_int(use.get(), 2, mark);
            sqlite3_bind_int(use.get(), 3, whole);
            sqlite3_bind_int64(use.get(), 4, parent);
            use.Step();
        }
    }
    if (!IsPartly(state))
        PropagateDown(state, id);
}

void TCheck_Helper::UpdateChildRows(int mark, qint64 parent) {
    SqliteStatement &held = m_kept[DownwardUpdate];
    if (!held) {
        // A text that does not compile raises, as running it would.
        int rc = SQLITE_OK;
        held = Prepare(m_db, kDownwardUpdateText, &rc);
        if (!held) {
            CheckResult(rc, m_db);
            return;
        }
    }
    StatementUse use(held);
    sqlite3_bind_int(use.get(), 1, mark);
    sqlite3_bind_int64(use.get(), 2, parent);
    int rc;
    do {
        rc = use.Step();
    } while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
        // The reset code carries the extended reason of a failed step.
        const int code = sqlite3_reset(use.get());
        CheckResult(code != SQLITE_OK ? code : rc, m_db);
    }
}

void TCheck_Helper::PropagateDown(CheckState state, qint64 id) {
    if (!m_db)
        return;
    const int mark = CheckStateToMark(state);

    // Depth first with an explicit stack: each level keeps its own child
    // statement open while the levels below it run, and a long chain of rows
    // cannot exhaust the thread's stack. Rows whose id_parent links form a
    // cycle are entered once.
    struct Level {
        qint64 id;
        SqliteStatement own; // beyond the kept levels only
        bool failed = false;
    };
    QSet<qint64> entered{id};
    std::vector<Level> stack;
    const auto held = [&](std::size_t depth) -> SqliteStatement & {
        return depth < kKeptChildLevels ? m_childRows[depth] : stack[depth].own;
    };
    // Ends a level's use of its statement (see StatementUse).
    const auto leave = [&] {
        const std::size_t depth = stack.size() - 1;
        if (SqliteStatement &st = held(depth); st && stack.back().failed) {
            st.reset();
        } else if (st) {
            sqlite3_reset(st.get());
            sqlite3_clear_bindings(st.get());
        }
        stack.pop_back();
    };
    // However the pass ends, no level is left mid-step.
    struct Unwind {
        std::vector<Level> &stack;
        const decltype(leave) &leaveLevel;
        ~Unwind() {
            while (!stack.empty())
                leaveLevel();
        }
    } unwind{stack, leave};

    const auto enter = [&](qint64 item) {
        UpdateChildRows(mark, item);
        const std::size_t depth = stack.size();
        stack.push_back({item, {}});
        if (depth < kKeptChildLevels && m_childRows.size() <= depth)
            m_childRows.resize(depth + 1);
        SqliteStatement &st = held(depth);
        if (!st)
            st = Prepare(m_db, kChildRowsText);
        if (st)
            sqlite3_bind_int64(st.get(), 1, item);
    };
    enter(id);
    while (!stack.empty()) {
        const std::size_t depth = stack.size() - 1;
        sqlite3_stmt *st = held(depth).get();
        const int rc = st ? sqlite3_step(st) : SQLITE_MISUSE;
        if (rc != SQLITE_ROW) {
            stack.back().failed = rc != SQLITE_DONE;
            leave();
            continue;
        }
        const qint64 child = sqlite3_column_int64(st, 0);
        // The root row is its own child; it is not entered twice.
        if (child == stack.back().id || entered.contains(child))
            continue;
        entered.insert(child);
        enter(child);
    }
}

bool TCheck_Helper::FindParent(qint64 id, qint64 &parent) const {
    parent = -1;
    StatementUse use(Compiled(Parent));
    if (!use.StepRowWithId(id))
        return false;
    parent = sqlite3_column_int64(use.get(), 0);
    return true;
}

qint64 TCheck_Helper::ParentOf(qint64 id) const {
    qint64 parent = -1;
    FindParent(id, parent);
    return parent;
}

bool TCheck_Helper::HasUntickedChild(qint64 id) const {
    return HasRow(id == -1 ? RootUntickedChild : UntickedChild, id);
}

bool TCheck_Helper::HasTickedChild(qint64 id) const {
    return HasRow(id == -1 ? RootTickedChild : TickedChild, id);
}

bool TCheck_Helper::HasPartlyTickedChild(qint64 id) const { return HasRow(PartlyTickedChild, id); }

bool TCheck_Helper::HasChildWithoutMark(qint64 id) const { return HasRow(ChildWithoutMark, id); }

bool TCheck_Helper::IsTickedAsWhole(qint64 id) const {
    StatementUse use(Compiled(TickedAsWhole));
    return use.StepRowWithId(id) && sqlite3_column_int(use.get(), 0) == 1;
}

bool TCheck_Helper::LookupComment(qint64 id, QString &comment) const {
    StatementUse use(Compiled(CommentRow));
    if (!use.StepRowWithId(id))
        return false;
    comment = ColumnText(use.get(), 0);
    return true;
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
