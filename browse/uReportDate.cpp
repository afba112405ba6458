/*
 * Converts between report date texts, local dates and times, and day numbers counted from the
 * epoch, and formats day numbers for display. Every parser ends in ToDayNumber, and FromDayNumber
 * inverts it. The QString parser cuts fixed character positions and checks each field; the UTF-8
 * overload reads the two full 19-byte forms directly and hands anything else to it. A text no form
 * accepts gives the fixed fallback day number, never an error.
 */
#include "browse/uReportDate.h"

#include <QLocale>
#include <sqlite3.h>
#include <cmath>

namespace {

constexpr qint64 kMsPerDay = 86400000;

qint64 EpochJulianDay() { return QDate(1899, 12, 30).toJulianDay(); }

// Digits only, no sign, no blanks: the fields of a date text are fixed-width.
bool ReadNumber(const QString &text, int &value) {
    if (text.isEmpty())
        return false;
    value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
        // A value above 99999 fails, so a long digit run cannot overflow int.
        if (value > 99999)
            return false;
    }
    return true;
}

// "hh:mm:ss", "hh:mm" or nothing (midnight); blanks around are allowed.
bool ReadTime(const QString &text, QTime &time) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        time = QTime(0, 0);
        return true;
    }
    const QStringList parts = t.split(u':');
    // One or two colons only: "14:05" and "14:05:30" read, while "14" and "1:2:3:4" do not.
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int h = 0, m = 0, s = 0;
    if (!ReadNumber(parts[0], h) || !ReadNumber(parts[1], m))
        return false;
    if (parts.size() == 3 && !ReadNumber(parts[2], s))
        return false;
    if (!QTime::isValid(h, m, s))
        return false;
    time = QTime(h, m, s);
    return true;
}

bool ReadDateTime(const QString &day, const QString &month, const QString &year,
                  const QString &timeText, double &result) {
    int d = 0, m = 0, y = 0;
    if (!ReadNumber(day, d) || !ReadNumber(month, m) || !ReadNumber(year, y))
        return false;
    if (y < 1 || y > 9999 || !QDate::isValid(y, m, d))
        return false;
    QTime time;
    if (!ReadTime(timeText, time))
        return false;
    result = ToDayNumber(QDate(y, m, d), time);
    return true;
}

// Characters first..last (1-based, inclusive); missing characters are absent.
QString Chars(const QString &text, int first, int last) {
    return text.mid(first - 1, last - first + 1);
}

} // namespace

double ToDayNumber(const QDate &date, const QTime &time) {
    const double days = static_cast<double>(date.toJulianDay() - EpochJulianDay());
    // An invalid time adds no fraction. Worked: 18:00 is 64800000 ms, a fraction of 0.75.
    const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / double(kMsPerDay) : 0.0;
    // The fraction moves away from zero: day 2 at 18:00 gives 2.75, and the day before the epoch
    // at 18:00 gives -1.75, not -0.25.
    return days < 0 ? days - fraction : days + fraction;
}

double ToDayNumber(const QDateTime &local) { return ToDayNumber(local.date(), local.time()); }

QDateTime FromDayNumber(double day) {
    if (!std::isfinite(day) || std::fabs(day) > 3.0e6)
        return QDateTime();
    double whole = std::trunc(day);
    // The fraction is taken positive because ToDayNumber stored it away from zero: -1.75 gives
    // whole -1 and 18:00.
    qint64 ms = std::llround(std::fabs(day - whole) * kMsPerDay);
    if (ms >= kMsPerDay) { // rounding reached the next day
        // E.g. 2.9999999999 rounds to a full day and becomes day 3 at 00:00.
        ms -= kMsPerDay;
        whole += day < 0 ? -1 : 1;
    }
    const QDate date = QDate::fromJulianDay(EpochJulianDay() + static_cast<qint64>(whole));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

double ParseReportDate(const QString &text) {
    double result = 0;
    bool ok = false;
    // Positions are fixed: the dashed form has year 1-4, month 6-7, day 9-10; the dotted one has
    // day 1-2, month 4-5, year 7-10; both take the time from 12 to 19. A text that ends after the
    // date has an empty time and reads as midnight.
    if (text.contains(u'-'))
        ok = ReadDateTime(Chars(text, 9, 10), Chars(text, 6, 7), Chars(text, 1, 4), Chars(text, 12, 19), result);
    else if (text.contains(u'.'))
        ok = ReadDateTime(Chars(text, 1, 2), Chars(text, 4, 5), Chars(text, 7, 10), Chars(text, 12, 19), result);
    else {
        // Converted unchanged: without a date separator only a bare time reads.
        QTime time;
        if (!text.trimmed().isEmpty() && ReadTime(text, time)) {
            // A bare time becomes a fraction on the epoch day alone, so "12:00" gives 0.5.
            result = ToDayNumber(QDate(1899, 12, 30), time);
            ok = true;
        }
    }
    // Every unreadable text, the empty one included, gives the fixed fallback day number.
    return ok ? result : ToDayNumber(QDate(1980, 1, 1), QTime(0, 0));
}

namespace {

// Two or four digits at text[at]; false on anything else.
bool FixedDigits(const char *text, int at, int count, int &value) {
    value = 0;
    for (int i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool FullForm(const char *t, int &y, int &m, int &d) {
    if (t[4] == '-' && t[7] == '-')
        return FixedDigits(t, 0, 4, y) && FixedDigits(t, 5, 2, m) && FixedDigits(t, 8, 2, d);
    if (t[2] == '.' && t[5] == '.')
        return FixedDigits(t, 0, 2, d) && FixedDigits(t, 3, 2, m) && FixedDigits(t, 6, 4, y);
    return false;
}

} // namespace

double ParseReportDate(const char *utf8, int bytes) {
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    // bytes == 19 is tested first, so FullForm and the fixed offsets never read past the column
    // text.
    if (utf8 && bytes == 19 && FullForm(utf8, y, m, d) && utf8[10] == ' ' && utf8[13] == ':' &&
        utf8[16] == ':' && FixedDigits(utf8, 11, 2, h) && FixedDigits(utf8, 14, 2, mi) &&
        FixedDigits(utf8, 17, 2, s) && y >= 1 && QDate::isValid(y, m, d) && QTime::isValid(h, mi, s))
        return ToDayNumber(QDate(y, m, d), QTime(h, mi, s));
    // Anything else, unreadable texts too, takes the general path.
    return ParseReportDate(utf8 ? QString::fromUtf8(utf8, bytes) : QString());
}

double ColumnReportDate(sqlite3_stmt *row, int column) {
    // The text is fetched before its byte count, as SQLite asks, so the count matches the
    // converted text. A NULL column gives a null pointer, which is read as unreadable.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(row, column));
    return ParseReportDate(text, text ? sqlite3_column_bytes(row, column) : 0);
}

namespace {

// The locale's long time without the zone name that Qt adds to it.
QString LongTimeFormat(const QLocale &locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        // A quote toggles quoting and is itself kept, so a t inside quoted text stays. Outside
        // quotes every t is dropped: "HH:mm:ss t" becomes "HH:mm:ss".
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out.append(c);
    }
    return out.trimmed();
}

} // namespace

QString DateTimeText(double day) {
    const QDateTime dt = FromDayNumber(day);
    if (!dt.isValid())
        return QString();
    const QLocale locale;
    QString text = locale.toString(dt.date(), QLocale::ShortFormat);
    const QTime time = dt.time();
    // Milliseconds alone do not count: 00:00:00.400 shows the date only.
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
        text += u' ' + locale.toString(time, LongTimeFormat(locale));
    return text;
}
