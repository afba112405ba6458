/*
 * Turns what the user typed into SQL text with positional parameters for the report's
 * struct_drive_table. Name patterns go to kiln_like, dates go to kiln_report_date, and sizes are
 * compared as plain integers. TSearchQuery carries the text and its parameters in order.
 * PrepareSearch then binds those parameters by type, and binds the query's row source last.
 * CountSearchRows and ShownRangeText serve the paging of results.
 */
#include "search/uSearchQuery.h"

#include "browse/uTextHelpers.h"
#include "report/TextConvert.h"
#include "report/uCheckHelper.h"
#include "search/uSearchFunctions.h"

#include <QtNumeric>

#include <limits>
#include <sqlite3.h>

namespace {

// Escapes the characters LIKE would read as wildcards or as the escape
// itself, except those listed in keep; "*" becomes "%" and "?" becomes "_",
// as in Windows file dialogs (no Windows name holds either).
QString LikePattern(const QString &text, const QString &keep) {
    // Both fast search and extended search use this. Fast search keeps "_" as a one-character
    // wildcard, while the extended search escapes it so it matches a literal underscore. For
    // example, "a_b*" gives "a_b%" in fast search and "a\_b%" in the extended search, written with
    // the escape character.
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == u'*') {
            out += u'%';
        } else if (c == u'?') {
            out += u'_';
        } else if ((c == u'%' || c == u'_' || c == QChar(kLikeEscape)) && !keep.contains(c)) {
            out += QChar(kLikeEscape);
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// A name condition: the pattern is bound, the name column follows.
QByteArray NameMatch(const char *column) { return QByteArray("kiln_like(?, ") + column + ")"; }

// Qt's checked arithmetic rather than compiler builtins, which MSVC lacks.
qint64 SaturatedProduct(qint64 v, qint64 unit) {
    // The unit is always positive, so the sign of v alone decides which limit an overflow clamps
    // to. For example, 9000000000000000000 times 1024 gives the maximum qint64.
    qint64 product = 0;
    if (qMulOverflow(v, unit, &product))
        return v < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return product;
}

// Both stored date forms are read by kiln_report_date, so a range compares
// the same date-times the list shows.
void AppendDateRange(TSearchQuery &q, const TStartEndDate &range) {
    static constexpr TreeColumn columns[] = {TreeColumn::Created, TreeColumn::Updated, TreeColumn::Accessed};
    // Kinds 0, 1 and 2 choose Created, Updated and Accessed. Any other kind falls back to Updated.
    const char *column = TreeColumnName(columns[range.kind <= 2 ? range.kind : 1]);
    q.text += QByteArray("(kiln_report_date(") + column + ") BETWEEN ? AND ?) and ";
    // The end day is taken up to 23:59:59, so the range includes both the first and the last day
    // in full. For example, 2020-01-01 gives 20200101000000 for the start and 20200101235959 for
    // the end.
    q.params << QVariant(DateKey(range.start, QTime(0, 0, 0))) << QVariant(DateKey(range.end, QTime(23, 59, 59)));
}

void AppendSizeBound(TSearchQuery &q, const QString &text, int unitIndex, const char *op) {
    qint64 v = 0;
    // Text that does not read as a whole integer adds no condition and no parameter.
    if (!ReadInt64(text, v))
        return;
    qint64 unit = 1;
    // Each unit step multiplies by 1024, with at most three steps. For example, "2" with unit
    // index 2 becomes 2 × 1048576 = 2097152 bytes.
    for (int i = 0; i < unitIndex && i < 3; ++i)
        unit *= 1024;
    q.text += QByteArray("(F_SIZE ") + op + " ?) and ";
    q.params << QVariant(SaturatedProduct(v, unit));
}

// Builds one parenthesised group with no trailing " and ", so it closes the chain of conditions
// before it. chop(3) removes "or " and leaves a space. With include [a] and exclude [b] the result
// is "(kiln_like(?, F_NAME) ) and not ( kiln_like(?, F_NAME) )". With only exclude [b] it is "(
// not ( kiln_like(?, F_NAME) ))".
void AppendNames(TSearchQuery &q, const QStringList &include, const QStringList &exclude) {
    const QByteArray term = NameMatch("F_NAME") + " or ";
    q.text += "(";
    for (const QString &entry : include) {
        q.text += term;
        q.params << QVariant(ExtendedNamePattern(entry));
    }
    if (!include.isEmpty()) {
        q.text.chop(3);
        if (!exclude.isEmpty())
            q.text += ") and not ( ";
    } else if (!exclude.isEmpty()) {
        q.text += " not ( ";
    }
    for (const QString &entry : exclude) {
        q.text += term;
        q.params << QVariant(ExtendedNamePattern(entry));
    }
    if (!exclude.isEmpty()) {
        q.text.chop(3);
        if (include.isEmpty())
            q.text += ")";
    }
    q.text += ")";
}

} // namespace

// Splits the text at ";" and ",". Each piece is matched against the whole name, so a user who
// wants a partial match must type "*" in the piece.
QStringList FastSearchPatterns(const QString &text) {
    QStringList patterns = SplitText(text, QStringLiteral(";,"));
    for (QString &p : patterns)
        p = LikePattern(p, QStringLiteral("_"));
    return patterns;
}

TSearchQuery BuildFastSearchQuery(const QString &text) {
    TSearchQuery q;
    QByteArray conditions;
    // Each pattern gets one term and one bound parameter, in the same order, so the parameters
    // line up with the "?" marks.
    const QByteArray term = NameMatch("sdt.F_NAME") + " or ";
    for (const QString &pattern : FastSearchPatterns(text)) {
        conditions += term;
        q.params << QVariant(pattern);
    }
    conditions.chop(4); // the trailing " or "
    q.text = QByteArray(kSearchColumns) + " FROM  struct_drive_table as sdt    WHERE (" + conditions + " ) and " +
             kNotReservedRow + ";";
    return q;
}

// Wraps the entry in "%" so it matches anywhere in the name. The entry's own "%", "_" and escape
// characters are escaped and only its "*" and "?" act as wildcards.
QString ExtendedNamePattern(const QString &entry) {
    return QStringLiteral("%") + LikePattern(entry, QString()) + QStringLiteral("%");
}

bool ReadInt64(const QString &text, qint64 &value) {
    // Only leading spaces and tabs are skipped. Trailing spaces, other characters or a bare sign
    // make the read fail, and value is then left unchanged.
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i >= text.size())
        return false;
    // Accumulated as a negative number, so the minimum reads too.
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        // Each step computes v*10 minus the digit. For example, "12" goes 0 → -1 → -12 and is then
        // negated to 12.
        if (qMulOverflow(v, qint64(10), &v) || qSubOverflow(v, qint64(c - u'0'), &v))
            return false;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" without a minus sign
        // fails. With a minus sign it reads as the minimum.
        if (v == std::numeric_limits<qint64>::min())
            return false;
        v = -v;
    }
    value = v;
    return true;
}

TSearchQuery BuildSearchQuery(sqlite3 *db, const TSearchSettings &s) {
    TSearchQuery q;
    q.text = QByteArray(kSearchColumns) + " FROM struct_drive_table WHERE( " + kNotReservedRow + " and ";
    // l0 marks the end of the fixed prefix, and that prefix ends in " and ". The last step uses it
    // to tell whether the user set any condition.
    const qsizetype l0 = q.text.size();

    if (s.deleted == 1)
        q.text += "(IS_DELETED = 1) and ";
    else if (s.deleted == 2)
        q.text += "(IS_DELETED = 0) and ";

    if (s.scope == 1) {
        // The folder id is written into the text, not bound as a parameter.
        q.text += "(ID_PARENT = " + QByteArray::number(s.folderId) + ") and ";
    } else if (s.scope == 2) {
        QList<qint64> below;
        if (db)
            CollectParentsBelow(db, below, s.folderId); // below files too, as the whole report is searched
        // The list always starts with folderId, so chop(2) always has a ", " to remove.
        q.text += " (ID_PARENT IN (" + QByteArray::number(s.folderId) + ", ";
        for (qint64 id : below)
            q.text += QByteArray::number(id) + ", ";
        q.text.chop(2);
        q.text += " )) and ";
    }

    if (s.useSize) {
        AppendSizeBound(q, s.minSizeText, s.minSizeUnit, ">=");
        AppendSizeBound(q, s.maxSizeText, s.maxSizeUnit, "<=");
    }

    if (s.useDate) {
        // Without a list of ranges, the dialog's pickers give the single range. With a list, every
        // range is joined with "and", so a row must fall inside all of them.
        if (s.dates.isEmpty())
            AppendDateRange(q, s.pickers);
        for (const TStartEndDate &range : s.dates)
            AppendDateRange(q, range);
    }

    // The name flag with both lists empty asks nothing of the name: it must
    // not turn the other conditions into a statement that cannot run.
    if (s.useName && (!s.include.isEmpty() || !s.exclude.isEmpty()))
        AppendNames(q, s.include, s.exclude);
    else if (q.text.size() > l0)
        q.text.chop(5); // the trailing " and "

    q.text += " );";
    // Only " );" was added, for example when size bounds were requested but neither could be read.
    // The prefix then loses its trailing " and " so that the statement still parses.
    if (q.text.size() == l0 + 3) // no condition of the user's
        q.text = q.text.left(l0 - 5) + " );";
    return q;
}

SqliteStatement PrepareSearch(sqlite3 *db, const TSearchQuery &query) {
    if (!db || !EnsureSearchFunctions(db))
        return {};
    SqliteStatement st = Prepare(db, query.text.constData());
    if (!st)
        return {};
    // Parameters are bound from 1 in the order they were added. Strings are bound as text, byte
    // arrays as blobs copied by SQLite, and everything else as an integer.
    int index = 1;
    for (const QVariant &value : query.params) {
        if (value.typeId() == QMetaType::QString) {
            BindText(st.get(), index, value.toString());
        } else if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            sqlite3_bind_blob64(st.get(), index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                SQLITE_TRANSIENT);
        } else
            sqlite3_bind_int64(st.get(), index, value.toLongLong());
        ++index;
    }
    // The row source takes the parameter right after the last one in params, so kiln_rowids'
    // argument has to be the statement's last "?".
    if (query.rows && BindRowidSource(st.get(), index, query.rows) != SQLITE_OK)
        return {};
    return st;
}

qint64 CountSearchRows(sqlite3_stmt *statement, int *lastStep) {
    if (!statement)
        return 0;
    qint64 count = 0;
    int rc;
    // Steps the statement to its end. lastStep receives SQLITE_DONE when every row was read, and
    // otherwise the error that stopped the stepping, which tells a complete count from a cut one.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        ++count;
    if (lastStep)
        *lastStep = rc;
    return count;
}

QString ShownRangeText(const QString &previous, int nodes) {
    qint64 before = 0;
    // The previous page's last row is read after its dash, and a missing or unreadable number
    // counts as 0. For example, "1 - 50" with 51 nodes gives "51 - 100".
    const qsizetype dash = previous.indexOf(u'-');
    if (dash >= 0) {
        bool ok = false;
        const qint64 v = previous.mid(dash + 1).trimmed().toLongLong(&ok);
        if (ok)
            before = v;
    }
    if (nodes <= 1)
        return QStringLiteral("0 - 0");
    return QString::number(before + 1) + QStringLiteral(" - ") + QString::number(before + nodes - 1);
}
