#pragma once
// SQL functions the searches need beyond SQLite's own: a LIKE that ignores
// case for every cased letter, and the dates of a report read as the file
// list reads them, whichever of the two stored forms a row uses.
//
//   kiln_like(pattern, name)   1 when name matches pattern, 0 when not, NULL
//                              when either is NULL. "%" any run, "_" any one
//                              character, "\" makes the next one literal;
//                              letters compare by Unicode simple case folding.
//   kiln_report_date(text)     the date-time the list shows for text, as the
//                              integer yyyymmddhhmmss.
//   kiln_rowids(ids)           a table of one column, value: the 64-bit
//                              integers packed in the blob ids (see
//                              PackRowids), one row each, in the blob's order;
//                              or those a bound TRowidSource hands on.
//
// All are pure, deterministic and bounded by their input, so a crafted
// report whose schema names them gains nothing: they read only their
// arguments and write nothing.
#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QtGlobal>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Registers the functions on db once; true when they are available.
bool EnsureSearchFunctions(sqlite3 *db);

// The blob kiln_rowids reads: the integers in native byte order.
QByteArray PackRowids(const std::vector<qint64> &ids);

// Ids kiln_rowids reads on demand in place of a blob: a search that knows
// its count reads only the ids of the rows it shows.
class TRowidSource {
public:
    virtual ~TRowidSource() = default;
    // Back before the first id; false when that failed.
    virtual bool Rewind() = 0;
    // The next id; false at the end or on a failure (then Failed()).
    virtual bool Next(qint64 &id) = 0;
    virtual bool Failed() const = 0;
};

// Binds source as kiln_rowids' argument at parameter index of st, which keeps
// it until it is finalized or bound again. SQLite's result code.
int BindRowidSource(sqlite3_stmt *st, int index, std::shared_ptr<TRowidSource> source);

// The simple case folding of one code point.
char32_t FoldCase(char32_t c);

// One code point at s, s moved past it, read as kiln_like reads names and
// patterns (the name index reads them the same way).
char32_t ReadUtf8(const unsigned char *&s, const unsigned char *end);

// kiln_like on UTF-8 texts (not NUL-terminated).
bool NameLike(const char *pattern, qsizetype patternBytes, const char *name, qsizetype nameBytes);

// The integer yyyymmddhhmmss of a date and a time.
qint64 DateKey(const QDate &date, const QTime &time);

// kiln_report_date on a UTF-8 text; text null reads as an empty text.
qint64 ReportDateKey(const char *text, qsizetype bytes);
