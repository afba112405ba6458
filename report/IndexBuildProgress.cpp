#include "report/IndexBuildProgress.h"

#include "report/SqliteHandles.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <optional>

namespace {

// Instructions between two calls of the handler: about a thousand calls per
// hundred thousand rows, too few to cost anything.
constexpr int kInstructionsPerCall = 1000;

// Instructions run per row: the lengths of the program's loops, each from
// its backward jump to the jump's target.
long long InstructionsPerRow(sqlite3 *db, const char *sql) {
    const QByteArray explain = QByteArray("EXPLAIN ") + sql;
    SqliteStatement st = Prepare(db, explain.constData());
    long long length = 0;
    while (st && sqlite3_step(st.get()) == SQLITE_ROW) {
        const int address = sqlite3_column_int(st.get(), 0);
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 1));
        const QByteArray opcode(text ? text : "");
        const int target = sqlite3_column_int(st.get(), 3);
        if ((opcode == "Next" || opcode == "Prev" || opcode == "SorterNext") && target <= address)
            length += address - target + 1;
    }
    return length;
}

// The first column of the first row; nothing for NULL (an empty table) or an error.
std::optional<long long> Scalar(sqlite3 *db, const QByteArray &sql) {
    SqliteStatement st = Prepare(db, sql.constData());
    if (!st || sqlite3_step(st.get()) != SQLITE_ROW || sqlite3_column_type(st.get(), 0) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(st.get(), 0);
}

// The rows of the indexed table, from its rowid range: min() and max() are
// one step down the tree each, where a count would read the whole table.
long long TableRows(sqlite3 *db, const char *sql) {
    // "CREATE INDEX IF NOT EXISTS name ON table(...)"
    const QString text = QString::fromLatin1(sql);
    const qsizetype on = text.indexOf(QStringLiteral(" ON "), 0, Qt::CaseInsensitive);
    if (on < 0)
        return 0;
    const QByteArray table = text.mid(on + 4).section(QLatin1Char('('), 0, 0).trimmed().toLatin1();
    const std::optional<long long> first = Scalar(db, "SELECT min(rowid) FROM " + table + ';');
    const std::optional<long long> last = Scalar(db, "SELECT max(rowid) FROM " + table + ';');
    return first && last && *last >= *first ? *last - *first + 1 : 0;
}

} // namespace

IndexBuildProgress::IndexBuildProgress(sqlite3 *db, const char *sql, std::function<void(int percent)> report)
    : m_db(db), m_report(std::move(report)) {
    const long long perRow = InstructionsPerRow(db, sql);
    if (perRow == 0)
        return;
    m_expected = static_cast<double>(perRow) * static_cast<double>(TableRows(db, sql));
    if (m_expected <= 0)
        return;
    if (m_report)
        m_report(m_percent = 0);
    sqlite3_progress_handler(db, kInstructionsPerCall, &IndexBuildProgress::OnProgress, this);
}

IndexBuildProgress::~IndexBuildProgress() {
    if (m_expected > 0)
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

double IndexBuildProgress::Done() const {
    return m_expected > 0 ? static_cast<double>(m_calls) * kInstructionsPerCall / m_expected : 0;
}

int IndexBuildProgress::OnProgress(void *self) {
    auto *p = static_cast<IndexBuildProgress *>(self);
    ++p->m_calls;
    // A rowid range wider than the rows stops short of the end, never past it.
    const int percent = std::min(99, static_cast<int>(p->Done() * 100));
    if (percent > p->m_percent && p->m_report)
        p->m_report(p->m_percent = percent);
    return 0;
}
