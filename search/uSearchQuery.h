#pragma once
// The statements of both searches as plain functions: the fast search's
// patterns and text, the extended search's query builder, preparing with
// bound values and counting. User text only ever reaches SQL as a bound value.
#include "report/SqliteHandles.h"
#include "report/TreeRow.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <memory>

class TRowidSource;

// The columns both searches select, in the order the page loader reads them.
// A row with the root's identifier is left out of every list (see
// IsReservedRowId): the searches neither show nor count it.
inline constexpr const char *kNotReservedRow = "(ID_FILE IS NOT -1)";

inline constexpr const char *kSearchColumns = TreeSelectText<TreeSelect::Search>();

// A statement text with its values for the "?" placeholders, in order: a
// QString binds as text, a QByteArray as a blob, a qint64 as a 64-bit integer;
// rows, when set, binds to the placeholder after them (kiln_rowids' argument).
struct TSearchQuery {
    QByteArray text;
    QList<QVariant> params;
    std::shared_ptr<TRowidSource> rows;
};

// The escape character of every name pattern (see kiln_like).
inline constexpr char16_t kLikeEscape = u'\\';

// Fast search. "*" stands for any run of characters, "?" and "_" for any one
// character; every other character, "%" included, stands for itself.
// The text is cut at ";" and "," (trimmed parts, empty ones too); a text
// without separators is one pattern exactly as typed. No "%" is added.
// Letters match without regard to case, Cyrillic, Greek and accented ones
// too (simple case folding).
QStringList FastSearchPatterns(const QString &text);
TSearchQuery BuildFastSearchQuery(const QString &text);

// A date range of the date list: first and last day, kind 0 creation,
// 1 modification, 2 last access.
struct TStartEndDate {
    QDate start;
    QDate end;
    quint8 kind = 1;
};

// The extended search dialog's values, as the query builder reads them.
struct TSearchSettings {
    int deleted = 0;      // 0 all, 1 deleted only, 2 not deleted only
    int scope = 0;        // 0 everywhere, 1 in the folder, 2 in the folder and below
    qint64 folderId = -1; // the folder focused when the dialog was opened
    bool useSize = false;
    QString minSizeText;
    int minSizeUnit = 1; // 0 Byte, 1 KB, 2 MB, 3 GB
    QString maxSizeText;
    int maxSizeUnit = 1;
    bool useDate = false;
    QList<TStartEndDate> dates; // the date list; when empty the pickers' range counts
    TStartEndDate pickers;      // start and end of the pickers, kind of the selected item
    bool useName = false;
    QStringList include;
    QStringList exclude;
};

// A name of the include or exclude list as its pattern: contained anywhere in
// the name, "*" for any run of characters, "?" for any one, everything else
// ("_" and "%" too) literal, letters without regard to case.
QString ExtendedNamePattern(const QString &entry);

// Reads text as a whole 64-bit decimal integer: leading blanks and a sign
// allowed, nothing after the digits. False for an empty text or overflow.
bool ReadInt64(const QString &text, qint64 &value);

// The statement of the extended search. db serves the sub-folder collection
// of scope 2 (may be null: no sub-folders).
TSearchQuery BuildSearchQuery(sqlite3 *db, const TSearchSettings &settings);

// Prepares the text on db and binds its values; empty when db rejects it.
// Makes the search functions (search/uSearchFunctions.h) available on db first.
SqliteStatement PrepareSearch(sqlite3 *db, const TSearchQuery &query);

// Steps the statement until it answers anything but a row; the number of
// rows. A missing statement counts 0. The statement is left at its end, so
// the next step runs it again from the first row. lastStep (may be null)
// gets the step's last answer: SQLITE_DONE unless it failed or was stopped.
qint64 CountSearchRows(sqlite3_stmt *statement, int *lastStep = nullptr);

// The shown-range label after a page: previous is the text of the label
// before the page, nodes the file list's node count (select-all row included).
QString ShownRangeText(const QString &previous, int nodes);
