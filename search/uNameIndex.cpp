#include "search/uNameIndex.h"

#include "report/FileReplace.h"
#include "report/TextConvert.h"
#include "search/NameFeed.h"
#include "search/uSearchFunctions.h"
#include "search/utContinueSearchThread.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <sqlite3.h>

namespace {

constexpr int kSampleRows = 64;
constexpr int kRowsBetweenChecks = 1024;
// How long a build waits for another build of its index between looks at cancel.
constexpr int kLockWaitMs = 200;
constexpr int kReportBusyMs = 10000;
// Side files of other reports kept besides the newest: one of a large report
// takes hundreds of megabytes.
constexpr int kIndexesKept = 4;

// What the side file holds and how: a side file of another format is
// removed when opened, as a stale one is, and built again.
constexpr char kIndexFormat[] = "4";

// The table of extensions counts those up to this length, and is kept only
// while a report has no more different ones than this: a damaged report may
// give every name its own.
constexpr qsizetype kLongestExtension = 255;
constexpr qsizetype kMostExtensions = 100000;

// Ends every name in the trigram table, so that a phrase ending in it
// matches names that end in the phrase. No name in that table holds it.
constexpr char32_t kEndMark = 0x01;

constexpr char kCreateIndexSql[] =
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value BLOB);"
    // Contentless: the trigrams only. Names go in folded by us, so the
    // tokenizer must not fold again in its own way.
    "CREATE VIRTUAL TABLE names USING fts5(name, content='', columnsize=0, "
    "tokenize='trigram case_sensitive 1');"
    // Names the trigram table cannot carry exactly (see PlainForTrigrams),
    // as kiln_like reads them from the report: never in it, tested by every
    // search instead.
    "CREATE TABLE odd_names (id INTEGER PRIMARY KEY, name TEXT);"
    // How many names of the trigram table end in each extension (folded,
    // after the last dot): the count of a search "*.ext" without reading its
    // matches. Complete when the meta table says "extensions".
    "CREATE TABLE extensions (ext TEXT PRIMARY KEY, n INTEGER) WITHOUT ROWID;"
    // The build merges once at its end: the trigrams pending in memory go
    // out in few large segments, not in thousands merged again and again.
    "INSERT INTO names (names, rank) VALUES ('hashsize', 67108864);"
    "INSERT INTO names (names, rank) VALUES ('automerge', 0);";

// The tree table's rowid is the key of the index and of the search's
// matches: a crafted report could hide it behind a column of that name, or
// have none.
bool HasPlainRowid(sqlite3 *db) {
    if (!Prepare(db, "SELECT rowid FROM struct_drive_table LIMIT 0;"))
        return false;
    SqliteStatement st = Prepare(db, "SELECT count(*) FROM pragma_table_info('struct_drive_table') "
                                     "WHERE lower(name) IN ('rowid', '_rowid_', 'oid');");
    return st && sqlite3_step(st.get()) == SQLITE_ROW && sqlite3_column_int(st.get(), 0) == 0;
}

// Writes cp as UTF-8 at out; past the bytes written (at most four).
char *PutUtf8(char *out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

template <class Bytes>
void AppendUtf8(Bytes &out, char32_t cp) {
    char utf8[4];
    out.append(utf8, PutUtf8(utf8, cp) - utf8);
}

// A character the trigram tokenizer reads back as itself from our UTF-8:
// it stops at NUL, reads surrogates, U+FFFE and U+FFFF as U+FFFD, and
// kEndMark must stay the end of a name.
bool PlainForTrigrams(char32_t c) {
    return c > kEndMark && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) && c != 0xFFFE && c != 0xFFFF;
}

// FoldCase of the characters below it (ASCII, Latin, Greek, Cyrillic and
// more) looked up in a table: folding the names is most of what the build
// does beside SQLite.
constexpr char32_t kTabledFolds = 0x800;

const char32_t *TabledFolds() {
    static const std::array<char32_t, kTabledFolds> folds = [] {
        std::array<char32_t, kTabledFolds> table{};
        for (char32_t c = 0; c < kTabledFolds; ++c)
            table[c] = FoldCase(c);
        return table;
    }();
    return folds.data();
}

// A name as the index holds it: every character folded as kiln_like folds,
// then kEndMark. Any mapping of single characters keeps "contains" true, so
// a name that kiln_like matches always holds the folded runs of its
// pattern. False when a character is not plain: the name then stays out of
// the trigram table.
bool FoldName(const unsigned char *s, int bytes, std::string &out) {
    // Each byte read gives at most one character, of at most four bytes.
    out.resize((static_cast<std::size_t>(bytes) + 1) * 4);
    char *put = out.data();
    const char32_t *folds = TabledFolds();
    bool plain = true;
    const unsigned char *end = s + bytes;
    while (s < end) {
        if (*s < 0x80) {
            const char32_t c = folds[*s++];
            plain = plain && c > kEndMark;
            *put++ = static_cast<char>(c);
            continue;
        }
        char32_t c = ReadUtf8(s, end);
        c = c < kTabledFolds ? folds[c] : FoldCase(c);
        plain = plain && PlainForTrigrams(c);
        put = PutUtf8(put, c);
    }
    put = PutUtf8(put, kEndMark);
    out.resize(static_cast<std::size_t>(put - out.data()));
    return plain;
}

// The runs of three or more literal characters of one pattern (as
// FastSearchPatterns writes it: "%" any run, "_" any one, "\" escapes),
// folded; empty when it has none.
QList<QByteArray> LiteralRuns(const QByteArray &pattern) {
    QList<QByteArray> runs;
    QByteArray run;
    int length = 0;
    bool usable = true;
    const auto endRun = [&] {
        if (length >= 3 && usable)
            runs << run;
        run.clear();
        length = 0;
        usable = true;
    };
    const auto *p = reinterpret_cast<const unsigned char *>(pattern.constData());
    const unsigned char *end = p + pattern.size();
    while (p < end) {
        char32_t c = ReadUtf8(p, end);
        if (c == U'%' || c == U'_') {
            endRun();
            continue;
        }
        if (c == U'\\') {
            if (p >= end)
                return {}; // matches nothing; left to the scan
            c = ReadUtf8(p, end);
        }
        // A NUL cannot stand in the index's query text.
        usable = usable && c != 0;
        AppendUtf8(run, FoldCase(c));
        ++length;
    }
    endRun();
    return runs;
}

QByteArray QuotedPhrase(const QByteArray &run) {
    QByteArray out = "\"";
    for (char c : run) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

// One pattern that is a single run of plain literal characters, folded,
// with nothing or "%" on either side.
struct SingleRun {
    QByteArray run;
    int length = 0; // characters
    bool anyBefore = false;
    bool anyAfter = false;
};

bool ReadSingleRun(const QByteArray &pattern, SingleRun &out) {
    out = {};
    const auto *p = reinterpret_cast<const unsigned char *>(pattern.constData());
    const unsigned char *end = p + pattern.size();
    while (p < end) {
        char32_t c = ReadUtf8(p, end);
        if (c == U'%') {
            (out.length == 0 ? out.anyBefore : out.anyAfter) = true;
            continue;
        }
        if (c == U'_' || out.anyAfter)
            return false;
        if (c == U'\\') {
            if (p >= end)
                return false;
            c = ReadUtf8(p, end);
        }
        c = FoldCase(c);
        if (!PlainForTrigrams(c))
            return false;
        AppendUtf8(out.run, c);
        ++out.length;
    }
    return true;
}

// The FTS5 expression that finds exactly the plain names one pattern
// matches, when it is one run of three or more plain literal characters
// with nothing or "%" on either side; empty otherwise. The run is folded,
// so the trigrams compare what kiln_like compares; "^" holds it to the
// start of the name and kEndMark to the end.
QByteArray ExactPhrase(const QByteArray &pattern) {
    SingleRun one;
    if (!ReadSingleRun(pattern, one) || one.length < 3)
        return {};
    if (!one.anyAfter)
        AppendUtf8(one.run, kEndMark);
    return (one.anyBefore ? "" : "^") + QuotedPhrase(one.run);
}

// The folded extension a pattern "%.ext" asks for, where ext holds no dot
// and the pattern is one the trigrams answer; null otherwise. Its matches
// are the plain names whose folded name has that text after its last dot.
QByteArray ExtensionAskedFor(const QByteArray &pattern) {
    SingleRun one;
    if (!ReadSingleRun(pattern, one) || one.length < 3 || !one.anyBefore || one.anyAfter ||
        !one.run.startsWith('.') || one.run.indexOf('.', 1) >= 0)
        return {};
    return one.run.mid(1);
}

struct Hasher {
    QCryptographicHash hash{QCryptographicHash::Sha256};
    void Add(const char *tag, sqlite3_stmt *st) {
        hash.addData(QByteArrayView(tag));
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const int type = sqlite3_column_type(st, c);
            const auto *bytes = static_cast<const char *>(sqlite3_column_blob(st, c));
            const int n = sqlite3_column_bytes(st, c);
            hash.addData(QByteArray::number(type) + ':' + QByteArray::number(n) + ':');
            if (bytes)
                hash.addData(QByteArrayView(bytes, n));
        }
    }
};

// Runs sql and mixes every row into h; false when it fails.
bool HashRows(sqlite3 *db, const char *sql, Hasher &h, const char *tag, qint64 bind = 0, bool bound = false) {
    SqliteStatement st = Prepare(db, sql);
    if (!st)
        return false;
    if (bound)
        sqlite3_bind_int64(st.get(), 1, bind);
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        h.Add(tag, st.get());
    return rc == SQLITE_DONE;
}

bool ReadInt(sqlite3 *db, const char *sql, qint64 &value) {
    SqliteStatement st = Prepare(db, sql);
    if (!st || sqlite3_step(st.get()) != SQLITE_ROW)
        return false;
    value = sqlite3_column_int64(st.get(), 0);
    return true;
}

// A file removed when it goes out of scope unless kept.
struct WorkFile {
    QString path;
    bool kept = false;
    ~WorkFile() {
        if (kept || path.isEmpty())
            return;
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
    }
};

// What a killed build left beside the index: "<index>.XXXXXX" and its journal.
void RemoveLeftovers(const QString &indexPath) {
    const QFileInfo info(indexPath);
    const QString prefix = info.fileName() + u'.';
    const QDir folder = info.absoluteDir();
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        QString rest = entry.fileName();
        if (!rest.startsWith(prefix))
            continue;
        rest = rest.mid(prefix.size());
        if (rest.endsWith(QStringLiteral("-journal")))
            rest.chop(8);
        if (rest.size() == 6)
            QFile::remove(entry.absoluteFilePath());
    }
}

TNameIndexBuild Failed(QString *error, const QString &why, sqlite3 *db = nullptr) {
    if (error)
        *error = db ? why + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)) : why;
    return TNameIndexBuild::Failed;
}

bool Exec(sqlite3 *db, const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// How many ids lie from first to last: the ids of a damaged report may
// span all 64 bits, so the figure stops at 2^62.
qint64 Span(qint64 first, qint64 last) {
    if (last < first)
        return 0;
    const long double span = static_cast<long double>(last) - static_cast<long double>(first) + 1;
    return span >= 0x1p62L ? (qint64(1) << 62) : static_cast<qint64>(span);
}

// A read transaction on the report, ended on every path.
struct ReadTransaction {
    explicit ReadTransaction(sqlite3 *db) : db(db), began(Exec(db, "BEGIN TRANSACTION;")) {}
    ~ReadTransaction() { End(); }
    void End() {
        if (began)
            Exec(db, "COMMIT;");
        began = false;
    }
    sqlite3 *db;
    bool began;
};

// The extensions of the names put into the trigram table, counted.
class ExtensionCounts {
public:
    // folded: a name as FoldName wrote it, end mark last.
    void Add(std::string_view folded) {
        if (!m_kept)
            return;
        const std::size_t dot = folded.rfind('.');
        if (dot == std::string_view::npos || folded.size() - dot - 2 > std::size_t(kLongestExtension))
            return;
        // Looked up by its bytes in the name: a key is made only for a new one.
        const std::string_view extension = folded.substr(dot + 1, folded.size() - dot - 2);
        // The names of a folder often share their extension: the last one is tried first.
        if (m_last && m_last->first == extension) {
            ++m_last->second;
            return;
        }
        auto known = m_counts.find(extension);
        if (known == m_counts.end())
            known = m_counts.emplace(extension, 0).first;
        ++known->second;
        m_last = &*known;
        if (m_counts.size() > kMostExtensions) {
            m_kept = false;
            m_counts.clear();
            m_last = nullptr;
        }
    }
    // Into the index's tables; a table that was given up is left empty.
    bool Write(sqlite3 *idx) const {
        if (!m_kept)
            return true;
        SqliteStatement insert = Prepare(idx, "INSERT INTO extensions (ext, n) VALUES (?, ?);");
        if (!insert)
            return false;
        for (const auto &[extension, count] : m_counts) {
            sqlite3_reset(insert.get());
            sqlite3_bind_text(insert.get(), 1, extension.data(), static_cast<int>(extension.size()), SQLITE_STATIC);
            sqlite3_bind_int64(insert.get(), 2, count);
            if (sqlite3_step(insert.get()) != SQLITE_DONE)
                return false;
        }
        return Exec(idx, "INSERT INTO meta (key, value) VALUES ('extensions', 1);");
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, qint64, Hash, std::equal_to<>> m_counts;
    std::pair<const std::string, qint64> *m_last = nullptr; // stays valid while its entry does
    bool m_kept = true;
};

// The report's names for the trigram table, read in slices of rowsPerRead
// rows, a read transaction each, so the lock on the report is never held
// for long, and handed on folded. Names the trigrams cannot carry go into
// the table of odd names instead, as they come.
class SlicedNames : public TNameFeed {
public:
    enum class Outcome { Reading, Done, Cancelled, ReadFailed, WriteFailed };

    SlicedNames(sqlite3 *report, sqlite3_stmt *select, sqlite3_stmt *odd, qint64 first, qint64 last,
                int rowsPerRead, const std::atomic_bool &cancel,
                const std::function<void(qint64, qint64)> &progress, ExtensionCounts &extensions)
        : m_report(report), m_select(select), m_odd(odd), m_first(first), m_total(Span(first, last)),
          m_rowsPerRead(rowsPerRead), m_cancel(cancel), m_progress(progress), m_extensions(extensions),
          m_next(first), m_more(last >= first) {}

    bool Next(qint64 &id, const char *&name) override {
        while (m_outcome == Outcome::Reading) {
            if (!m_reading && !BeginSlice())
                return false;
            const int rc = sqlite3_step(m_select);
            if (rc != SQLITE_ROW) {
                EndSlice(rc);
                continue;
            }
            m_rowid = sqlite3_column_int64(m_select, 0);
            if (++m_rows % kRowsBetweenChecks == 0 && m_cancel.load(std::memory_order_relaxed))
                return Stop(Outcome::Cancelled);
            // A NULL name matches no pattern.
            const auto *text = sqlite3_column_text(m_select, 1);
            if (!text)
                continue;
            const int size = sqlite3_column_bytes(m_select, 1);
            // A plain name holds no NUL: its string ends where it does.
            if (FoldName(text, size, m_folded)) {
                m_extensions.Add(m_folded);
                id = m_rowid;
                name = m_folded.c_str();
                return true;
            }
            sqlite3_reset(m_odd);
            sqlite3_bind_int64(m_odd, 1, m_rowid);
            sqlite3_bind_text(m_odd, 2, reinterpret_cast<const char *>(text), size, SQLITE_STATIC);
            if (sqlite3_step(m_odd) != SQLITE_DONE)
                return Stop(Outcome::WriteFailed);
        }
        return false;
    }
    bool Failed() const override { return m_outcome != Outcome::Done; }
    Outcome outcome() const { return m_outcome; }

private:
    bool BeginSlice() {
        if (!m_more)
            return Stop(Outcome::Done);
        if (m_cancel.load(std::memory_order_relaxed))
            return Stop(Outcome::Cancelled);
        m_reading.emplace(m_report);
        if (!m_reading->began)
            return Stop(Outcome::ReadFailed);
        sqlite3_reset(m_select);
        sqlite3_bind_int64(m_select, 1, m_next);
        sqlite3_bind_int64(m_select, 2, m_rowsPerRead);
        m_rows = 0;
        m_rowid = m_next;
        return true;
    }
    void EndSlice(int rc) {
        if (rc != SQLITE_DONE) {
            Stop(Outcome::ReadFailed);
            return;
        }
        m_more = m_rows == m_rowsPerRead && m_rowid < std::numeric_limits<qint64>::max();
        // The next slice begins at the row after the last one read.
        m_next = m_rowid + (m_more ? 1 : 0);
        m_reading.reset();
        // Between slices, with the report free.
        if (m_more && m_progress)
            m_progress(std::min(Span(m_first, m_rowid), m_total), m_total);
    }
    bool Stop(Outcome outcome) {
        m_outcome = outcome;
        sqlite3_reset(m_select);
        m_reading.reset();
        return false;
    }

    sqlite3 *m_report;
    sqlite3_stmt *m_select;
    sqlite3_stmt *m_odd;
    const qint64 m_first;
    const qint64 m_total;
    const int m_rowsPerRead;
    const std::atomic_bool &m_cancel;
    const std::function<void(qint64, qint64)> &m_progress;
    ExtensionCounts &m_extensions;
    std::optional<ReadTransaction> m_reading;
    std::string m_folded;
    qint64 m_next;
    qint64 m_rowid = 0;
    int m_rows = 0;
    bool m_more;
    Outcome m_outcome = Outcome::Reading;
};

} // namespace

QString NameIndexFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/name-index");
}

void PruneNameIndexes(const QString &folder, int keep) {
    QFileInfoList indexes = QDir(folder).entryInfoList({QStringLiteral("*.names")}, QDir::Files | QDir::NoSymLinks,
                                                       QDir::Time);
    for (qsizetype i = std::max(keep, 0); i < indexes.size(); ++i)
        QFile::remove(indexes[i].absoluteFilePath());
}

QString NameIndexPathFor(const QString &reportPath, const QString &folder) {
    const QByteArray key = QFileInfo(reportPath).absoluteFilePath().toUtf8();
    const QByteArray name = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32);
    return folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".names");
}

QByteArray ReportFingerprint(sqlite3 *db) {
    if (!db || !HasPlainRowid(db))
        return {};
    Hasher h;
    qint64 first = 0, last = 0;
    // min() and max() each alone are one step down the tree; together they would scan it.
    const bool bounds = ReadInt(db, "SELECT ifnull(min(rowid), 0) FROM struct_drive_table;", first) &&
                        ReadInt(db, "SELECT ifnull(max(rowid), 0) FROM struct_drive_table;", last);
    if (!bounds ||
        !HashRows(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'struct_drive_table';", h,
                  "schema"))
        return {};
    h.hash.addData(QByteArray::number(first) + ',' + QByteArray::number(last));
    for (int i = 0; i < kSampleRows; ++i) {
        const qint64 at = first + static_cast<qint64>(static_cast<long double>(last - first) * i / (kSampleRows - 1));
        if (!HashRows(db,
                      "SELECT rowid, ID_FILE, ID_PARENT, IS_FOLDER, F_NAME FROM struct_drive_table "
                      "WHERE rowid >= ? ORDER BY rowid LIMIT 1;",
                      h, "row", at, true))
            return {};
    }
    // A report without the table still has names; its facts then add nothing.
    HashRows(db, "SELECT field_Name, value FROM information ORDER BY rowid;", h, "fact");
    return h.hash.result();
}

TNameIndexBuild BuildNameIndex(const QString &reportPath, const QString &indexPath, const std::atomic_bool &cancel,
                               const std::function<void(qint64, qint64)> &progress, QString *error,
                               int rowsPerRead) {
    rowsPerRead = std::max(rowsPerRead, 1);
    const QFileInfo target(indexPath);
    if (!QDir().mkpath(target.absolutePath()))
        return Failed(error, QStringLiteral("Cannot create ") + target.absolutePath());
    // One build of an index at a time: a second window on the same report
    // waits for the first one's build instead of clearing its work away.
    QLockFile building(indexPath + QStringLiteral(".lock"));
    building.setStaleLockTime(0); // a long build is not a dead one
    while (!building.tryLock(kLockWaitMs)) {
        if (cancel.load())
            return TNameIndexBuild::Cancelled;
        if (building.error() != QLockFile::LockFailedError)
            return Failed(error, QStringLiteral("Cannot lock ") + building.fileName());
    }
    RemoveLeftovers(indexPath);

    int rc = SQLITE_OK;
    SqliteConnection report = OpenReadOnlyConnection(reportPath, &rc);
    if (rc != SQLITE_OK)
        return Failed(error, QStringLiteral("Cannot open ") + reportPath, report.get());
    // A viewer saving into the report holds it for a moment only.
    sqlite3_busy_timeout(report.get(), kReportBusyMs);
    // The build waited for may have left just what is wanted.
    if (TNameIndex::Open(report.get(), indexPath)) {
        if (progress)
            progress(1, 1);
        return TNameIndexBuild::Built;
    }
    QByteArray fingerprint;
    qint64 first = 0, last = 0;
    {
        ReadTransaction reading(report.get());
        fingerprint = ReportFingerprint(report.get());
        if (!reading.began || fingerprint.isEmpty() ||
            !ReadInt(report.get(), "SELECT ifnull(min(rowid), 0) FROM struct_drive_table;", first) ||
            !ReadInt(report.get(), "SELECT ifnull(max(rowid), 0) FROM struct_drive_table;", last))
            return Failed(error, QStringLiteral("Cannot read the names of ") + reportPath, report.get());
    }

    WorkFile work;
    {
        QTemporaryFile file(indexPath + QStringLiteral(".XXXXXX"));
        file.setAutoRemove(false);
        if (!file.open())
            return Failed(error, QStringLiteral("Cannot create ") + file.fileTemplate());
        work.path = file.fileName();
    }
    {
        SqliteConnection index = OpenConnection(work.path, &rc);
        if (rc != SQLITE_OK)
            return Failed(error, QStringLiteral("Cannot open ") + work.path, index.get());
        sqlite3 *idx = index.get();
        // A failed build is thrown away whole: the journal only serves a rollback.
        if (!Exec(idx, "PRAGMA journal_mode=MEMORY; PRAGMA cache_size=-65536;") ||
            !Exec(idx, "BEGIN TRANSACTION;") || !Exec(idx, kCreateIndexSql))
            return Failed(error, QStringLiteral("Cannot write ") + work.path, idx);

        SqliteStatement select = Prepare(report.get(), "SELECT rowid, F_NAME FROM struct_drive_table "
                                                       "WHERE rowid >= ? ORDER BY rowid LIMIT ?;");
        SqliteStatement odd = Prepare(idx, "INSERT INTO odd_names (id, name) VALUES (?, ?);");
        SqliteStatement insert =
            EnsureNameFeed(idx) ? Prepare(idx, "INSERT INTO names (rowid, name) SELECT id, name FROM kiln_name_feed(?);")
                                : nullptr;
        if (!select || !insert || !odd)
            return Failed(error, QStringLiteral("Cannot index ") + reportPath, select ? idx : report.get());
        ExtensionCounts extensions;
        SlicedNames names(report.get(), select.get(), odd.get(), first, last, rowsPerRead, cancel, progress,
                          extensions);
        BindNameFeed(insert.get(), 1, &names);
        rc = sqlite3_step(insert.get());
        switch (names.outcome()) {
        case SlicedNames::Outcome::Cancelled:
            return TNameIndexBuild::Cancelled;
        case SlicedNames::Outcome::ReadFailed:
            return Failed(error, QStringLiteral("Cannot read the names of ") + reportPath, report.get());
        default:
            if (rc != SQLITE_DONE || names.outcome() != SlicedNames::Outcome::Done)
                return Failed(error, QStringLiteral("Cannot write ") + work.path, idx);
        }
        insert.reset();
        odd.reset();
        select.reset();
        if (cancel.load())
            return TNameIndexBuild::Cancelled;
        {
            // Names read in slices belong together only if nothing changed meanwhile.
            ReadTransaction reading(report.get());
            if (ReportFingerprint(report.get()) != fingerprint)
                return Failed(error, QStringLiteral("The report changed while its names were indexed: ") +
                                         reportPath);
        }

        SqliteStatement meta = Prepare(idx, "INSERT INTO meta (key, value) VALUES ('fingerprint', ?), "
                                            "('format', ?);");
        if (!meta)
            return Failed(error, QStringLiteral("Cannot write ") + work.path, idx);
        sqlite3_bind_blob(meta.get(), 1, fingerprint.constData(), static_cast<int>(fingerprint.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(meta.get(), 2, kIndexFormat, -1, SQLITE_STATIC);
        // Merged into one segment: a query then reads one b-tree, not dozens.
        if (sqlite3_step(meta.get()) != SQLITE_DONE || !extensions.Write(idx) ||
            !Exec(idx, "INSERT INTO names (names) VALUES ('optimize');") || !Exec(idx, "COMMIT;"))
            return Failed(error, QStringLiteral("Cannot write ") + work.path, idx);
        meta.reset();
        if (sqlite3_close(index.release()) != SQLITE_OK)
            return Failed(error, QStringLiteral("Cannot close ") + work.path);
    }
    if (cancel.load())
        return TNameIndexBuild::Cancelled;
    QString why;
    if (!ReplaceFile(work.path, indexPath, &why))
        return Failed(error, QStringLiteral("Cannot rename into ") + indexPath + QStringLiteral(": ") + why);
    work.kept = true;
    PruneNameIndexes(target.absolutePath(), kIndexesKept);
    if (progress)
        progress(Span(first, last), Span(first, last));
    return TNameIndexBuild::Built;
}

namespace {

// A value of the index's meta table; empty when it has none.
QByteArray MetaValue(sqlite3 *index, const char *key) {
    SqliteStatement st = Prepare(index, "SELECT value FROM meta WHERE key = ?;");
    if (!st)
        return {};
    sqlite3_bind_text(st.get(), 1, key, -1, SQLITE_STATIC);
    if (sqlite3_step(st.get()) != SQLITE_ROW)
        return {};
    return QByteArray(static_cast<const char *>(sqlite3_column_blob(st.get(), 0)), sqlite3_column_bytes(st.get(), 0));
}

} // namespace

TNameIndex::TNameIndex(SqliteConnection db, bool countsExtensions)
    : m_db(db.release(), SqliteCloser()), m_countsExtensions(countsExtensions) {}

std::unique_ptr<TNameIndex> TNameIndex::Open(sqlite3 *db, const QString &indexPath) {
    if (!QFileInfo(indexPath).isFile())
        return nullptr;
    const QByteArray fingerprint = ReportFingerprint(db);
    int rc = SQLITE_OK;
    SqliteConnection index = OpenReadOnlyConnection(indexPath, &rc);
    const bool current = rc == SQLITE_OK && MetaValue(index.get(), "format") == kIndexFormat &&
                         MetaValue(index.get(), "fingerprint") == fingerprint;
    if (!fingerprint.isEmpty() && current) {
        // Used now: the last to be pruned.
        QFile file(indexPath);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        const bool countsExtensions = MetaValue(index.get(), "extensions") == "1";
        return std::unique_ptr<TNameIndex>(new TNameIndex(std::move(index), countsExtensions));
    }
    // Another state of the report, an index of another format, or no index
    // at all: never used again.
    index.reset();
    if (!fingerprint.isEmpty())
        QFile::remove(indexPath);
    return nullptr;
}

QByteArray TNameIndex::MatchExpression(const QString &text) {
    QByteArray expression;
    for (const QString &pattern : FastSearchPatterns(text)) {
        const QList<QByteArray> runs = LiteralRuns(ToDbText(pattern));
        if (runs.isEmpty())
            return {};
        QByteArray all;
        for (const QByteArray &run : runs)
            all += (all.isEmpty() ? "" : " AND ") + QuotedPhrase(run);
        expression += (expression.isEmpty() ? "(" : " OR (") + all + ')';
    }
    return expression;
}

namespace {

// Steps st, which gives ascending ids in its first column, into ids.
bool ReadIds(sqlite3_stmt *st, std::vector<qint64> &ids) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(st, 0));
    return rc == SQLITE_DONE;
}

// "(kiln_like(?, name) OR ...)": one test of name per pattern, whose
// patterns bind from the first "?" on.
QByteArray MatchesAny(const char *name, const QStringList &patterns) {
    QByteArray any = "(";
    for (qsizetype i = 0; i < patterns.size(); ++i)
        any += QByteArray(i ? " OR " : "") + "kiln_like(?, " + name + ')';
    return any + ')';
}

bool BindPatterns(sqlite3_stmt *st, int first, const QStringList &patterns) {
    for (const QString &pattern : patterns) {
        if (BindText(st, first++, pattern) != SQLITE_OK)
            return false;
    }
    return true;
}

// The ids of the names kept out of the trigram table that kiln_like
// matches with one of patterns, ascending.
bool OddMatches(sqlite3 *index, const QStringList &patterns, std::vector<qint64> &ids) {
    const QByteArray sql = "SELECT id FROM odd_names WHERE " + MatchesAny("name", patterns) + " ORDER BY id;";
    SqliteStatement st = Prepare(index, sql.constData());
    return st && BindPatterns(st.get(), 1, patterns) && ReadIds(st.get(), ids);
}

// The candidates, ascending, whose names in the report on db kiln_like
// matches with one of patterns: each is looked up by its rowid, in order.
bool TestedInReport(sqlite3 *db, const std::vector<qint64> &candidates, const QStringList &patterns,
                    std::vector<qint64> &ids) {
    if (candidates.empty())
        return true;
    // The candidates lead: a plan that tested every name first would be a scan.
    const QByteArray sql = "SELECT c.value FROM kiln_rowids(?) AS c CROSS JOIN struct_drive_table AS t "
                           "ON t.rowid = c.value WHERE " +
                           MatchesAny("t.F_NAME", patterns) + ';';
    SqliteStatement st = Prepare(db, sql.constData());
    const QByteArray packed = PackRowids(candidates);
    return st &&
           sqlite3_bind_blob(st.get(), 1, packed.constData(), static_cast<int>(packed.size()), SQLITE_STATIC) ==
               SQLITE_OK &&
           BindPatterns(st.get(), 2, patterns) && ReadIds(st.get(), ids);
}

} // namespace

bool TNameIndex::Matches(sqlite3 *db, const QString &text, std::vector<qint64> &ids,
                         const std::atomic_bool *cancel) const {
    ids.clear();
    // Esc reaches the index's own connection too; the test of candidates on
    // db stops by the handler its owner set there, as the scan does.
    SearchCancelScope cancelling(m_db.get(), cancel, 100);
    const QByteArray expression = MatchExpression(text);
    if (expression.isEmpty() || !EnsureSearchFunctions(m_db.get()))
        return false;
    const QStringList patterns = FastSearchPatterns(text);
    QByteArray exact;
    for (const QString &pattern : patterns) {
        const QByteArray phrase = ExactPhrase(ToDbText(pattern));
        if (phrase.isEmpty()) {
            exact.clear();
            break;
        }
        exact += (exact.isEmpty() ? "(" : " OR (") + phrase + ')';
    }
    // The trigram table answers such patterns exactly, with no name to
    // test; the candidates of any other are tested by kiln_like with the
    // scan's own patterns on the names in the report.
    SqliteStatement st = Prepare(m_db.get(), "SELECT rowid FROM names WHERE names MATCH ? ORDER BY rowid;");
    if (!st)
        return false;
    const QByteArray &match = exact.isEmpty() ? expression : exact;
    sqlite3_bind_text(st.get(), 1, match.constData(), static_cast<int>(match.size()), SQLITE_STATIC);
    if (exact.isEmpty()) {
        std::vector<qint64> candidates;
        if (!ReadIds(st.get(), candidates) || (cancel && cancel->load()) || !EnsureSearchFunctions(db) ||
            !TestedInReport(db, candidates, patterns, ids))
            return false;
    } else if (!ReadIds(st.get(), ids)) {
        return false;
    }
    // Names kept out of the trigram table are tested one by one; they are
    // disjoint from its rows, so the two ascending lists merge.
    std::vector<qint64> odd;
    if (!OddMatches(m_db.get(), patterns, odd))
        return false;
    if (!odd.empty()) {
        const auto middle = static_cast<std::ptrdiff_t>(ids.size());
        ids.insert(ids.end(), odd.begin(), odd.end());
        std::inplace_merge(ids.begin(), ids.begin() + middle, ids.end());
    }
    return true;
}

namespace {

// The matches of one phrase on the trigram table, merged with the odd names
// that matched, ascending; read as the report's statement asks.
class PhraseMatches : public TRowidSource {
public:
    PhraseMatches(std::shared_ptr<sqlite3> db, SqliteStatement phrase, std::vector<qint64> odd)
        : m_db(std::move(db)), m_phrase(std::move(phrase)), m_odd(std::move(odd)) {}

    bool Rewind() override {
        sqlite3_reset(m_phrase.get());
        m_nextOdd = 0;
        m_failed = false;
        return StepPhrase();
    }
    bool Next(qint64 &id) override {
        if (m_failed)
            return false;
        const bool fromOdd = m_nextOdd < m_odd.size() && (!m_hasPhraseId || m_odd[m_nextOdd] < m_phraseId);
        if (fromOdd) {
            id = m_odd[m_nextOdd++];
            return true;
        }
        if (!m_hasPhraseId)
            return false;
        id = m_phraseId;
        return StepPhrase();
    }
    bool Failed() const override { return m_failed; }

private:
    // Moves to the phrase's next match; false only when reading failed.
    bool StepPhrase() {
        const int rc = sqlite3_step(m_phrase.get());
        m_hasPhraseId = rc == SQLITE_ROW;
        if (m_hasPhraseId)
            m_phraseId = sqlite3_column_int64(m_phrase.get(), 0);
        m_failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
        return !m_failed;
    }

    std::shared_ptr<sqlite3> m_db; // declared first: closed after the statement
    SqliteStatement m_phrase;
    std::vector<qint64> m_odd;
    size_t m_nextOdd = 0;
    qint64 m_phraseId = 0;
    bool m_hasPhraseId = false;
    bool m_failed = false;
};

} // namespace

std::shared_ptr<TRowidSource> TNameIndex::CountedMatches(const QString &text, qint64 &count,
                                                         const std::atomic_bool *cancel) const {
    const QStringList patterns = FastSearchPatterns(text);
    if (!m_countsExtensions || patterns.size() != 1)
        return nullptr;
    const QByteArray pattern = ToDbText(patterns.first());
    const QByteArray extension = ExtensionAskedFor(pattern);
    const QByteArray phrase = ExactPhrase(pattern);
    if (extension.isNull() || extension.size() > kLongestExtension || phrase.isEmpty() ||
        !EnsureSearchFunctions(m_db.get()))
        return nullptr;
    SearchCancelScope cancelling(m_db.get(), cancel, 100);
    SqliteStatement counted = Prepare(m_db.get(), "SELECT ifnull((SELECT n FROM extensions WHERE ext = ?), 0);");
    SqliteStatement matches = Prepare(m_db.get(), "SELECT rowid FROM names WHERE names MATCH ? ORDER BY rowid;");
    std::vector<qint64> odd;
    if (!counted || !matches || !OddMatches(m_db.get(), patterns, odd))
        return nullptr;
    sqlite3_bind_text(counted.get(), 1, extension.constData(), static_cast<int>(extension.size()), SQLITE_STATIC);
    if (sqlite3_step(counted.get()) != SQLITE_ROW || (cancel && cancel->load()))
        return nullptr;
    count = sqlite3_column_int64(counted.get(), 0) + static_cast<qint64>(odd.size());
    sqlite3_bind_text(matches.get(), 1, phrase.constData(), static_cast<int>(phrase.size()), SQLITE_TRANSIENT);
    return std::make_shared<PhraseMatches>(m_db, std::move(matches), std::move(odd));
}

// The index's matches, in the scan's order, arrive counted (the first "?")
// in kiln_rowids' argument (the second): the pages follow them into the table.
constexpr char kCountedHitsSql[] =
    ", ? FROM kiln_rowids(?) AS hits CROSS JOIN struct_drive_table AS sdt ON sdt.rowid = hits.value WHERE "
    "(sdt.ID_FILE IS NOT -1);";

TSearchQuery BuildCountedFastSearchQuery(sqlite3 *db, const QString &text, const TNameIndex *index,
                                         bool *usedIndex, const std::atomic_bool *cancel) {
    TSearchQuery q;
    QByteArray conditions;
    for (const QString &pattern : FastSearchPatterns(text)) {
        conditions += "kiln_like(?, sdt.F_NAME) or ";
        q.params << QVariant(pattern);
    }
    conditions.chop(4);
    const QList<QVariant> patterns = q.params;
    if (usedIndex)
        *usedIndex = false;
    if (!HasPlainRowid(db)) {
        // Nothing to collect the matches by: the rows themselves are counted.
        q.text = QByteArray(kSearchColumns) + ", count(*) OVER () FROM struct_drive_table AS sdt WHERE (" +
                 conditions + ") AND " + kNotReservedRow + ";";
        return q;
    }
    // The index knows names only: a reserved row among its matches, which
    // the pages leave out, leaves the count too.
    const auto reservedMatches = [&] {
        TSearchQuery reserved;
        reserved.text = "SELECT count(*) FROM struct_drive_table AS sdt WHERE sdt.ID_FILE = -1 AND (" + conditions + ");";
        reserved.params = patterns;
        SqliteStatement st = PrepareSearch(db, reserved);
        return st && sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
    };
    qint64 count = 0;
    if (std::shared_ptr<TRowidSource> rows = index ? index->CountedMatches(text, count, cancel) : nullptr) {
        if (usedIndex)
            *usedIndex = true;
        q.text = QByteArray(kSearchColumns) + kCountedHitsSql;
        q.params = {QVariant(std::max<qint64>(0, count - reservedMatches()))};
        q.rows = std::move(rows);
        return q;
    }
    std::vector<qint64> matches;
    const bool indexed = index && index->Matches(db, text, matches, cancel);
    if (usedIndex)
        *usedIndex = indexed;
    if (indexed) {
        q.text = QByteArray(kSearchColumns) + kCountedHitsSql;
        q.params = {QVariant(std::max<qint64>(0, static_cast<qint64>(matches.size()) - reservedMatches())),
                    QVariant(PackRowids(matches))};
        return q;
    }
    // The matches are collected once, as rowids in the scan's order; the
    // count reads them and the pages follow them into the table.
    q.text = "WITH hits(r) AS MATERIALIZED (SELECT sdt.rowid FROM struct_drive_table AS sdt WHERE (" + conditions +
             ") AND " + kNotReservedRow + ") " + kSearchColumns +
             ", (SELECT count(*) FROM hits) FROM hits CROSS JOIN struct_drive_table AS sdt ON sdt.rowid = hits.r;";
    return q;
}

TNameIndexThread::TNameIndexThread(const QString &reportPath, const QString &indexPath, Receivers receivers)
    : m_report(reportPath), m_index(indexPath), m_receivers(std::move(receivers)) {}

TNameIndexThread::~TNameIndexThread() {
    Cancel();
    m_lifetime.Join(*this);
}

void TNameIndexThread::Start(QThread::Priority priority) {
    m_lifetime.Start(*this);
    setPriority(priority);
}

void TNameIndexThread::run() {
    m_lifetime.Begin();
    TNameIndexBuild result = TNameIndexBuild::Failed;
    qint64 shown = -1;
    // Nothing may leave a thread's run by an exception.
    try {
        result = BuildNameIndex(m_report, m_index, m_cancel, [&](qint64 done, qint64 total) {
            const qint64 percent = total > 0 ? done * 100 / total : 100;
            if (percent != shown && m_receivers.progress) {
                shown = percent;
                PostToOwner(m_receivers.owner, [tell = m_receivers.progress, done, total] { tell(done, total); });
            }
        });
    } catch (...) {
        result = TNameIndexBuild::Failed;
    }
    if (m_receivers.finished)
        PostToOwner(m_receivers.owner, [tell = m_receivers.finished, result] { tell(result); });
    m_lifetime.End();
}
