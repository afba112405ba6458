#pragma once
// Small text helpers of the browsing model.
#include <QAnyStringView>
#include <QString>
#include <QStringView>
#include <QStringList>
#include <QtGlobal>

// Trims blanks and control characters (code values up to 32) at both ends.
QString TrimBlanks(const QString &text);

// Cuts text at every separator character; n separators give n + 1 trimmed
// parts, empty ones included. Without a separator the text comes back whole
// and untrimmed.
QStringList SplitText(const QString &text, const QString &separators);

// From the last "." to the end, dot included; a dotless name whole. The
// view form spares sorting a copy of every name it compares.
QString ExtensionOf(QAnyStringView name);

// Character by character with ASCII a-z folded to upper case, every other
// character by its code value; a prefix sorts first. Negative, 0 or positive.
int CompareNames(QAnyStringView a, QAnyStringView b);

// Kilobytes rounded up, no unit.
qint64 SizeInKb(qint64 bytes);
