/*
 * Small string routines of the browsing model. The two that take a QAnyStringView read its code
 * units in place through WithUnits and copy only UTF-8 input, so comparing names builds no QString
 * per call.
 */
#include "browse/uTextHelpers.h"

#include <type_traits>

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
    // A text with no separator comes back untrimmed. Worked: "a, b," split at "," gives "a", "b"
    // and "".
    if (parts.isEmpty())
        return {text};
    parts.append(TrimBlanks(text.mid(start)));
    return parts;
}

namespace {
// The code units of a Latin-1 or UTF-16 view (each a character's code value
// up to U+FFFF); UTF-8 goes through a copy.
template <typename Visitor> decltype(auto) WithUnits(QAnyStringView text, Visitor &&use) {
    return text.visit([&](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QStringView>) {
            return use(view.utf16(), view.size());
        } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
            // Latin-1 bytes go through uchar, so characters above 127 keep their code value rather
            // than turning negative.
            return use(reinterpret_cast<const uchar *>(view.data()), view.size());
        } else {
            const QString copy = view.toString();
            return use(copy.utf16(), copy.size());
        }
    });
}

inline char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
} // namespace

QString ExtensionOf(QAnyStringView name) {
    return WithUnits(name, [](const auto *units, qsizetype size) {
        qsizetype start = size;
        while (start > 0 && units[start - 1] != '.')
            --start;
        // For "a.tar.gz", start stops just after the last dot and from steps back onto it, giving
        // ".gz". For "README", start reaches 0 and from is 0, giving the whole name.
        const qsizetype from = start > 0 ? start - 1 : 0;
        QString extension(size - from, Qt::Uninitialized);
        for (qsizetype i = from; i < size; ++i)
            extension[i - from] = QChar(char16_t(units[i]));
        return extension;
    });
}

int CompareNames(QAnyStringView a, QAnyStringView b) {
    return WithUnits(a, [&](const auto *pa, qsizetype na) {
        return WithUnits(b, [&](const auto *pb, qsizetype nb) {
            const qsizetype n = qMin(na, nb);
            for (qsizetype i = 0; i < n; ++i) {
                // Folding is ASCII only, so "abc" sorts before "ABD", and "_x" sorts after "a"
                // because "A" is below "_".
                const char16_t ca = FoldAscii(char16_t(pa[i]));
                const char16_t cb = FoldAscii(char16_t(pb[i]));
                if (ca != cb)
                    return ca < cb ? -1 : 1;
            }
            // When the names are equal up to the shorter length, the shorter one sorts first.
            return na == nb ? 0 : (na < nb ? -1 : 1);
        });
    });
}

qint64 SizeInKb(qint64 bytes) {
    // Integer ceiling that cannot overflow; negatives round toward zero,
    // which is their ceiling.
    if (bytes <= 0)
        return bytes / 1024;
    // Worked: 1 gives 1, 1024 gives 1, 1025 gives 2, and -1500 gives -1.
    return bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
}
