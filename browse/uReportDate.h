#pragma once
// Date-times of the report: a double day number (whole days since
// 30 December 1899 plus the fraction of the day, local wall-clock time).
#include <QDateTime>
#include <QString>

struct sqlite3_stmt;

// Day number of a local date and time; dates before the epoch carry the
// time fraction away from zero, as the day numbers of the producer do.
double ToDayNumber(const QDate &date, const QTime &time);
double ToDayNumber(const QDateTime &local);
QDateTime FromDayNumber(double day);

// A report date text, "yyyy-mm-dd hh:mm:ss" or "dd.mm.yyyy hh:mm:ss", as a
// day number; an unreadable text gives 1 January 1980 00:00:00.
double ParseReportDate(const QString &text);
// The same from the UTF-8 bytes of a column: the two full 19-character forms
// are read without building a string (the loaders read three per row).
double ParseReportDate(const char *utf8, int bytes);
// The date text in a column of the current row (NULL reads as unreadable).
double ColumnReportDate(sqlite3_stmt *row, int column);

// Short date, a blank and the long time of the user's locale; the blank and
// the time are left out at midnight.
QString DateTimeText(double day);
