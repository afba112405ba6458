#include "browse/uTextHelpers.h"

QString TrimBlanks(const QString &text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

QStringList SplitText(const QString &text, const QString &separators) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (separators.contains(text.at(i))) {
            parts.append(TrimBlanks(text.mid(start, i - start)));
            start = i + 1;
        }
    }
    if (parts.isEmpty())
        return {text};
    parts.append(TrimBlanks(text.mid(start)));
    return parts;
}

QString ExtensionOf(QStringView name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.mid(dot)).toString();
}

QString ExtensionOf(const QString &name) { return ExtensionOf(QStringView(name)); }

namespace {
inline char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
} // namespace

int CompareNames(QStringView a, QStringView b) {
    const qsizetype n = qMin(a.size(), b.size());
    const QChar *pa = a.data();
    const QChar *pb = b.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = FoldAscii(pa[i].unicode());
        const char16_t cb = FoldAscii(pb[i].unicode());
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

qint64 SizeInKb(qint64 bytes) {
    // Integer ceiling that cannot overflow; negatives round toward zero,
    // which is their ceiling.
    if (bytes <= 0)
        return bytes / 1024;
    return bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
}
