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
//                              PackRowids), one row each, in the blob's order.
//
// All are pure, deterministic and bounded by their input, so a crafted
// report whose schema names them gains nothing: they read only their
// arguments and write nothing.
#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QtGlobal>

#include <vector>

struct sqlite3;

// Registers the functions on db once; true when they are available.
bool EnsureSearchFunctions(sqlite3 *db);

// The blob kiln_rowids reads: the integers in native byte order.
QByteArray PackRowids(const std::vector<qint64> &ids);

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
