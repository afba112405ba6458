// What the searches find beyond A to Z and beyond one date form: names in any
// letter case (Cyrillic, Greek, accented Latin, mixed), the stored date
// forms at the bounds of every date condition, and the two SQL functions
// behind them on any value a report may hold.
#include "SearchFixture.h"

#include "browse/uReportDate.h"
#include "search/uSearchFunctions.h"
#include "search/uSearchQuery.h"

#include <iterator>

namespace {

struct NameRow {
    qint64 id;
    const char *name;
};

const NameRow kNames[] = {
    {100, "отчет.jpg"},        {101, "ОТЧЕТ.txt"},        {102, "Отчёт 2010.doc"},   {103, "Дети"},
    {104, "дети"},             {105, "ДЕТИ.zip"},         {106, "Ωμέγα.png"},        {107, "ΟΔΟΣ"},
    {108, "Éclair.JPG"},       {109, "éCLAIR.jpg"},       {110, "Straße.txt"},       {111, "Report_Отчет.pdf"},
    {112, "REPORT_ОТЧЁТ.PDF"}, {113, "ÀÉÎÕÜ.txt"},
};

// Only the rows of the table: no name of the shared fixture gets in the way.
class CaseFolding : public SearchDbTest {
protected:
    void SetUp() override {
        SearchDbTest::SetUp();
        ExecStatements(db, "DELETE FROM struct_drive_table;");
        for (const NameRow &r : kNames)
            Add({r.id, -1, false, QString::fromUtf8(r.name)});
    }
    QSet<qint64> Find(const TSearchQuery &q) {
        SqliteStatement st = PrepareSearch(db, q);
        EXPECT_TRUE(st) << q.text.constData() << ": " << sqlite3_errmsg(db);
        return Ids(st.get());
    }
};

TEST_F(CaseFolding, FastSearchIgnoresCaseOfEveryCasedLetter) {
    struct Case {
        const char *text;
        QSet<qint64> ids;
    } cases[] = {
        {"Отчет*", {100, 101}},               // "е" and "ё" are different letters
        {"отчёт*", {102}},
        {"ОТЧЕТ.JPG", {100}},
        {"дети", {103, 104}},                 // a whole name, not a part of one
        {"ДЕТИ*", {103, 104, 105}},
        {"д_ти", {103, 104}},                 // "_" is one Cyrillic letter
        {"*ети.ZIP", {105}},
        {"ΩΜΈΓΑ.PNG", {106}},                 // Greek with an accent
        {"οδος", {107}},                      // final sigma folds with capital sigma
        {"éclair.jpg", {108, 109}},
        {"ÉCLAIR*", {108, 109}},
        {"àéîõü.TXT", {113}},
        {"STRAẞE.TXT", {110}},                // capital sharp s folds to "ß"
        {"strasse.txt", {}},                  // simple folding: "ß" stays one letter
        {"report_отчет.pdf", {111}},
        {"*_ОТЧЁТ.pdf", {112}},
        {"*отч?т*", {100, 101, 102, 111, 112}}, // "?" is one letter, "е" or "ё"
        {"?ети", {103, 104}},
        {"Ω?ΈΓΑ.PNG", {106}},
        {"Дети; ОТЧЕТ.TXT", {103, 104, 101}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Find(BuildFastSearchQuery(QString::fromUtf8(c.text))), c.ids) << c.text;
}

TEST_F(CaseFolding, ExtendedNameListsIgnoreCaseToo) {
    auto names = [](QStringList in, QStringList out) {
        TSearchSettings s;
        s.useName = true;
        s.include = in;
        s.exclude = out;
        return s;
    };
    QSet<qint64> all;
    for (const NameRow &r : kNames)
        all.insert(r.id);
    QSet<qint64> withoutYo = all;
    withoutYo.remove(102);
    withoutYo.remove(112);
    struct Case {
        const char *what;
        TSearchSettings settings;
        QSet<qint64> ids;
    } cases[] = {
        {"Cyrillic include", names({QStringLiteral("ОТЧЕТ")}, {}), {100, 101, 111}},
        {"include and exclude", names({QStringLiteral("дети")}, {QStringLiteral("ZIP")}), {103, 104}},
        {"exclude alone", names({}, {QStringLiteral("Ё")}), withoutYo},
        {"final sigma inside a name", names({QStringLiteral("ς")}, {}), {107}},
        {"accented Latin with a wildcard", names({QStringLiteral("É*.jpg")}, {}), {108, 109}},
        {"mixed scripts", names({QStringLiteral("rePort_отЧ")}, {}), {111, 112}},
        {"question mark on a Cyrillic letter", names({QStringLiteral("ОТЧ?Т")}, {}), {100, 101, 102, 111, 112}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Find(BuildSearchQuery(db, c.settings)), c.ids) << c.what;
}

TEST_F(CaseFolding, FunctionsStayWhenStatementsRun) {
    SqliteStatement running = PrepareSearch(db, BuildFastSearchQuery(QStringLiteral("*")));
    ASSERT_TRUE(running);
    ASSERT_EQ(sqlite3_step(running.get()), SQLITE_ROW);
    // A second search while the first is part-way: nothing is defined anew,
    // so the first is not restarted.
    EXPECT_TRUE(PrepareSearch(db, BuildFastSearchQuery(QStringLiteral("дети"))));
    int rest = 0;
    while (sqlite3_step(running.get()) == SQLITE_ROW)
        ++rest;
    EXPECT_EQ(rest + 1, static_cast<int>(std::size(kNames)));
}

// kiln_like and kiln_report_date on every kind of value, as a crafted report
// could hand them.
TEST_F(CaseFolding, FunctionsAnswerAnyValue) {
    ASSERT_TRUE(EnsureSearchFunctions(db));
    struct Case {
        const char *sql;
        int type;
        qint64 value;
    } cases[] = {
        {"SELECT kiln_like(NULL, 'a');", SQLITE_NULL, 0},
        {"SELECT kiln_like('a', NULL);", SQLITE_NULL, 0},
        {"SELECT kiln_like(12, 12);", SQLITE_INTEGER, 1},
        {"SELECT kiln_like('%', x'41ff80c3');", SQLITE_INTEGER, 1},
        {"SELECT kiln_like(x'41ff80c3', x'61ff80c3');", SQLITE_INTEGER, 1},
        {"SELECT kiln_like('a\\', 'a');", SQLITE_INTEGER, 0},
        {"SELECT kiln_like('a\\', 'a\\');", SQLITE_INTEGER, 0},
        {"SELECT kiln_like('a\\%', 'A%');", SQLITE_INTEGER, 1},
        {"SELECT kiln_like('a\\%', 'ab');", SQLITE_INTEGER, 0},
        {"SELECT kiln_like('a\\_c', 'abc');", SQLITE_INTEGER, 0},
        {"SELECT kiln_like('\\\\', '\\');", SQLITE_INTEGER, 1},
        {"SELECT kiln_like('', '');", SQLITE_INTEGER, 1},
        {"SELECT kiln_like('%%%', '');", SQLITE_INTEGER, 1},
        {"SELECT kiln_like('_', '');", SQLITE_INTEGER, 0},
        {"SELECT kiln_like('%a%b', 'xaxbxb');", SQLITE_INTEGER, 1},
        {"SELECT kiln_like('%a%b', 'xaxbxa');", SQLITE_INTEGER, 0},
        // Backtracks to the last "%" only: a long name against many "%" stays quick.
        {"SELECT kiln_like('%a%a%a%a%a%a%a%a%a%a%b', replace(zeroblob(20000), x'00', 'a'));", SQLITE_INTEGER, 0},
        {"SELECT kiln_report_date(NULL);", SQLITE_INTEGER, 19800101000000},
        {"SELECT kiln_report_date(x'00ff2d2e');", SQLITE_INTEGER, 19800101000000},
        {"SELECT kiln_report_date(20100101);", SQLITE_INTEGER, 19800101000000},
        {"SELECT kiln_report_date('05.03.2010 07:08:09');", SQLITE_INTEGER, 20100305070809},
    };
    for (const Case &c : cases) {
        SqliteStatement st = Prepare(db, c.sql);
        ASSERT_TRUE(st) << c.sql;
        ASSERT_EQ(sqlite3_step(st.get()), SQLITE_ROW) << c.sql << ": " << sqlite3_errmsg(db);
        EXPECT_EQ(sqlite3_column_type(st.get(), 0), c.type) << c.sql;
        if (c.type == SQLITE_INTEGER)
            EXPECT_EQ(sqlite3_column_int64(st.get(), 0), c.value) << c.sql;
    }

    // A pattern past SQLite's own LIKE limit is an error, not a long scan.
    sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 10);
    SqliteStatement st = Prepare(db, "SELECT kiln_like('%%%%%%%%%%%', 'a');");
    ASSERT_TRUE(st);
    EXPECT_EQ(sqlite3_step(st.get()), SQLITE_ERROR);
}

TEST(SearchFunctions, DateKeyIsWhatTheListShows) {
    const char *texts[] = {
        "2010-01-01 00:00:00", "01.01.2010 00:00:00", "31.12.2009 23:59:59", "2013-10-21 14:05:09",
        "2010-02-30 00:00:00", "30.02.2010 00:00:00", "2010-01-01 24:00:00", "0000-01-01 00:00:00",
        "2010-1-01 00:00:00",  "2010-01-01 7:08",     "15.06.2010 12:00",    "2010-06-15",
        "15.06.2010",          "12:34:56",            "",                    "garbage",
        "2010-01-01T00:00:00", "2010-01-01 00:00:0x", "2010—01—01 00:00:00", "２０１０-01-01 00:00:00",
    };
    for (const char *text : texts) {
        const QDateTime listed = FromDayNumber(ParseReportDate(QString::fromUtf8(text)));
        EXPECT_EQ(ReportDateKey(text, qstrlen(text)), DateKey(listed.date(), listed.time())) << text;
    }
    EXPECT_EQ(ReportDateKey(nullptr, 0), DateKey(QDate(1980, 1, 1), QTime(0, 0)));
}

// Every date condition finds both stored forms, at both ends of a range.
class DateForms : public SearchDbTest {
protected:
    void SetUp() override {
        SearchDbTest::SetUp();
        ExecStatements(db, "DELETE FROM struct_drive_table;");
    }
    // The date text goes into the column of kind; the other two get a date
    // no range below contains.
    void AddDated(qint64 id, const char *text, int kind) {
        ProducerRow r{.id = id, .name = QStringLiteral("f"), .size = 1};
        QString *dates[] = {&r.created, &r.updated, &r.accessed};
        for (int k = 0; k < 3; ++k)
            *dates[k] = k != kind ? QStringLiteral("2001-05-05 10:00:00") : text ? QString::fromUtf8(text) : QString();
        ReportBuilder::Existing(db).Add(r);
    }
};

TEST_F(DateForms, EveryDateConditionFindsBothFormsAtTheBounds) {
    struct Row {
        qint64 id;
        const char *text;
    } rows[] = {
        {1, "2009-12-31 23:59:59"}, {2, "31.12.2009 23:59:59"}, // just before
        {3, "2010-01-01 00:00:00"}, {4, "01.01.2010 00:00:00"}, // first second
        {5, "2010-12-31 23:59:59"}, {6, "31.12.2010 23:59:59"}, // last second
        {7, "2011-01-01 00:00:00"}, {8, "01.01.2011 00:00:00"}, // just after
        {9, "15.06.2010 12:00"},                                // shorter, as the list reads it
        {10, "garbage"},            {11, nullptr},              // the list shows 1 January 1980
    };
    const QSet<qint64> in2010 = {3, 4, 5, 6, 9};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        ExecStatements(db, "DELETE FROM struct_drive_table;");
        for (const Row &r : rows)
            AddDated(r.id, r.text, kind);

        TSearchSettings pickers;
        pickers.useDate = true;
        pickers.pickers = {QDate(2010, 1, 1), QDate(2010, 12, 31), static_cast<quint8>(kind)};
        TSearchSettings listed;
        listed.useDate = true;
        listed.dates = {pickers.pickers};
        TSearchSettings oneDay = listed;
        oneDay.dates = {{QDate(2010, 1, 1), QDate(2010, 1, 1), static_cast<quint8>(kind)}};
        TSearchSettings unread = listed;
        unread.dates = {{QDate(1980, 1, 1), QDate(1980, 1, 1), static_cast<quint8>(kind)}};
        TSearchSettings backwards = listed;
        backwards.dates = {{QDate(2010, 12, 31), QDate(2010, 1, 1), static_cast<quint8>(kind)}};

        struct Case {
            const char *what;
            TSearchSettings settings;
            QSet<qint64> ids;
        } cases[] = {
            {"pickers", pickers, in2010},
            {"date list", listed, in2010},
            {"one day", oneDay, {3, 4}},
            {"unreadable dates", unread, {10, 11}},
            {"start after end", backwards, {}},
        };
        for (const Case &c : cases) {
            SqliteStatement st = PrepareSearch(db, BuildSearchQuery(db, c.settings));
            ASSERT_TRUE(st) << c.what;
            EXPECT_EQ(Ids(st.get()), c.ids) << c.what;
        }
    }
}

TEST_F(DateForms, RangesOfSeveralKindsAreAllRequired) {
    struct Row {
        qint64 id;
        const char *created;
        const char *updated;
    } rows[] = {{1, "01.01.2010 00:00:00", "2011-06-30 23:59:59"},
                {2, "2010-12-31 23:59:59", "01.06.2011 00:00:00"},
                {3, "01.01.2010 00:00:00", "2012-01-01 00:00:00"}};
    ReportBuilder report = ReportBuilder::Existing(db);
    for (const Row &r : rows)
        report.Add({.id = r.id, .name = QStringLiteral("f"), .size = 1, .created = QString::fromUtf8(r.created),
                    .updated = QString::fromUtf8(r.updated), .accessed = QStringLiteral("2001-05-05 10:00:00")});
    TSearchSettings s;
    s.useDate = true;
    s.dates = {{QDate(2010, 1, 1), QDate(2010, 12, 31), 0}, {QDate(2011, 6, 1), QDate(2011, 6, 30), 1}};
    SqliteStatement search = PrepareSearch(db, BuildSearchQuery(db, s));
    ASSERT_TRUE(search);
    EXPECT_EQ(Ids(search.get()), (QSet<qint64>{1, 2}));
}

} // namespace
