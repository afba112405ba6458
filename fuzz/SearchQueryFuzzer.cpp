// Both searches' statements from arbitrary settings and texts: every one
// compiles against the report's tree table, binds one value per
// placeholder, runs to its end, and its text depends on the shape of the
// settings only, never on what the user typed.
#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/uSQLiteFunc.h"
#include "search/uSearchQuery.h"
#include "support/ProducerSchema.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char *what, const QByteArray &sql, sqlite3 *db) {
    std::fprintf(stderr, "search fuzzer: %s\n  %s\n  %s\n", what, sql.constData(), db ? sqlite3_errmsg(db) : "");
    std::abort();
}

sqlite3 *Report() {
    static SqliteConnection conn = [] {
        SqliteConnection db = OpenConnection(QStringLiteral(":memory:"));
        ExecStatements(db.get(), kProducerTreeTableSql);
        ExecStatements(db.get(), kCreateMarksTableSql);
        ExecStatements(db.get(), "INSERT INTO struct_drive_table VALUES "
                                 "(1, -1, 1, 0, 'docs', 0, 16, '2013-01-01 08:00:00', '2013-01-01 08:00:00', "
                                 "'2013-01-01 08:00:00', 0, 10),"
                                 "(2, 1, 1, 0, 'sub', 0, 16, NULL, NULL, NULL, 0, 10),"
                                 "(5000000001, 2, 1, 1, 'wide', 0, 16, '', '', '', 0, 0),"
                                 "(3, 2, 0, 0, 'a_b%.txt', 10, 32, '2013-10-26 00:00:00', '26.10.2013 00:00:00', "
                                 "'x', 0, 0),"
                                 "(4, 5000000001, 0, 1, 'it''s', 4096, 32, NULL, NULL, NULL, 0, 0);");
        return db;
    }();
    return conn.get();
}

// Compiles, binds and runs query; aborts on anything a statement of the
// viewer must never do.
void RunToEnd(sqlite3 *db, const TSearchQuery &query) {
    SqliteStatement st = PrepareSearch(db, query);
    if (!st)
        Fail("the statement does not compile", query.text, db);
    if (sqlite3_bind_parameter_count(st.get()) != query.params.size())
        Fail("placeholders and values differ in number", query.text, db);
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        Fail("the statement failed to run", query.text, db);
}

// Reads the fuzzer's bytes as settings: a few bytes of choices, then texts
// separated by NUL bytes.
class Input {
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    bool More() const { return m_at < m_size; }
    QString Text() {
        const size_t start = m_at;
        while (m_at < m_size && m_data[m_at] != 0)
            ++m_at;
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(m_data + start),
                                               static_cast<qsizetype>(m_at - start));
        if (m_at < m_size)
            ++m_at; // the separator
        return text;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

QDate DateFrom(Input &in) {
    const int low = in.Byte();
    const int year = 1 + (low | (in.Byte() << 8)) % 9999;
    return QDate(year, 1 + in.Byte() % 12, 1 + in.Byte() % 28);
}

// The same settings with every typed text replaced by one of the same kind.
TSearchSettings Shape(TSearchSettings s) {
    qint64 unused = 0;
    s.minSizeText = ReadInt64(s.minSizeText, unused) ? QStringLiteral("1") : QString();
    s.maxSizeText = ReadInt64(s.maxSizeText, unused) ? QStringLiteral("1") : QString();
    for (QString &e : s.include)
        e = QStringLiteral("x");
    for (QString &e : s.exclude)
        e = QStringLiteral("x");
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    sqlite3 *db = Report();
    Input in(data, size);

    TSearchSettings s;
    const uint8_t choice = in.Byte();
    s.deleted = choice % 3;
    s.scope = (choice / 3) % 3;
    static const qint64 folders[] = {-1, 1, 2, 3, 5000000001LL, 99};
    s.folderId = folders[(choice / 9) % 6];
    const uint8_t flags = in.Byte();
    s.useSize = flags & 1;
    s.useDate = flags & 2;
    s.useName = flags & 4;
    s.minSizeUnit = (flags >> 3) & 3;
    s.maxSizeUnit = (flags >> 5) & 3;
    s.pickers = {DateFrom(in), DateFrom(in), static_cast<quint8>(in.Byte() % 4)};
    const int ranges = in.Byte() % 3;
    for (int i = 0; i < ranges; ++i)
        s.dates.append({DateFrom(in), DateFrom(in), static_cast<quint8>(in.Byte() % 4)});
    s.minSizeText = in.Text();
    s.maxSizeText = in.Text();
    const QString fastText = in.Text();
    // The rest: names, an exclude when it starts with "-".
    while (in.More()) {
        const QString name = in.Text();
        if (name.startsWith(u'-'))
            s.exclude << name.mid(1);
        else
            s.include << name;
    }

    const TSearchQuery extended = BuildSearchQuery(db, s);
    RunToEnd(db, extended);
    if (BuildSearchQuery(db, Shape(s)).text != extended.text)
        Fail("a typed text changed the statement's text", extended.text, nullptr);

    const TSearchQuery fast = BuildFastSearchQuery(fastText);
    RunToEnd(db, fast);
    const qsizetype patterns = FastSearchPatterns(fastText).size();
    const QString sameShape = QStringList(patterns, QStringLiteral("x")).join(u';');
    if (BuildFastSearchQuery(sameShape).text != fast.text)
        Fail("a typed text changed the fast search's text", fast.text, nullptr);
    return 0;
}
