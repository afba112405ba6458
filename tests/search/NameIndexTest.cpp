// The name index against the scan: on generated reports with names that
// need care, the indexed fast search gives exactly the scan's rows in the
// scan's order with the count on its first row; a build that was stopped
// leaves nothing usable, and a report that changed drops its index.
#include "search/uNameIndex.h"

#include "report/ExecStatements.h"
#include "report/SqliteHandles.h"
#include "report/uSQLiteFunc.h"
#include "search/NameFeed.h"
#include "search/uSearchFunctions.h"
#include "search/uSearchQuery.h"
#include "tools/ReportGenerator.h"
#include "support/MarkRows.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>

#include <atomic>
#include <gtest/gtest.h>
#include <limits>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::string_view_literals;

// Names beside the generated ones: every case rule and wildcard character,
// and bytes the trigrams cannot carry as they are: NUL, the index's end
// mark (also as "\xC1", which kiln_like reads as U+0001), a surrogate,
// U+FFFF and a lead byte without its sequence.
constexpr std::string_view kExtraNames[] = {
    "ОТЧЁТ за 2020.docx"sv, "отчёт за 2021.DOCX"sv, "Отчет итоговый.pdf"sv, "ΣΊΣΥΦΟΣ.txt"sv,
    "σίσυφος.TXT"sv,        "Straße.txt"sv,         "STRASSE.txt"sv,        "ſpecial.dat"sv,
    "100%.txt"sv,           "100 percent.txt"sv,    "a_b.txt"sv,            "axb.txt"sv,
    "it's \"quoted\".txt"sv, "back\\slash.ini"sv,   "ÉCOLE.doc"sv,          "école.doc"sv,
    "Ǆemal.doc"sv,          "ǆemal.doc"sv,          ""sv,                   "img_0001.JPG"sv,
    "x.jpg.png"sv,          "ДЕТИ и внуки"sv,       "мои дети.jpg"sv,       "before\0after.JPG"sv,
    "\0.jpg"sv,             "end.jpg\x01"sv,        "end.jpg\xC1"sv,        "a\x01.jpg"sv,
    "half\xED\xA0\x80.jpg"sv, "ff\xEF\xBF\xBF.jpg"sv, "fd\xEF\xBF\xBD.jpg"sv, "\xFF.jpg"sv,
    "smile\xF0\x9F\x98\x80.png"sv,
};

std::string MakeReport(const QString &path, uint64_t seed) {
    SampleReportOptions o;
    o.rows = 4000;
    o.seed = seed;
    o.out = path.toStdString();
    std::string error;
    EXPECT_TRUE(WriteSampleReport(o, error)) << error;
    SqliteConnection db = OpenConnection(path);
    SqliteStatement insert = Prepare(db.get(), "INSERT INTO struct_drive_table (ID_FILE, ID_PARENT, IS_FOLDER, "
                                               "IS_DELETED, F_NAME) VALUES (?, 1, 0, 0, ?);");
    qint64 id = 900000;
    for (std::string_view name : kExtraNames) {
        sqlite3_reset(insert.get());
        sqlite3_bind_int64(insert.get(), 1, ++id);
        sqlite3_bind_text(insert.get(), 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        EXPECT_EQ(sqlite3_step(insert.get()), SQLITE_DONE);
    }
    ExecStatements(db.get(), "INSERT INTO struct_drive_table (ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME) "
                             "VALUES (999999, 1, 0, 0, NULL);");
    // A damaged report's row with the root's id, which no list shows: no
    // search may show or count it.
    ExecStatements(db.get(), "INSERT INTO struct_drive_table (ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME) "
                             "VALUES (-1, 1, 0, 0, 'reserved.jpg');");
    return o.out;
}

struct Rows {
    QList<qint64> ids;
    qint64 count = -1; // from the first row; -1 without rows
};

Rows RunSearch(sqlite3 *db, const TSearchQuery &q, int countColumn) {
    Rows out;
    SqliteStatement st = PrepareSearch(db, q);
    EXPECT_TRUE(st) << sqlite3_errmsg(db) << "\n" << q.text.constData();
    if (!st)
        return out;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        if (countColumn >= 0 && out.ids.isEmpty())
            out.count = sqlite3_column_int64(st.get(), countColumn);
        out.ids << sqlite3_column_int64(st.get(), 0);
    }
    EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db);
    return out;
}

class NameIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        report = dir.filePath(QStringLiteral("отчёт диска.veskrep"));
        folder = dir.filePath(QStringLiteral("cache/name-index"));
        indexPath = NameIndexPathFor(report, folder);
        MakeReport(report, 5);
    }
    TNameIndexBuild Build(const std::function<void(qint64, qint64)> &progress = {}) {
        QString error;
        // Slices of a few hundred rows, so that there are several.
        const TNameIndexBuild result = BuildNameIndex(report, indexPath, cancel, progress, &error, 700);
        EXPECT_NE(result, TNameIndexBuild::Failed) << error.toStdString();
        return result;
    }
    QStringList FolderFiles() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    QString report, folder, indexPath;
    std::atomic_bool cancel{false};
};

TEST_F(NameIndexTest, IndexedSearchGivesTheScansRowsInTheScansOrder) {
    ASSERT_EQ(Build(), TNameIndexBuild::Built);
    SqliteConnection conn = OpenExistingConnection(report);
    sqlite3 *db = conn.get();
    // The viewer's connection holds its write transaction while it searches.
    ExecStatements(db, "BEGIN TRANSACTION;");
    const std::unique_ptr<TNameIndex> index = TNameIndex::Open(db, indexPath);
    ASSERT_TRUE(index);

    struct Case {
        const char *text;
        bool indexed; // the index narrows it
    };
    const Case cases[] = {
        {"*.jpg", true},        {"IMG_*", true},          {"*img_00*.jpg", true},    {"*отчёт*", true},
        {"*ОТЧЕТ*", true},      {"*σίσυφ*", true},        {"*STRASSE*", true},       {"*straße*", true},
        {"*special*", true},    {"*SPECIAL*", true},      {"*école*", true},         {"*ǅemal*", true},
        {"*100%*", true},       {"100%.txt", true},       {"*a_b*", false},          {"a_b.txt", true},
        {"*it's \"q*", true},   {"*\"quoted\"*", true},   {"*\\sla*", true},         {"*.jpg;*.docx", true},
        {"*.jpg, *а*", false},  {"*.jpg;", false},        {"*а*", false},            {"ab", false},
        {"*", false},           {"", false},              {"%", false},              {"___", false},
        {"*.tx_", true},        {"_*.pdf", true},         {"*.p*f", false},          {"*report*final*", true},
        {"*nothing like this*", true},
        // One run anchored or not, which the trigrams answer alone, beside
        // names that only look like matches to them.
        {"*.JPG", true},        {"*.jpg*", true},         {"дети*", true},           {"*ДЕТИ*", true},
        {"*дети.jpg", true},    {"ǅEMAL.DOC", true},      {"straße.txt", true},      {"*.png;дети*", true},
        {"*after.jpg", true},   {"before*", true},        {"*.jpg\x01", true},       {"*\xEF\xBF\xBD.jpg", true},
        {"*\xEF\xBF\xBF.jpg", true},
        // "?" is any one character: the runs around it narrow, the scan's
        // test decides, odd names (a NUL, a surrogate, U+FFFF, a lone lead
        // byte, the end mark) included.
        {"*.jp?", true},        {"*.JP?", true},          {"a?b.txt", true},         {"*отч?т*", true},
        {"img?0001.jpg", true}, {"img_000?.JPG", true},   {"?.jpg", true},           {"??.jpg", true},
        {"before?after.jpg", true}, {"half?.jpg", true},  {"ff?.jpg", true},         {"fd?.jpg", true},
        {"end.jpg?", true},     {"*100?.txt", true},      {"?pecial.dat", true},     {"ſ?ecial.DAT", true},
        {"ДЕТ? и внуки", true}, {"*.mp?;*.jp?", true},    {"*.jp?, ??", false},      {"?", false},
        {"???", false},         {"*?", false},            {"?*?", false},            {"*.?", false},
        {"œ?", false},          {"?emal.doc", true},      {"smile?.png", true},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        const Rows scan = RunSearch(db, BuildFastSearchQuery(text), -1);
        bool usedIndex = false;
        const Rows indexed = RunSearch(db, BuildCountedFastSearchQuery(db, text, index.get(), &usedIndex), kSearchTotalColumn);
        const Rows counted = RunSearch(db, BuildCountedFastSearchQuery(db, text, nullptr), kSearchTotalColumn);
        EXPECT_EQ(usedIndex, c.indexed);
        EXPECT_FALSE(scan.ids.contains(-1));
        EXPECT_EQ(indexed.ids, scan.ids);
        EXPECT_EQ(counted.ids, scan.ids);
        EXPECT_EQ(indexed.count, scan.ids.isEmpty() ? -1 : scan.ids.size());
        EXPECT_EQ(counted.count, indexed.count);
    }
    // The cases must reach beyond empty answers to prove anything.
    EXPECT_GT(RunSearch(db, BuildFastSearchQuery(QStringLiteral("*.jpg")), -1).ids.size(), 100);
    EXPECT_EQ(RunSearch(db, BuildFastSearchQuery(QStringLiteral("*ОТЧЁТ*")), -1).ids.size(), 2);
    EXPECT_EQ(RunSearch(db, BuildFastSearchQuery(QStringLiteral("*after.jpg")), -1).ids.size(), 1);
    EXPECT_EQ(RunSearch(db, BuildFastSearchQuery(QStringLiteral("*ДЕТИ*")), -1).ids.size(),
              RunSearch(db, BuildFastSearchQuery(QStringLiteral("*дети*")), -1).ids.size());
    const struct {
        const char *text;
        qsizetype atLeast;
    } questionMarks[] = {
        {"a?b.txt", 2}, {"*отч?т*", 3}, {"?.jpg", 2}, {"before?after.jpg", 1}, {"half?.jpg", 1},
        {"ff?.jpg", 1}, {"fd?.jpg", 1}, {"end.jpg?", 2}, {"*100?.txt", 1}, {"?pecial.dat", 1},
        {"ſ?ecial.DAT", 1}, {"?emal.doc", 2}, {"smile?.png", 1}, {"ДЕТ? и внуки", 1},
    };
    for (const auto &q : questionMarks)
        EXPECT_GE(RunSearch(db, BuildFastSearchQuery(QString::fromUtf8(q.text)), -1).ids.size(), q.atLeast) << q.text;
}

// A search by extension takes its count from the index's count of each
// extension and reads its matches only as the pages ask: the count and the
// rows are still the scan's, also after the statement runs again and after
// the index itself is closed.
TEST_F(NameIndexTest, ASearchByExtensionIsCountedWithoutReadingItsMatches) {
    ASSERT_EQ(Build(), TNameIndexBuild::Built);
    SqliteConnection conn = OpenExistingConnection(report);
    sqlite3 *db = conn.get();
    std::unique_ptr<TNameIndex> index = TNameIndex::Open(db, indexPath);
    ASSERT_TRUE(index);
    const struct {
        const char *text;
        bool counted; // answered by the count of its extension
    } cases[] = {
        // Odd names among them ("\xFF.jpg", a surrogate, U+FFFF), case folding
        // (Greek final sigma, "ſ"), a name that is only its extension.
        {"*.jpg", true},      {"*.JPG", true},       {"**.txt", true},      {"*.TXT", true},
        {"*.docx", true},     {"*.DAT", true},       {"*.ini", true},       {"*.none", true},
        {"*.pdf", true},      {"*.png", true},
        // Not one extension alone: matched as before.
        {"*.jpg.png", false}, {"*.jpg*", false},     {"*.jpg;*.txt", false}, {"x.jpg", false},
        {"*.tx_", false},     {"*jpg", false},       {"*.jpg\x01", false},  {"*.jp", true},
        {"*.jp?", false},     {"?.jpg", false},      {"*.?pg", false},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        qint64 count = -1;
        EXPECT_EQ(index->CountedMatches(text, count) != nullptr, c.counted);
        const Rows scan = RunSearch(db, BuildFastSearchQuery(text), -1);
        // The index counts names: the reserved row's "reserved.jpg" among them.
        const qsizetype reserved = text.compare(QStringLiteral("*.jpg"), Qt::CaseInsensitive) == 0 ? 1 : 0;
        if (c.counted)
            EXPECT_EQ(count, scan.ids.size() + reserved);
        const Rows indexed = RunSearch(db, BuildCountedFastSearchQuery(db, text, index.get()), kSearchTotalColumn);
        EXPECT_FALSE(scan.ids.contains(-1));
        EXPECT_EQ(indexed.ids, scan.ids);
        EXPECT_EQ(indexed.count, scan.ids.isEmpty() ? -1 : scan.ids.size());
    }
    EXPECT_GT(RunSearch(db, BuildFastSearchQuery(QStringLiteral("*.jpg")), -1).ids.size(), 100);
    EXPECT_EQ(RunSearch(db, BuildFastSearchQuery(QStringLiteral("*.txt")), -1).ids.size(),
              RunSearch(db, BuildFastSearchQuery(QStringLiteral("*.TXT")), -1).ids.size());

    // The page statement outlives the window's index and runs again from its start.
    const Rows scan = RunSearch(db, BuildFastSearchQuery(QStringLiteral("*.jpg")), -1);
    SqliteStatement st = PrepareSearch(db, BuildCountedFastSearchQuery(db, QStringLiteral("*.jpg"), index.get()));
    ASSERT_TRUE(st);
    index.reset();
    for (int run = 0; run < 2; ++run) {
        QList<qint64> ids;
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            ids << sqlite3_column_int64(st.get(), 0);
        EXPECT_EQ(ids, scan.ids) << "run " << run;
        sqlite3_reset(st.get());
    }
}

// Candidates the trigrams cannot decide are tested on the names in the
// report itself, which may be a file the user can only read.
TEST_F(NameIndexTest, CandidatesAreTestedInAReportThatIsOnlyRead) {
    ASSERT_EQ(Build(), TNameIndexBuild::Built);
    ASSERT_TRUE(QFile::setPermissions(report, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    SqliteConnection conn = OpenReadOnlyConnection(report);
    sqlite3 *db = conn.get();
    ASSERT_TRUE(EnsureSearchFunctions(db));
    const std::unique_ptr<TNameIndex> index = TNameIndex::Open(db, indexPath);
    ASSERT_TRUE(index);
    for (const char *text : {"*img_00*.jpg", "*.jp?", "before?after.jpg;*.tx_"}) {
        SCOPED_TRACE(text);
        const Rows scan = RunSearch(db, BuildFastSearchQuery(QString::fromUtf8(text)), -1);
        bool usedIndex = false;
        const Rows indexed =
            RunSearch(db, BuildCountedFastSearchQuery(db, QString::fromUtf8(text), index.get(), &usedIndex),
                      kSearchTotalColumn);
        EXPECT_TRUE(usedIndex);
        EXPECT_GT(scan.ids.size(), 0);
        EXPECT_EQ(indexed.ids, scan.ids);
        EXPECT_EQ(indexed.count, scan.ids.size());
    }
    QFile::setPermissions(report, QFile::ReadOwner | QFile::WriteOwner);
}

// Esc sets the search's flag: the index's own reading stops on it, and the
// statement handed on is then the scan, which the same flag stops.
TEST_F(NameIndexTest, AStoppedSearchStopsReadingTheIndex) {
    ASSERT_EQ(Build(), TNameIndexBuild::Built);
    SqliteConnection conn = OpenExistingConnection(report);
    const std::unique_ptr<TNameIndex> index = TNameIndex::Open(conn.get(), indexPath);
    ASSERT_TRUE(index);
    std::atomic_bool stop{false};
    for (const char *text : {"*.jpg", "*img_00*.jpg"}) {
        SCOPED_TRACE(text);
        std::vector<qint64> ids;
        stop = false;
        EXPECT_TRUE(index->Matches(conn.get(), QString::fromUtf8(text), ids, &stop));
        EXPECT_GT(ids.size(), 10u);
        stop = true;
        EXPECT_FALSE(index->Matches(conn.get(), QString::fromUtf8(text), ids, &stop));
        bool usedIndex = true;
        BuildCountedFastSearchQuery(conn.get(), QString::fromUtf8(text), index.get(), &usedIndex, &stop);
        EXPECT_FALSE(usedIndex);
    }
    // Nothing stays in force once the flag is down again.
    stop = false;
    std::vector<qint64> ids;
    EXPECT_TRUE(index->Matches(conn.get(), QStringLiteral("*.jpg"), ids, &stop));
}

TEST_F(NameIndexTest, OnlyACompleteBuildLeavesAnIndex) {
    // Stopped in the middle: nothing under the index's name, nothing beside it.
    qint64 calls = 0;
    EXPECT_EQ(Build([&](qint64, qint64) { cancel = ++calls == 1; }), TNameIndexBuild::Cancelled);
    EXPECT_GE(calls, 1);
    EXPECT_TRUE(FolderFiles().isEmpty()) << FolderFiles().join(u' ').toStdString();

    // What a killed build leaves is removed by the next one, which completes.
    QFile leftover(indexPath + QStringLiteral(".Ab12Cd"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("half an index");
    leftover.close();
    SqliteConnection db = OpenReadOnlyConnection(report);
    EXPECT_FALSE(TNameIndex::Open(db.get(), indexPath));
    cancel = false;
    EXPECT_EQ(Build(), TNameIndexBuild::Built);
    EXPECT_EQ(FolderFiles(), QStringList{QFileInfo(indexPath).fileName()});
    EXPECT_TRUE(TNameIndex::Open(db.get(), indexPath));
}

// Two windows on one report build its index at once: the second waits for
// the first and takes its index, and neither clears the other's work away.
TEST_F(NameIndexTest, TwoBuildsOfOneIndexWaitForEachOther) {
    QSemaphore firstWriting, firstMayGoOn, secondStarting;
    std::atomic<int> secondSlices{0};
    TNameIndexBuild first = TNameIndexBuild::Failed, second = TNameIndexBuild::Failed;
    std::thread a([&] {
        bool paused = false;
        first = BuildNameIndex(report, indexPath, cancel, [&](qint64, qint64) {
            if (!std::exchange(paused, true)) { // after its first slice, holding the index's lock
                firstWriting.release();
                firstMayGoOn.acquire();
            }
        }, nullptr, 700);
    });
    EXPECT_TRUE(firstWriting.tryAcquire(1, 10000));
    // The second build starts while the first holds the index's lock, so it
    // cannot finish before the first does, whenever it reaches the lock.
    std::thread b([&] {
        secondStarting.release();
        second = BuildNameIndex(report, indexPath, cancel, [&](qint64 done, qint64 total) {
            secondSlices += done < total ? 1 : 0;
        }, nullptr, 700);
    });
    secondStarting.acquire();
    firstMayGoOn.release();
    a.join();
    b.join();
    EXPECT_EQ(first, TNameIndexBuild::Built);
    EXPECT_EQ(second, TNameIndexBuild::Built);
    EXPECT_EQ(secondSlices, 0); // it took the first one's index
    EXPECT_EQ(FolderFiles(), QStringList{QFileInfo(indexPath).fileName()});
    SqliteConnection db = OpenReadOnlyConnection(report);
    EXPECT_TRUE(TNameIndex::Open(db.get(), indexPath));
}

TEST_F(NameIndexTest, AChangedReportDropsItsIndexAndMarksDoNot) {
    ASSERT_EQ(Build(), TNameIndexBuild::Built);
    {
        // The viewer's own writes leave the names alone.
        SqliteConnection db = OpenExistingConnection(report);
        ExecStatements(db.get(), kCreateMarksTableSql);
        PutMarks(db.get(), {{.fileID = 7, .checked = 1, .comment = "x"}});
        EXPECT_TRUE(TNameIndex::Open(db.get(), indexPath));
    }
    const struct {
        const char *what;
        std::function<void()> change;
    } changes[] = {
        {"another report at the same path", [&] { QFile::remove(report); MakeReport(report, 6); }},
        {"a row added", [&] {
             SqliteConnection db = OpenExistingConnection(report);
             ExecStatements(db.get(), "INSERT INTO struct_drive_table (ID_FILE, ID_PARENT, F_NAME) VALUES (1e7, 1, 'new');");
         }},
        {"a name renamed", [&] {
             SqliteConnection db = OpenExistingConnection(report);
             ExecStatements(db.get(), "UPDATE struct_drive_table SET F_NAME = 'renamed' "
                                      "WHERE rowid = (SELECT max(rowid) FROM struct_drive_table);");
         }},
        // Its names were written another way: read as this format, they would mislead.
        {"an index of an earlier format", [&] {
             SqliteConnection index = OpenExistingConnection(indexPath);
             ExecStatements(index.get(), "UPDATE meta SET value = '3' WHERE key = 'format';");
         }},
        {"an index that says no format", [&] {
             SqliteConnection index = OpenExistingConnection(indexPath);
             ExecStatements(index.get(), "DELETE FROM meta WHERE key = 'format';");
         }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Build(), TNameIndexBuild::Built);
        c.change();
        SqliteConnection db = OpenReadOnlyConnection(report);
        EXPECT_FALSE(TNameIndex::Open(db.get(), indexPath));
        EXPECT_FALSE(QFile::exists(indexPath)) << "a stale index is removed";
    }
}

TEST_F(NameIndexTest, TheBackgroundBuildTellsTheWindowThroughItsEventLoop) {
    int result = -1;
    bool sameThread = false;
    qint64 lastDone = -1, lastTotal = -1;
    {
        QObject receiver;
        TNameIndexThread::Receivers receivers;
        receivers.owner = &receiver;
        receivers.progress = [&](qint64 done, qint64 total) {
            lastDone = done;
            lastTotal = total;
        };
        receivers.finished = [&](TNameIndexBuild r) {
            result = static_cast<int>(r);
            sameThread = QThread::currentThread() == receiver.thread();
        };
        TNameIndexThread thread(report, indexPath, receivers);
        thread.Start();
        thread.wait();
        EXPECT_EQ(result, -1) << "delivered only by the receiver's event loop";
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(result, static_cast<int>(TNameIndexBuild::Built));
    EXPECT_TRUE(sameThread);
    EXPECT_GT(lastTotal, 0);
    EXPECT_EQ(lastDone, lastTotal) << "the last progress says all";
    SqliteConnection db = OpenReadOnlyConnection(report);
    EXPECT_TRUE(TNameIndex::Open(db.get(), indexPath));
}

TEST_F(NameIndexTest, NewsOfABuildWhoseOwnerIsGoneAreDropped) {
    bool told = false;
    {
        auto receiver = std::make_unique<QObject>();
        TNameIndexThread::Receivers receivers;
        receivers.owner = receiver.get();
        receivers.finished = [&](TNameIndexBuild) { told = true; };
        TNameIndexThread thread(report, indexPath, receivers);
        thread.Start();
        thread.wait();
        receiver.reset();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(told);
}

TEST_F(NameIndexTest, ASaveFitsBetweenTwoSlicesAndAChangedReportFailsTheBuild) {
    // Between two slices the build holds no lock on the report: a viewer
    // saving into it gets in at once. Marks leave the names alone; a change
    // of the names during the build leaves no index behind.
    const struct {
        const char *write;
        TNameIndexBuild expected;
    } cases[] = {
        {"CREATE TABLE IF NOT EXISTS probe(x); INSERT INTO probe VALUES (1);", TNameIndexBuild::Built},
        {"UPDATE struct_drive_table SET F_NAME = 'renamed' "
         "WHERE rowid = (SELECT min(rowid) FROM struct_drive_table);",
         TNameIndexBuild::Failed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.write);
        QFile::remove(indexPath);
        SqliteConnection writer = OpenConnection(report);
        ASSERT_TRUE(writer);
        sqlite3_busy_timeout(writer.get(), 0);
        std::atomic_bool cancel{false};
        int writes = 0;
        int rc = SQLITE_OK;
        const TNameIndexBuild result = BuildNameIndex(
            report, indexPath, cancel,
            [&](qint64, qint64) {
                if (writes++ == 0)
                    rc = sqlite3_exec(writer.get(), (QByteArray("BEGIN IMMEDIATE; ") + c.write + " COMMIT;").constData(),
                                      nullptr, nullptr, nullptr);
            },
            nullptr, 500);
        EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(writer.get());
        EXPECT_GT(writes, 2) << "progress between slices";
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(QFile::exists(indexPath), c.expected == TNameIndexBuild::Built);
    }
}

TEST(NameIndexRowids, TheBlobOfRowidsReadsBackInItsOrder) {
    SqliteConnection conn = OpenConnection(QStringLiteral(":memory:"));
    sqlite3 *db = conn.get();
    ASSERT_TRUE(EnsureSearchFunctions(db));
    const struct {
        std::vector<qint64> ids;
        const char *sql;
    } cases[] = {
        {{7, -3, std::numeric_limits<qint64>::max(), 0, std::numeric_limits<qint64>::min()},
         "SELECT value FROM kiln_rowids(?);"},
        {{}, "SELECT value FROM kiln_rowids(?);"},
        {{1, 2, 3}, "SELECT r.value FROM kiln_rowids(?) AS r CROSS JOIN kiln_rowids(?) AS s ON s.value = r.value;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        TSearchQuery q{c.sql, {}};
        for (qsizetype i = 0; i < q.text.count('?'); ++i)
            q.params << QVariant(PackRowids(c.ids));
        SqliteStatement st = PrepareSearch(db, q);
        ASSERT_TRUE(st) << sqlite3_errmsg(db);
        std::vector<qint64> read;
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            read.push_back(sqlite3_column_int64(st.get(), 0));
        EXPECT_EQ(read, c.ids);
    }
    // A blob that is no list of 64-bit integers is an error, not a guess.
    SqliteStatement odd = PrepareSearch(db, {"SELECT value FROM kiln_rowids(?);", {QVariant(QByteArray("abc"))}});
    ASSERT_TRUE(odd);
    EXPECT_EQ(sqlite3_step(odd.get()), SQLITE_ERROR);
}

// kiln_name_feed hands a statement the feed's rows in its order; a feed
// that fails fails the statement, so no build mistakes half its names for all.
TEST(NameIndexFeed, RowsComeInTheFeedsOrderAndItsFailureFailsTheStatement) {
    struct Feed : TNameFeed {
        std::vector<std::pair<qint64, std::string>> rows;
        bool failsAtEnd = false;
        size_t at = 0;
        bool Next(qint64 &id, const char *&name) override {
            if (at == rows.size())
                return false;
            id = rows[at].first;
            name = rows[at++].second.c_str();
            return true;
        }
        bool Failed() const override { return failsAtEnd && at == rows.size(); }
    };
    SqliteConnection conn = OpenConnection(QStringLiteral(":memory:"));
    sqlite3 *db = conn.get();
    ASSERT_TRUE(EnsureNameFeed(db));
    const struct {
        std::vector<std::pair<qint64, std::string>> rows;
        bool failsAtEnd;
        int lastStep;
    } cases[] = {
        {{{7, "b.jpg\x01"}, {-3, "отчёт\x01"}, {std::numeric_limits<qint64>::max(), ""}}, false, SQLITE_DONE},
        {{}, false, SQLITE_DONE},
        {{{1, "a"}, {2, "b"}}, true, SQLITE_ERROR},
    };
    for (const auto &c : cases) {
        Feed feed;
        feed.rows = c.rows;
        feed.failsAtEnd = c.failsAtEnd;
        SqliteStatement st = Prepare(db, "SELECT id, name FROM kiln_name_feed(?);");
        ASSERT_TRUE(st) << sqlite3_errmsg(db);
        ASSERT_EQ(BindNameFeed(st.get(), 1, &feed), SQLITE_OK);
        std::vector<std::pair<qint64, std::string>> read;
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
            read.emplace_back(sqlite3_column_int64(st.get(), 0),
                              reinterpret_cast<const char *>(sqlite3_column_text(st.get(), 1)));
        EXPECT_EQ(rc, c.lastStep);
        EXPECT_EQ(read, c.rows); // a failure comes after the rows given before it
    }
    // Without a bound feed the table is empty.
    SqliteStatement unbound = Prepare(db, "SELECT count(*) FROM kiln_name_feed(NULL);");
    ASSERT_TRUE(unbound);
    ASSERT_EQ(sqlite3_step(unbound.get()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(unbound.get(), 0), 0);
}

TEST(NameIndexExpression, RunsOfThreeLiteralsFoldedAndQuoted) {
    const struct {
        const char *text;
        const char *expression;
    } cases[] = {
        {"*.JPG", "(\".jpg\")"},
        {"Отчёт_*2020", "(\"отчёт\" AND \"2020\")"},
        {"*say \"hi\"*", "(\"say \"\"hi\"\"\")"},
        {"*.doc;*.pdf", "(\".doc\") OR (\".pdf\")"},
        {"ab_c*", ""},
        {"*.doc;x", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TNameIndex::MatchExpression(QString::fromUtf8(c.text)), QByteArray(c.expression)) << c.text;
}

} // namespace

TEST(NameIndexPrune, KeepsTheMostRecentlyUsedSideFilesOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 6; ++i) {
        QFile file(dir.filePath(QStringLiteral("%1.names").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setFileTime(now.addDays(-10 * (i + 1)), QFileDevice::FileModificationTime);
    }
    QFile other(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.setFileTime(now.addYears(-1), QFileDevice::FileModificationTime);
    other.close();

    PruneNameIndexes(dir.path(), 4);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("0.names"), QStringLiteral("1.names"), QStringLiteral("2.names"),
                           QStringLiteral("3.names"), QStringLiteral("notes.txt")}));
}
