// The statements of both searches: their texts, what they find on a small
// report, and that no user text ever changes what the SQL does.
#include "SearchFixture.h"

#include "search/uSearchQuery.h"

#include <limits>

namespace {

// Written out: the select list is built from the row's definition.
const QByteArray kSelect = "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, "
                           "F_UPDATE, F_ACCESS, F_FLAGS, F_CHILDREN_SIZE";

// Takes the set by value and returns the copy without the listed ids; an id that is not in the set
// is ignored. For example, Except(all, {6}) is every fixture id but the deleted file.
QSet<qint64> Except(QSet<qint64> all, std::initializer_list<qint64> gone) {
    for (qint64 id : gone)
        all.remove(id);
    return all;
}

TEST(SearchQueryText, FastSearchPatternsAndText) {
    EXPECT_EQ(FastSearchPatterns(QStringLiteral("*.txt")), QStringList{QStringLiteral("%.txt")});
    EXPECT_EQ(FastSearchPatterns(QStringLiteral("a.doc; b.doc")),
              (QStringList{QStringLiteral("a.doc"), QStringLiteral("b.doc")}));
    // A text without a separator is one part and keeps its spaces as typed. The built query
    // further down shows that commas also separate parts there.
    EXPECT_EQ(FastSearchPatterns(QStringLiteral(" x ")), QStringList{QStringLiteral(" x ")}) << "one part, as typed";
    // Separators with nothing between them give empty parts, which stay in the list instead of
    // being dropped, so "a;;" gives three entries.
    EXPECT_EQ(FastSearchPatterns(QStringLiteral("a;;")),
              (QStringList{QStringLiteral("a"), QString(), QString()}));
    // "%" and the escape character stand for themselves, "_" for any one character.
    EXPECT_EQ(FastSearchPatterns(QStringLiteral("5%_\\")), QStringList{QStringLiteral("5\\%_\\\\")});
    // "?" is any one character, as in Windows file dialogs.
    EXPECT_EQ(FastSearchPatterns(QStringLiteral("budget.mp?; ?*?")),
              (QStringList{QStringLiteral("budget.mp_"), QStringLiteral("_%_")}));

    // Each part gets its own kiln_like placeholder, joined by "or", and the parts travel only as
    // parameters in their typed order, so nothing typed enters the SQL text. The row with ID_FILE
    // -1 is left out as well.
    const TSearchQuery q = BuildFastSearchQuery(QStringLiteral("a.doc, b.doc"));
    // The text is compared byte for byte, including the doubled spaces, so any change to the
    // builder's spacing fails here.
    EXPECT_EQ(q.text, kSelect + " FROM  struct_drive_table as sdt    WHERE (kiln_like(?, sdt.F_NAME) or "
                                "kiln_like(?, sdt.F_NAME) ) and (ID_FILE IS NOT -1);");
    EXPECT_EQ(q.params, (QList<QVariant>{QStringLiteral("a.doc"), QStringLiteral("b.doc")}));
}

// None of these settings sets a scope, and each is built with a null database; the tests that use
// a folder scope pass the open one.
TEST(SearchQueryText, ExtendedWorkedResults) {
    TSearchSettings deleted;
    // A deleted value of 1 adds IS_DELETED = 1 after the fixed ID_FILE condition. Default settings
    // keep only that fixed condition.
    deleted.deleted = 1;
    EXPECT_EQ(BuildSearchQuery(nullptr, deleted).text, kSelect + " FROM struct_drive_table WHERE( (ID_FILE IS NOT -1) and (IS_DELETED = 1) );");

    TSearchSettings none;
    EXPECT_EQ(BuildSearchQuery(nullptr, none).text, kSelect + " FROM struct_drive_table WHERE( (ID_FILE IS NOT -1) );");

    TSearchSettings mixed;
    mixed.useSize = true;
    mixed.minSizeText = QStringLiteral("10");
    mixed.useName = true;
    mixed.include = {QStringLiteral("doc")};
    mixed.exclude = {QStringLiteral("tmp")};
    // With the default minimum unit, 10 becomes 10 * 1024 = 10240. Excludes go into one "and not (
    // ... )" group, and the parameters follow their placeholders: size, then includes, then
    // excludes.
    TSearchQuery q = BuildSearchQuery(nullptr, mixed);
    EXPECT_EQ(q.text, kSelect + " FROM struct_drive_table WHERE( (ID_FILE IS NOT -1) and (F_SIZE >= ?) and (kiln_like(?, F_NAME) ) "
                                "and not ( kiln_like(?, F_NAME) ) );");
    // Name entries are wrapped in "%" on both sides, so "doc" matches any name that contains it.
    EXPECT_EQ(q.params, (QList<QVariant>{qint64(10240), QStringLiteral("%doc%"), QStringLiteral("%tmp%")}));

    TSearchSettings excludeOnly;
    excludeOnly.useName = true;
    excludeOnly.exclude = {QStringLiteral("tmp")};
    // With no includes, the exclude group takes the shape "( not ( ... ))", still as its own
    // and-ed condition.
    EXPECT_EQ(BuildSearchQuery(nullptr, excludeOnly).text,
              kSelect + " FROM struct_drive_table WHERE( (ID_FILE IS NOT -1) and ( not ( kiln_like(?, F_NAME) )) );");

    TSearchSettings dates;
    dates.useDate = true;
    // The picker triple is start, end and kind, and kind 1 filters on F_UPDATE. The start day is
    // taken from 000000 and the end day to 235959, as YYYYMMDDhhmmss numbers, so the whole end day
    // counts.
    dates.pickers = {QDate(2013, 10, 26), QDate(2013, 11, 25), 1};
    q = BuildSearchQuery(nullptr, dates);
    EXPECT_EQ(q.text, kSelect + " FROM struct_drive_table WHERE( (ID_FILE IS NOT -1) and (kiln_report_date(F_UPDATE) BETWEEN ? AND ?) );");
    EXPECT_EQ(q.params, (QList<QVariant>{qint64(20131026000000), qint64(20131125235959)}));

    // Includes typed as "*.doc; *.xls".
    TSearchSettings wild;
    wild.useName = true;
    wild.include = {QStringLiteral("*.doc"), QStringLiteral("*.xls")};
    // A star becomes "%" inside the usual wrapping, so "*.doc" becomes %%.doc% and matches ".doc"
    // anywhere in the name, not only at its end.
    EXPECT_EQ(BuildSearchQuery(nullptr, wild).params,
              (QList<QVariant>{QStringLiteral("%%.doc%"), QStringLiteral("%%.xls%")}));
}

// ReadInt64 accepts leading spaces and a sign, but no trailing spaces or other characters. It
// rejects empty, blank and sign-only text and covers the whole signed 64-bit range: one past the
// maximum fails, and the minimum parses.
TEST(SearchQueryText, ReadInt64AndShownRange) {
    struct Case {
        const char *text;
        bool ok;
        qint64 value;
    } cases[] = {{"12", true, 12},   {"  -3", true, -3}, {"+7", true, 7},         {"", false, 0},
                 {" ", false, 0},    {"1 ", false, 0},   {"1x", false, 0},        {"-", false, 0},
                 {"9223372036854775807", true, 9223372036854775807LL},            {"9223372036854775808", false, 0},
                 {"-9223372036854775808", true, std::numeric_limits<qint64>::min()}};
    for (const Case &c : cases) {
        qint64 v = 0;
        EXPECT_EQ(ReadInt64(QString::fromLatin1(c.text), v), c.ok) << c.text;
        // The output is compared only when reading succeeds.
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
    }
    // The next range starts after the end of the previous one and spans one less than the count.
    // From "1001 - 2000" with 501, it starts at 2001 and ends at 2000 + 500 = 2500.
    EXPECT_EQ(ShownRangeText(QStringLiteral("0"), 1001), QStringLiteral("1 - 1000"));
    EXPECT_EQ(ShownRangeText(QStringLiteral("1 - 1000"), 1001), QStringLiteral("1001 - 2000"));
    EXPECT_EQ(ShownRangeText(QStringLiteral("1001 - 2000"), 501), QStringLiteral("2001 - 2500"));
    // A count of 1 leaves nothing to show and yields "0 - 0". From "0 - 0", or from unreadable
    // text, the next range starts at 1.
    EXPECT_EQ(ShownRangeText(QStringLiteral("1 - 1000"), 1), QStringLiteral("0 - 0"));
    EXPECT_EQ(ShownRangeText(QStringLiteral("0 - 0"), 3), QStringLiteral("1 - 2"));
    EXPECT_EQ(ShownRangeText(QStringLiteral("x - y"), 3), QStringLiteral("1 - 2"));
}

using FastSearch = SearchDbTest;

// Fast search matches whole names, case-blind for ASCII: "report" finds nothing, and "report.doc?"
// needs one character more than the name has. Folders are found as well as files, and empty text
// finds only the row with an empty name.
TEST_F(FastSearch, FindsWholeNamesWithItsWildcardsOnly) {
    // "%" is literal, so "1%" is no prefix search, while "*" is one. Quotes and SQL fragments are
    // searched as plain names and find nothing beyond the quoted file.
    struct Case {
        QString text;
        QSet<qint64> ids;
    } cases[] = {
        {QStringLiteral("report.doc"), {4}},
        {QStringLiteral("REPORT.DOC"), {4}},
        {QStringLiteral("report"), {}},
        {QStringLiteral("*.doc"), {4, 5, kWideFile}},
        {QStringLiteral("a_b.txt"), {8, 9}},
        {QStringLiteral("axb?txt"), {9}},
        {QStringLiteral("a?b.txt"), {8, 9}},
        {QStringLiteral("???.txt"), {8, 9}},
        {QStringLiteral("?eport.do?"), {4}},
        {QStringLiteral("*.??c"), {4, 5, kWideFile}},
        {QStringLiteral("report.doc?"), {}},
        {QStringLiteral("100?.txt"), {7}},
        {QStringLiteral("?"), {}},
        {QStringLiteral("100%.txt"), {7}},
        {QStringLiteral("1%"), {}},
        {QStringLiteral("100*"), {7}},
        {QStringLiteral("it's \"quoted\".txt"), {6}},
        {QStringLiteral("x' OR 1=1 --"), {}},
        {QStringLiteral("\") OR (\"1\"=\"1"), {}},
        {QStringLiteral("nothing.doc; report.doc ,wide"), {4, kWideFolder}},
        {QString(), {10}},
    };
    for (const Case &c : cases) {
        // Each case prepares its own statement. The assertion stops the test before Ids runs on a
        // statement that failed to prepare.
        SqliteStatement st = PrepareSearch(db, BuildFastSearchQuery(c.text));
        ASSERT_TRUE(st) << c.text.toStdString();
        EXPECT_EQ(Ids(st.get()), c.ids) << c.text.toStdString();
    }
}

// The count covers the four .txt files, including the deleted 6, because fast search does not
// filter deleted rows. Afterwards the statement can be stepped again from the first row.
TEST_F(FastSearch, CountLeavesTheStatementToRunAgain) {
    SqliteStatement st = PrepareSearch(db, BuildFastSearchQuery(QStringLiteral("*.txt")));
    EXPECT_EQ(CountSearchRows(st.get()), 4);
    EXPECT_EQ(Ids(st.get()), (QSet<qint64>{6, 7, 8, 9})) << "the next step starts again from the first row";
    // A null statement counts as 0, and a null database prepares nothing.
    EXPECT_EQ(CountSearchRows(nullptr), 0);
    EXPECT_FALSE(PrepareSearch(nullptr, BuildFastSearchQuery(QStringLiteral("x"))));
}

using ExtendedSearch = SearchDbTest;

// Each lambda sets one family of conditions and leaves the rest at their defaults, so every case
// tests one filter against the fixture.
TEST_F(ExtendedSearch, FindsWhatTheSettingsSay) {
    auto names = [](QStringList in, QStringList out) {
        TSearchSettings s;
        s.useName = true;
        s.include = in;
        s.exclude = out;
        return s;
    };
    // Units are 0 for bytes, 1 for KB, 2 for MB and 3 for GB, in powers of 1024. For example, 4 in
    // unit 3 is 4294967296, which keeps every row but the 5 GB file 11.
    auto sizes = [](QString min, int minUnit, QString max, int maxUnit) {
        TSearchSettings s;
        s.useSize = true;
        s.minSizeText = min;
        s.minSizeUnit = minUnit;
        s.maxSizeText = max;
        s.maxSizeUnit = maxUnit;
        return s;
    };
    // Scope 1 keeps the direct children of the folder, with -1 meaning the top level. Scope 2
    // keeps everything below the folder, but not the folder itself.
    auto scope = [](int scope, qint64 folder) {
        TSearchSettings s;
        s.scope = scope;
        s.folderId = folder;
        return s;
    };
    TSearchSettings deleted, notDeleted, modified, both, created, unflagged;
    deleted.deleted = 1;
    notDeleted.deleted = 2;
    modified.useDate = true;
    // Kind 1 compares the modification time. The range finds 4 and 5, which sit exactly at the
    // first and last second of its ends, and misses 6 and 7, each one second outside.
    modified.pickers = {QDate(2013, 10, 26), QDate(2013, 11, 25), 1};
    both = modified;
    // Both date entries must hold. Every fixture row has the same creation time, inside the kind 0
    // entry's one-day range, so the result stays that of the modified range.
    both.dates = {{QDate(2013, 10, 26), QDate(2013, 11, 25), 1}, {QDate(2013, 1, 1), QDate(2013, 1, 1), 0}};
    created.useDate = true;
    // No row's creation time falls in this two-day range, so it finds nothing.
    created.dates = {{QDate(2013, 1, 2), QDate(2013, 1, 3), 0}};
    unflagged = names({QStringLiteral("doc")}, {});
    // The include list is filled but the flag is cleared, so the lists are ignored and every row
    // matches.
    unflagged.useName = false;
    TSearchSettings emptyNamesDeleted = names({}, {});
    // Empty name lists add no condition, yet the deleted filter still applies, leaving only 6.
    emptyNamesDeleted.deleted = 1;

    // AllIds comes from the row list, so "all" means the thirteen fixture rows.
    const QSet<qint64> all = AllIds();
    // Unlike fast search, "_" is literal here and finds only a_b.txt, while "?" still matches one
    // character. An exclude of ".?oc" keeps "docs" because no full stop comes before its "doc".
    struct Case {
        const char *what;
        TSearchSettings settings;
        QSet<qint64> ids;
    } cases[] = {
        {"no condition", TSearchSettings{}, all},
        {"deleted only", deleted, {6}},
        {"not deleted", notDeleted, Except(all, {6})},
        {"in the folder", scope(1, 3), {7, 8, 9, 11}},
        {"top level without a focused folder", scope(1, -1), {1, 4, 10}},
        {"folder and below", scope(2, 1), {2, 3, 5, 6, 7, 8, 9, 11, kWideFolder, kWideFile}},
        {"below a folder with a wide id", scope(2, kWideFolder), {kWideFile}},
        {"at least 10 KB", sizes(QStringLiteral("10"), 1, QString(), 1), {4, 5, 7, 11}},
        {"at least 1 MB", sizes(QStringLiteral("1"), 2, QString(), 1), {7, 11}},
        {"between 2 KB and 2048 bytes", sizes(QStringLiteral("2"), 1, QStringLiteral("2048"), 0), {8}},
        {"at most 4 GB", sizes(QString(), 1, QStringLiteral("4"), 3), Except(all, {11})},
        {"unreadable bounds", sizes(QStringLiteral("x"), 1, QStringLiteral(""), 1), all},
        {"overflowing bound", sizes(QStringLiteral("9223372036854775807"), 3, QString(), 0), {}},
        {"modified in range, both ends inclusive", modified, {4, 5}},
        {"two ranges at once", both, {4, 5}},
        {"created in a range", created, {}},
        {"include and exclude", names({QStringLiteral("doc")}, {QStringLiteral("tmp")}), {1, 4, kWideFile}},
        {"include is case-blind for ASCII", names({QStringLiteral("REPORT")}, {}), {4, 5}},
        {"percent is literal", names({QStringLiteral("%")}, {}), {7}},
        {"underscore is literal", names({QStringLiteral("_")}, {}), {8}},
        {"question mark is any one character", names({QStringLiteral("a?b")}, {}), {8, 9}},
        {"question mark in an exclude", names({}, {QStringLiteral(".?oc")}), Except(all, {4, 5, kWideFile})},
        {"question marks need that many characters", names({QStringLiteral("h??e.b?n")}, {}), {11}},
        {"quote is literal", names({QStringLiteral("'s \"q")}, {}), {6}},
        {"injection stays text", names({QStringLiteral("') OR 1=1 OR ('")}, {}), {}},
        {"star is a wildcard", names({QStringLiteral("*.doc")}, {}), {4, 5, kWideFile}},
        {"empty include matches all", names({QString()}, {}), all},
        {"exclude alone", names({}, {QStringLiteral("txt")}), Except(all, {6, 7, 8, 9})},
        {"name flag clear", unflagged, all},
        {"name flag with both lists empty", names({}, {}), all},
        {"empty name lists leave the other conditions", emptyNamesDeleted, {6}},
    };
    for (const Case &c : cases) {
        // Each case passes the open database. For scope 2 the statement text lists the ids below
        // the folder, which come from the open report, as the scope text test shows.
        const TSearchQuery q = BuildSearchQuery(db, c.settings);
        SqliteStatement st = PrepareSearch(db, q);
        ASSERT_TRUE(st) << c.what << ": " << q.text.constData();
        EXPECT_EQ(Ids(st.get()), c.ids) << c.what << ": " << q.text.constData();
    }
}

// A damaged report's file that holds items: below the folder means below
// it too, as the whole report's search finds them.
TEST_F(ExtendedSearch, FolderAndBelowReachesItemsUnderFiles) {
    // Item 20 sits under file 5 and item 21 under 20. The walk below folder 1 has to pass through
    // files, not only folders, to reach them.
    Add({20, 5, false, QStringLiteral("under a file.doc")});
    Add({21, 20, false, QStringLiteral("two files down.doc")});
    TSearchSettings below;
    below.scope = 2;
    below.folderId = 1;
    below.useName = true;
    below.include = {QStringLiteral("down")};
    TSearchSettings everywhere = below;
    everywhere.scope = 0;
    // Scope 2 from folder 1 and scope 0 over the whole report must agree: only 21 has "down" in
    // its name.
    for (const TSearchSettings &s : {below, everywhere}) {
        SqliteStatement st = PrepareSearch(db, BuildSearchQuery(db, s));
        ASSERT_TRUE(st);
        EXPECT_EQ(Ids(st.get()), (QSet<qint64>{21})) << "scope " << s.scope;
    }
    // "file" occurs in both added names, so both are reached below folder 1.
    below.include = {QStringLiteral("file")};
    SqliteStatement st = PrepareSearch(db, BuildSearchQuery(db, below));
    EXPECT_EQ(Ids(st.get()), (QSet<qint64>{20, 21}));
}

// Ids are written into the text whole, not cut to 32 bits. Folder 1's descendant list holds
// 5000000001, and scope 1 compares ID_PARENT with it directly.
TEST_F(ExtendedSearch, ScopeTextKeepsWideIdsWhole) {
    TSearchSettings s;
    s.scope = 2;
    s.folderId = 1;
    const QByteArray text = BuildSearchQuery(db, s).text;
    EXPECT_TRUE(text.contains("(ID_PARENT IN (1, 2, 3, 5000000001 ))")) << text.constData();
    s.scope = 1;
    s.folderId = kWideFolder;
    EXPECT_TRUE(BuildSearchQuery(db, s).text.contains("(ID_PARENT = 5000000001)"));
}

// useName alone, with both lists empty, adds nothing. A maximum of 1 in the default unit becomes
// 1024.
TEST(SearchQueryText, EmptyNameListsAddNoNameCondition) {
    TSearchSettings s;
    s.useName = true;
    EXPECT_EQ(BuildSearchQuery(nullptr, s).text, kSelect + " FROM struct_drive_table WHERE( (ID_FILE IS NOT -1) );");
    s.useSize = true;
    s.maxSizeText = QStringLiteral("1");
    const TSearchQuery q = BuildSearchQuery(nullptr, s);
    EXPECT_EQ(q.text, kSelect + " FROM struct_drive_table WHERE( (ID_FILE IS NOT -1) and (F_SIZE <= ?) );");
    EXPECT_EQ(q.params, QList<QVariant>{qint64(1024)});
}

// A bound times its unit saturates instead of wrapping, exactly at the edge of 64 bits.
TEST(SearchQueryText, SizeBoundSaturatesAtTheEdge) {
    // At unit 1 the limit is 9223372036854775807 / 1024 = 9007199254740991 KB, which gives
    // 9223372036854774784; one more is 2^63 and saturates to kMax. In the other direction,
    // -9007199254740992 KB is exactly -2^63. In MB, 8796093022208 = 2^43 gives 2^63, again kMax.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    struct Case {
        const char *text;
        int unit;
        qint64 bound;
    } cases[] = {
        {"9007199254740991", 1, 9007199254740991LL * 1024}, // the largest KB count that fits
        {"9007199254740992", 1, kMax},
        {"-9007199254740992", 1, kMin}, // exactly the minimum
        {"-9007199254740993", 1, kMin},
        {"8796093022208", 2, kMax},
        {"-9223372036854775808", 3, kMin},
    };
    // Only the maximum is set, so the parameter list holds just the scaled bound.
    for (const Case &c : cases) {
        TSearchSettings s;
        s.useSize = true;
        s.maxSizeText = QString::fromLatin1(c.text);
        s.maxSizeUnit = c.unit;
        EXPECT_EQ(BuildSearchQuery(nullptr, s).params, QList<QVariant>{c.bound}) << c.text;
    }
}

} // namespace
