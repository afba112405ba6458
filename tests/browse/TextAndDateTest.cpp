#include "browse/uDirectoryList.h"
#include "browse/uReportDate.h"
#include "browse/uTextHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

TEST(ReportDate, BothFormsGiveTheSameDayNumber) {
    const double iso = ParseReportDate("2013-10-21 14:05:09");
    EXPECT_DOUBLE_EQ(iso, ParseReportDate("21.10.2013 14:05:09"));
    // 21 October 2013 is day 41568 after 30 December 1899.
    EXPECT_DOUBLE_EQ(iso, 41568 + (14 * 3600 + 5 * 60 + 9) / 86400.0);
    EXPECT_EQ(FromDayNumber(iso), QDateTime(QDate(2013, 10, 21), QTime(14, 5, 9)));
}

TEST(ReportDate, UnreadableOrShortTextsAreSafe) {
    const double y1980 = ToDayNumber(QDate(1980, 1, 1), QTime(0, 0));
    EXPECT_DOUBLE_EQ(y1980, 29221.0);
    const char *unreadable[] = {"", "garbage", "2013-13-01 00:00:00", "2013-02-30 10:00:00", "31.04.2013",
                                "2013-10-21 25:00:00", "2013-10-21 xx", "-", ".", "2013-1", "1.1.2013 10:00:00"};
    for (const char *text : unreadable)
        EXPECT_DOUBLE_EQ(ParseReportDate(QString::fromUtf8(text)), y1980) << text;

    // A date without its time part is midnight; minutes without seconds read too.
    EXPECT_DOUBLE_EQ(ParseReportDate("2013-10-21"), 41568.0);
    EXPECT_DOUBLE_EQ(ParseReportDate("21.10.2013"), 41568.0);
    EXPECT_DOUBLE_EQ(ParseReportDate("2013-10-21 14:05"), 41568 + (14 * 60 + 5) / 1440.0);
    // Without a date separator only a bare time reads, on day 0.
    EXPECT_DOUBLE_EQ(ParseReportDate("12:00:00"), 0.5);
}

// The byte reader takes a shortcut for the two full forms; on any text it
// must give what the text reader gives.
TEST(ReportDate, TheByteReaderAgreesWithTheTextReader) {
    const char *texts[] = {"2013-10-21 14:05:09", "21.10.2013 14:05:09", "0000-10-21 14:05:09",
                           "2013-02-29 10:00:00", "2012-02-29 23:59:59", "2013-10-21 24:00:00",
                           "2013-10-21 14:60:09", "2013-10-21T14:05:09", "2013-10-21 14:05:0x",
                           "21.10.2013 14:05:09 ", "21-10.2013 14:05:09", "2013-10-21 14:05",
                           "0001-01-01 00:00:00", "9999-12-31 23:59:59", "1899-12-29 06:00:00",
                           "+013-10-21 14:05:09", "2013-10-21 -4:05:09", "", "garbage"};
    for (const char *text : texts) {
        const int bytes = static_cast<int>(std::strlen(text));
        EXPECT_DOUBLE_EQ(ParseReportDate(text, bytes), ParseReportDate(QString::fromUtf8(text, bytes))) << text;
    }
    EXPECT_DOUBLE_EQ(ParseReportDate(nullptr, 0), ParseReportDate(QString()));
    // A NUL inside the text is part of it.
    const char withNul[] = "2013-10-21 14:0\0:09";
    EXPECT_DOUBLE_EQ(ParseReportDate(withNul, 19), ParseReportDate(QString::fromUtf8(withNul, 19)));

    // Texts of the full length made of the characters that matter.
    std::mt19937 random(7);
    const char alphabet[] = "0123456789-.: 9";
    for (int round = 0; round < 20000; ++round) {
        char text[20] = "2013-10-21 14:05:09";
        for (int flips = 1 + round % 3; flips > 0; --flips)
            text[random() % 19] = alphabet[random() % (sizeof alphabet - 1)];
        EXPECT_DOUBLE_EQ(ParseReportDate(text, 19), ParseReportDate(QString::fromUtf8(text, 19))) << text;
    }
}

TEST(ReportDate, DaysBeforeTheEpochRoundTrip) {
    const QDateTime old(QDate(1899, 12, 29), QTime(6, 0));
    EXPECT_DOUBLE_EQ(ToDayNumber(old), -1.25);
    EXPECT_EQ(FromDayNumber(-1.25), old);
    EXPECT_FALSE(FromDayNumber(1e300).isValid());
}

TEST(ReportDate, TextLeavesOutMidnight) {
    const QString midnight = DateTimeText(ParseReportDate("2013-10-21 00:00:00"));
    const QString afternoon = DateTimeText(ParseReportDate("2013-10-21 14:05:09"));
    EXPECT_FALSE(midnight.contains(u':')) << midnight.toStdString();
    EXPECT_TRUE(afternoon.startsWith(midnight + u' ')) << afternoon.toStdString();
    EXPECT_TRUE(afternoon.contains(QStringLiteral("05:09"))) << afternoon.toStdString();
}

TEST(TextHelpers, SplitTextKeepsEmptyPartsAndTrims) {
    struct Case { QString text; QStringList parts; } cases[] = {
        {"a;b", {"a", "b"}},
        {" a ; b\t;", {"a", "b", ""}},
        {";;", {"", "", ""}},
        {"C:\\dir\\x.veskrep", {"C:", "dir", "x.veskrep"}},
        {"  no separators ", {"  no separators "}},
        {"", {""}},
        {"a,b;c", {"a", "b", "c"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitText(c.text, ";,\\"), c.parts) << c.text.toStdString();
}

TEST(TextHelpers, ExtensionNamesAndSizes) {
    EXPECT_EQ(ExtensionOf("report.TXT"), ".TXT");
    EXPECT_EQ(ExtensionOf("a.tar.gz"), ".gz");
    EXPECT_EQ(ExtensionOf("archive"), "archive");
    EXPECT_EQ(ExtensionOf(".bashrc"), ".bashrc");
    EXPECT_EQ(ExtensionOf("dot."), ".");

    EXPECT_EQ(CompareNames("abc", "ABC"), 0);
    EXPECT_LT(CompareNames("ab", "abc"), 0);
    EXPECT_GT(CompareNames("b", "A"), 0);
    EXPECT_GT(CompareNames("_", "Z"), 0);   // "_" after upper-case letters
    EXPECT_GT(CompareNames("_", "a"), 0);   // "a" is folded to "A" first
    EXPECT_GT(CompareNames("ä", "z"), 0);   // outside ASCII: by code value, not folded
    EXPECT_NE(CompareNames("ä", "Ä"), 0);

    struct Case { qint64 bytes; qint64 kb; } sizes[] = {
        {0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {5LL << 30, 5LL << 20}, {INT64_MAX, INT64_MAX / 1024 + 1}, {-5, 0}};
    for (const Case &c : sizes)
        EXPECT_EQ(SizeInKb(c.bytes), c.kb) << c.bytes;
}

// A record keeps its name right behind it, a byte per character when they
// all fit in one: every unit comes back, a NUL or a lone surrogate from a
// damaged report included, and the length's own size grows with the name.
TEST(RecordName, KeepsEveryUnitOfTheName) {
    const char16_t odd[] = {u'a', 0, 0xD800, u'b', 0xFFFF};
    const char16_t latinOdd[] = {u'c', 0, 0xE9, 0xFF, 1};
    const QString texts[] = {QString(), QStringLiteral("a"), QStringLiteral("IMG_0001.JPG"),
                             QStringLiteral("Фото 2019.jpg"), QString(reinterpret_cast<const QChar *>(odd), 5),
                             QString(reinterpret_cast<const QChar *>(latinOdd), 5), QString(63, QChar(u'x')),
                             QString(64, QChar(u'x')), QString(64, QChar(u'я')), QString(100000, QChar(u'я')),
                             QString(100000, QChar(0xE4)), QStringLiteral("😀.png")};
    const int liveBefore = TDirectoryList::LiveCount();
    std::vector<std::unique_ptr<TDirectoryList>> records;
    for (const QString &text : texts) {
        // Folders keep their children's list between the record and the name.
        const bool folder = records.size() % 2 == 1;
        auto record = TDirectoryList::Make(nullptr, text, 7, 1, 10, folder, true, 32, 1.5, 2.5, 3.5);
        EXPECT_EQ(record->Name().size(), text.size());
        EXPECT_EQ(record->Name().toString(), text);
        EXPECT_EQ(ExtensionOf(record->Name()), ExtensionOf(text));
        // The fields in front of the name are untouched by it.
        // Copied out: an 8-byte field of the packed record may be misaligned
        // for a reference.
        const qint64 id = record->id;
        const double accessed = record->f_access;
        EXPECT_EQ(id, 7);
        EXPECT_TRUE(record->isDeleted);
        EXPECT_EQ(record->isFolder, folder);
        EXPECT_EQ(accessed, 3.5);
        records.push_back(std::move(record));
    }
    // Children of a folder and of a file (a damaged report's parent link
    // may point at one) leave every name as it was and go with their owner.
    for (size_t i = 0; i < 4; ++i)
        records[i]->Children().push_back(TDirectoryList::Make(nullptr, u"child", 8, 7, 0, false, false, 0, 0, 0, 0));
    records[2]->ReleaseChildren();
    EXPECT_FALSE(records[2]->HasChildrenList());
    EXPECT_EQ(records[2]->Children().size(), 0u);
    EXPECT_EQ(records[3]->Children().size(), 1u);
    EXPECT_EQ(records[0]->Children().front()->Name().toString(), u"child");
    EXPECT_EQ(TDirectoryList::LiveCount(), liveBefore + int(records.size()) + 3);
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i]->Name().toString(), texts[i]) << i;
    // Names kept a byte per character sort among UTF-16 ones as their
    // characters do: ASCII letters folded, the rest by code value.
    const auto folded = [](QString text) {
        for (QChar &c : text)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - 32);
        return text;
    };
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (size_t i = 0; i < records.size(); ++i)
        for (size_t j = 0; j < records.size(); ++j)
            EXPECT_EQ(sign(CompareNames(records[i]->Name(), records[j]->Name())),
                      sign(folded(texts[i]).compare(folded(texts[j]))))
                << i << " " << j;
    records.clear();
    EXPECT_EQ(TDirectoryList::LiveCount(), liveBefore);
}
