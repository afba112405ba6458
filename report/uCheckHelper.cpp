#include "report/uCheckHelper.h"

#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"

#include <atomic>
#include <iterator>
#include <memory>

int StoredMark(int value) { return value == 1 || value == 2 ? value : 0; }

namespace {
// The stored value as the statements compare it: a number equal to 1 or 2
// (1.0 too), never 1.5 or 1 plus a multiple of 2^32, which an int would read.
int StoredMarkColumn(sqlite3_stmt *row, int column) {
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_INTEGER: {
        const qint64 value = sqlite3_column_int64(row, column);
        return value == 1 || value == 2 ? static_cast<int>(value) : 0;
    }
    case SQLITE_FLOAT: {
        const double value = sqlite3_column_double(row, column);
        return value == 1.0 ? 1 : value == 2.0 ? 2 : 0;
    }
    default:
        return 0;
    }
}
} // namespace

void ReadMarkColumns(sqlite3_stmt *row, int &mark, int &whole) {
    mark = StoredMarkColumn(row, 0);
    // Ticked as a whole or not: any value but 1 is not.
    whole = StoredMarkColumn(row, 1) == 1 ? 1 : 0;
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

    // Steps once; a result other than a row or the end raises ESQLite3 with
    // the extended reason that the reset carries.
    int Step(sqlite3 *db) {
        const int rc = sqlite3_step(m_held.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            m_failed = true;
            const int code = sqlite3_reset(m_held.get());
            CheckResult(code != SQLITE_OK ? code : rc, db);
        }
        return rc;
    }
    // Binds id to parameter 1 and steps once; true when a row came back.
    bool StepRowWithId(sqlite3 *db, qint64 id) {
        sqlite3_bind_int64(m_held.get(), 1, id);
        return Step(db) == SQLITE_ROW;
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
    TCheck_Helper::kMarkAndCommentText,    TCheck_Helper::kStoreCommentText,
    TCheck_Helper::kDownwardUpdateText,
    TCheck_Helper::kTreeDownwardUpdateText,
    TCheck_Helper::kRootDownwardUpdateText,
    TCheck_Helper::kPassSizeText,
    TCheck_Helper::kRootPassSizeText,
};

std::atomic<qint64> g_rowsWritten{0};

// kiln_row_written() counts one row; kiln_row_written(n) counts n at once,
// for a statement that calls it for one row in n.
void CountRowWritten(sqlite3_context *context, int argc, sqlite3_value **argv) {
    g_rowsWritten.fetch_add(argc == 1 ? sqlite3_value_int64(argv[0]) : 1, std::memory_order_relaxed);
    sqlite3_result_int(context, 1);
}

} // namespace

qint64 MarkRowsWritten() { return g_rowsWritten.load(std::memory_order_relaxed); }

void CountMarkRowsWritten(sqlite3 *db) {
    if (!db)
        return;
    // Defining it again would expire every statement the connection keeps.
    if (Prepare(db, "SELECT kiln_row_written() WHERE 0;"))
        return;
    // Only the viewer's own statements may call it, never a report's schema.
    for (int args : {0, 1})
        sqlite3_create_function(db, "kiln_row_written", args, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                CountRowWritten, nullptr, nullptr);
}

TCheck_Helper::TCheck_Helper(sqlite3 *db) : m_db(db) {
    static_assert(std::size(kTexts) == TextCount);
    CountMarkRowsWritten(db);
}

qint64 TCheck_Helper::PassSize(qint64 id, qint64 cap) const {
    StatementUse use(Compiled(id == -1 ? RootPassReach : PassReach));
    sqlite3_bind_int64(use.get(), 1, id);
    sqlite3_bind_int64(use.get(), 2, cap);
    return use.Step(m_db) == SQLITE_ROW ? sqlite3_column_int64(use.get(), 0) : 0;
}

SqliteStatement &TCheck_Helper::Compiled(Text text) const {
    SqliteStatement &held = m_kept[text];
    if (!held) {
        int rc = SQLITE_OK;
        held = Prepare(m_db, kTexts[text], &rc);
        if (!held)
            CheckResult(rc != SQLITE_OK ? rc : SQLITE_ERROR, m_db);
    }
    return held;
}

bool TCheck_Helper::HasRow(Text text, qint64 id) const {
    StatementUse use(Compiled(text));
    return use.StepRowWithId(m_db, id);
}

void TCheck_Helper::RunWrite(Text text, const std::function<void(sqlite3_stmt *)> &bind) {
    StatementUse use(Compiled(text));
    bind(use.get());
    while (use.Step(m_db) == SQLITE_ROW) {
    }
}

bool TCheck_Helper::LookupMark(qint64 id, int &mark, int &whole) const {
    mark = 0;
    whole = 0;
    StatementUse use(Compiled(LookupMarkRow));
    if (!use.StepRowWithId(m_db, id))
        return false;
    ReadMarkColumns(use.get(), mark, whole);
    return true;
}

void TCheck_Helper::StoreRow(qint64 id, int mark, int whole) {
    bool hasRow = false;
    {
        StatementUse use(Compiled(LookupMarkRow));
        hasRow = use.StepRowWithId(m_db, id);
    }
    if (hasRow) {
        RunWrite(UpdateMark, [&](sqlite3_stmt *st) {
            sqlite3_bind_int(st, 1, mark);
            sqlite3_bind_int(st, 2, whole);
            sqlite3_bind_int64(st, 3, id);
        });
        return;
    }
    const qint64 parent = ParentOf(id);
    RunWrite(InsertMark, [&](sqlite3_stmt *st) {
        sqlite3_bind_int64(st, 1, id);
        sqlite3_bind_int(st, 2, mark);
        sqlite3_bind_int(st, 3, whole);
        sqlite3_bind_int64(st, 4, parent);
    });
}

void TCheck_Helper::StoreMark(int mark, qint64 id, int inheritedWhole, bool treeOnly) {
    mark = StoredMark(mark);
    if (mark == 2) {
        int whole = inheritedWhole;
        {
            StatementUse use(Compiled(LookupMarkRow));
            if (use.StepRowWithId(m_db, id))
                whole = sqlite3_column_int(use.get(), 1);
        }
        StoreRow(id, mark, whole);
        return;
    }
    StoreRow(id, mark, mark);
    PropagateDown(mark, id, treeOnly);
}

void TCheck_Helper::PropagateDown(int mark, qint64 id, bool treeOnly) {
    mark = StoredMark(mark);
    const Text pass = id == -1 ? RootDownwardUpdate : treeOnly ? TreeDownwardUpdate : DownwardUpdate;
    RunWrite(pass, [&](sqlite3_stmt *st) {
        sqlite3_bind_int(st, 1, mark);
        sqlite3_bind_int64(st, 2, id);
    });
}

bool TCheck_Helper::FindParent(qint64 id, qint64 &parent) const {
    parent = -1;
    StatementUse use(Compiled(Parent));
    if (!use.StepRowWithId(m_db, id))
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
    return use.StepRowWithId(m_db, id) && sqlite3_column_int(use.get(), 0) == 1;
}

bool TCheck_Helper::LookupComment(qint64 id, QString &comment) const {
    StatementUse use(Compiled(CommentRow));
    if (!use.StepRowWithId(m_db, id))
        return false;
    comment = ColumnText(use.get(), 0);
    return true;
}

bool TCheck_Helper::LookupMarkAndComment(qint64 id, int &mark, int &whole, QString &comment) const {
    mark = 0;
    whole = 0;
    StatementUse use(Compiled(MarkAndCommentRow));
    if (!use.StepRowWithId(m_db, id))
        return false;
    ReadMarkColumns(use.get(), mark, whole);
    comment = ColumnText(use.get(), 2);
    return true;
}

bool TCheck_Helper::StoreComment(qint64 id, const QString &comment) {
    {
        StatementUse use(Compiled(LookupMarkRow));
        if (!use.StepRowWithId(m_db, id))
            return false;
    }
    RunWrite(StoreCommentRow, [&](sqlite3_stmt *st) {
        // An emptied comment is stored as '', never as NULL.
        CheckResult(BindText(st, 1, comment), m_db);
        sqlite3_bind_int64(st, 2, id);
    });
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
