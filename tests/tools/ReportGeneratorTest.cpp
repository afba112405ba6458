/*
 * Tests the sample report generator, both in process and as the standalone executable. Each test
 * writes reports into a temporary folder, opens them with SQLite and checks them with scalar
 * queries. The checks cover: the same seed gives the same content; the schema is the producer's
 * two tables; the tree stays consistent at any size; and compression, identifiers wider than 32
 * bits, bad options and non-ASCII paths behave. Content is compared through a checksum taken in a
 * fixed row order. The last tests hold the generator's arithmetic helpers against full 128-bit
 * products and against the C library's log and exp.
 */
#include "tools/ReportGenerator.h"
#include "tools/SampleMath.h"
#include "tools/SplitMix64.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// sqlite3_close_v2 defers the close while statements are still unfinalized instead of failing, so
// a Db can be released at any point in a test.
struct DbCloser {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

// Paths are handed around as UTF-8, as the generator takes them.
fs::path PathOf(const std::string &utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// Each TempDir is a fresh QTemporaryDir, removed with everything in it when the object goes out of
// scope. File joins a name with '/' and keeps the whole path in UTF-8.
class TempDir {
public:
    std::string File(const std::string &name) const { return dir_.path().toStdString() + "/" + name; }
    fs::path path() const { return PathOf(dir_.path().toStdString()); }

private:
    QTemporaryDir dir_;
};

// A failed write is recorded as a test failure carrying the generator's message, but the path is
// still returned, so the caller's Open then fails as well.
std::string MakeReport(const TempDir &dir, const std::string &name, int64_t rows, uint64_t seed,
                       bool compress = false) {
    SampleReportOptions o;
    o.rows = rows;
    o.seed = seed;
    o.compress = compress;
    o.out = dir.File(name);
    std::string error;
    EXPECT_TRUE(WriteSampleReport(o, error)) << error;
    return o.out;
}

// Opens read-write without SQLITE_OPEN_CREATE, so a report that was never written fails here
// instead of appearing as an empty database.
Db Open(const std::string &path) {
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << path;
    return Db(db);
}

// Gives the first column of the first row. The value -999999 is kept when the statement fails or
// returns no row, so a check that expects a count, even 0, fails visibly.
int64_t Scalar(sqlite3 *db, const char *sql) {
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << "\n" << sql;
    int64_t value = -999999;
    if (st && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return value;
}

// FNV-1a over every value of every row, with its type, in a fixed order.
uint64_t ContentChecksum(sqlite3 *db) {
    // Starts from the 64-bit FNV offset basis; each byte is XORed in and then multiplied by the
    // FNV prime.
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](const void *data, size_t n) {
        for (size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const unsigned char *>(data)[i]) * 1099511628211ull;
    };
    // ORDER BY rowid fixes the order, so two reports hash alike only when they have the same rows
    // inserted in the same order.
    for (const char *sql : {"SELECT * FROM struct_drive_table ORDER BY rowid;",
                            "SELECT * FROM information ORDER BY rowid;"}) {
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const int type = sqlite3_column_type(st, c);
                // The column's type is mixed in before its bytes. Integer 5 and text "5" have the
                // same bytes, and NULL and an empty text both have none, yet each pair hashes
                // differently.
                mix(&type, sizeof type);
                const auto *bytes = sqlite3_column_blob(st, c);
                mix(bytes, static_cast<size_t>(sqlite3_column_bytes(st, c)));
            }
        sqlite3_finalize(st);
    }
    return h;
}

std::vector<unsigned char> ReadAll(const std::string &path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Seed 7 twice must give equal content and seed 8 different content; the count shows the requested
// number of rows is written exactly.
TEST(SampleReport, SameSeedSameContentOtherSeedOtherContent) {
    TempDir dir;
    const auto a = Open(MakeReport(dir, "a.veskrep", 2000, 7));
    const auto b = Open(MakeReport(dir, "b.veskrep", 2000, 7));
    const auto c = Open(MakeReport(dir, "c.veskrep", 2000, 8));
    EXPECT_EQ(Scalar(a.get(), "SELECT count(*) FROM struct_drive_table;"), 2000);
    EXPECT_EQ(ContentChecksum(a.get()), ContentChecksum(b.get()));
    EXPECT_NE(ContentChecksum(a.get()), ContentChecksum(c.get()));
}

// The benchmarks and tests cache reports by seed: a change to what a seed
// draws must come with a new kSampleReportFormat, and this value with it.
TEST(SampleReport, WhatASeedDrawsIsPinned) {
    TempDir dir;
    const auto db = Open(MakeReport(dir, "pinned.veskrep", 5000, 42));
    // The format number and the checksum of 5000 rows from seed 42 are pinned together, so
    // changing either one alone fails here.
    EXPECT_EQ(kSampleReportFormat, 1);
    EXPECT_EQ(ContentChecksum(db.get()), 17302553739186121157ull);
}

// Writes a version 2 report and checks that each of the twelve producer columns appears exactly
// once in struct_drive_table.
TEST(SampleReport, ProducerSchemaWithoutViewerObjects) {
    TempDir dir;
    SampleReportOptions o;
    o.rows = 50;
    o.version = 2;
    o.out = dir.File("v2.veskrep");
    std::string error;
    ASSERT_TRUE(WriteSampleReport(o, error)) << error;
    const auto db = Open(o.out);

    for (const char *column : {"ID_FILE", "ID_PARENT", "IS_FOLDER", "IS_DELETED", "F_NAME", "F_SIZE",
                               "F_ATTR", "F_CREATE", "F_UPDATE", "F_ACCESS", "F_FLAGS",
                               "F_CHILDREN_SIZE"}) {
        const std::string sql =
            std::string("SELECT count(*) FROM pragma_table_info('struct_drive_table') WHERE name = '") +
            column + "';";
        EXPECT_EQ(Scalar(db.get(), sql.c_str()), 1) << column;
    }
    // The viewer's own query, as it reads the version.
    EXPECT_EQ(Scalar(db.get(), "SELECT value FROM information WHERE field_Name  = \"version\";"), 2);
    EXPECT_GE(Scalar(db.get(), "SELECT count(*) FROM information;"), 4);
    // Only the producer's two tables: the viewer adds its indexes and marks table itself.
    EXPECT_EQ(Scalar(db.get(), "SELECT count(*) FROM sqlite_master;"), 2);
    // Together with the total of 2 above, this means the only objects are these two tables: no
    // index, view or trigger.
    EXPECT_EQ(Scalar(db.get(), "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                               "name IN ('struct_drive_table', 'information');"), 2);
}

// Holds for a report of any size, also when the fixed part of the drive does not fit.
TEST(SampleReport, TreeIsConsistentAtAnySize) {
    TempDir dir;
    // Covers the empty report, a single row, small trees and a large one of 3000 rows, each from
    // seed 11.
    for (int64_t rows : {0, 1, 9, 30, 3000}) {
        SCOPED_TRACE(rows);
        const auto db = Open(MakeReport(dir, "r" + std::to_string(rows) + ".veskrep", rows, 11));
        sqlite3 *d = db.get();
        EXPECT_EQ(Scalar(d, "SELECT count(*) FROM struct_drive_table;"), rows);
        // Counting distinct positive ids against rows shows that every id is positive and that
        // none is repeated.
        EXPECT_EQ(Scalar(d, "SELECT count(DISTINCT ID_FILE) FROM struct_drive_table WHERE ID_FILE > 0;"), rows);
        // Every parent is -1 or an existing folder.
        EXPECT_EQ(Scalar(d, "SELECT count(*) FROM struct_drive_table c WHERE c.ID_PARENT <> -1 AND "
                            "NOT EXISTS (SELECT 1 FROM struct_drive_table p WHERE p.ID_FILE = c.ID_PARENT "
                            "AND p.IS_FOLDER = 1);"), 0);
        // Names are distinct within a folder.
        EXPECT_EQ(Scalar(d, "SELECT count(*) FROM (SELECT 1 FROM struct_drive_table "
                            "GROUP BY ID_PARENT, F_NAME HAVING count(*) > 1);"), 0);
        // Files carry no children size, folders no size of their own.
        EXPECT_EQ(Scalar(d, "SELECT count(*) FROM struct_drive_table WHERE (IS_FOLDER = 0 AND "
                            "F_CHILDREN_SIZE <> 0) OR (IS_FOLDER = 1 AND F_SIZE <> 0);"), 0);
    }
}

TEST(SampleReport, FolderChildrenSizeIsTheSumOfAllFilesBelow) {
    TempDir dir;
    const auto db = Open(MakeReport(dir, "sizes.veskrep", 3000, 5));
    sqlite3 *d = db.get();
    // The index lets each recursive step below find children through ID_PARENT instead of scanning
    // the whole table.
    ASSERT_EQ(sqlite3_exec(d, "CREATE INDEX pid ON struct_drive_table(ID_PARENT);", nullptr, nullptr,
                           nullptr), SQLITE_OK);
    // below pairs every folder with each of its descendants at any depth, and totals sums the
    // sizes of files only. The LEFT JOIN with coalesce makes a folder that holds no files compare
    // against 0. The result counts the folders whose stored F_CHILDREN_SIZE differs.
    const char *mismatches =
        "WITH RECURSIVE below(folder, id, isFolder, size) AS ("
        "  SELECT f.ID_FILE, c.ID_FILE, c.IS_FOLDER, c.F_SIZE FROM struct_drive_table f"
        "  JOIN struct_drive_table c ON c.ID_PARENT = f.ID_FILE WHERE f.IS_FOLDER = 1"
        "  UNION ALL"
        "  SELECT b.folder, c.ID_FILE, c.IS_FOLDER, c.F_SIZE FROM below b"
        "  JOIN struct_drive_table c ON c.ID_PARENT = b.id),"
        " totals(folder, total) AS (SELECT folder, sum(size) FROM below WHERE isFolder = 0 GROUP BY folder)"
        " SELECT count(*) FROM struct_drive_table f LEFT JOIN totals t ON t.folder = f.ID_FILE"
        " WHERE f.IS_FOLDER = 1 AND f.F_CHILDREN_SIZE <> coalesce(t.total, 0);";
    EXPECT_EQ(Scalar(d, mismatches), 0);
    // Not trivially zero everywhere: the top folders hold most of the drive.
    EXPECT_GT(Scalar(d, "SELECT sum(F_CHILDREN_SIZE) FROM struct_drive_table WHERE ID_PARENT = -1;"),
              Scalar(d, "SELECT sum(F_SIZE) FROM struct_drive_table;") / 2);
}

TEST(SampleReport, ContentLooksLikeARealDrive) {
    TempDir dir;
    const auto db = Open(MakeReport(dir, "real.veskrep", 4000, 3));
    sqlite3 *d = db.get();
    const int64_t rows = 4000;

    // Grouping by ID_PARENT also counts the top level under -1. With 4000 rows, the widest group
    // must hold between 320 and 520 items, that is 8 to 13 percent.
    const int64_t widest = Scalar(d, "SELECT max(n) FROM (SELECT count(*) n FROM struct_drive_table "
                                     "GROUP BY ID_PARENT);");
    EXPECT_GE(widest, rows * 8 / 100);
    EXPECT_LE(widest, rows * 13 / 100);

    // Between 120 and 320 of the 4000 rows are marked deleted.
    const int64_t deleted = Scalar(d, "SELECT count(*) FROM struct_drive_table WHERE IS_DELETED = 1;");
    EXPECT_GE(deleted, rows * 3 / 100);
    EXPECT_LE(deleted, rows * 8 / 100);

    // Depth is 1 at the top level and follows folders only, so the longest chain of nested folders
    // must be exactly 15 levels.
    EXPECT_EQ(Scalar(d, "WITH RECURSIVE t(id, depth) AS (SELECT ID_FILE, 1 FROM struct_drive_table "
                        "WHERE ID_PARENT = -1 UNION ALL SELECT s.ID_FILE, depth + 1 FROM "
                        "struct_drive_table s JOIN t ON s.ID_PARENT = t.id WHERE s.IS_FOLDER = 1) "
                        "SELECT max(depth) FROM t;"), 15);

    // Each common extension, matched case-insensitively through lower(), must appear on at least
    // one file.
    for (const char *ext : {".txt", ".doc", ".docx", ".xls", ".pdf", ".jpg", ".png", ".mp3", ".avi",
                            ".zip", ".exe", ".dll", ".ini", ".log"}) {
        const std::string sql = std::string("SELECT count(*) FROM struct_drive_table WHERE "
                                            "IS_FOLDER = 0 AND lower(F_NAME) LIKE '%") + ext + "';";
        EXPECT_GT(Scalar(d, sql.c_str()), 0) << ext;
    }
    struct Case {
        const char *what;
        const char *sql;
    };
    // Each case must match at least one row. The name and time patterns rely on GLOB's
    // case-sensitive character ranges.
    const Case present[] = {
        {"upper-case extension", "SELECT count(*) FROM struct_drive_table WHERE IS_FOLDER = 0 AND "
                                 "F_NAME GLOB '*.[A-Z][A-Z][A-Z]';"},
        {"no extension", "SELECT count(*) FROM struct_drive_table WHERE IS_FOLDER = 0 AND "
                         "instr(F_NAME, '.') = 0;"},
        {"Cyrillic name", "SELECT count(*) FROM struct_drive_table WHERE F_NAME GLOB '*[а-яА-ЯёЁ]*';"},
        // Four-byte UTF-8: a character outside the Basic Multilingual Plane.
        {"astral name", "SELECT count(*) FROM struct_drive_table WHERE length(F_NAME) < "
                        "length(CAST(F_NAME AS BLOB)) AND F_NAME GLOB '*[𐀀-􏿿]*';"},
        {"ISO time", "SELECT count(*) FROM struct_drive_table WHERE F_UPDATE GLOB "
                     "'[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]';"},
        {"dotted time", "SELECT count(*) FROM struct_drive_table WHERE F_UPDATE GLOB "
                        "'[0-3][0-9].[01][0-9].[12][0-9][0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]';"},
        {"size beyond 4 GiB", "SELECT count(*) FROM struct_drive_table WHERE F_CHILDREN_SIZE > 4294967296;"},
    };
    for (const Case &c : present)
        EXPECT_GT(Scalar(d, c.sql), 0) << c.what;

    // Every time is in one of the two forms.
    for (const char *column : {"F_CREATE", "F_UPDATE", "F_ACCESS"}) {
        // Every row must match one of two forms, yyyy-mm-dd hh:mm:ss or dd.mm.yyyy hh:mm:ss. A
        // NULL date matches neither form, so it also brings the count below 4000.
        const std::string sql = std::string("SELECT count(*) FROM struct_drive_table WHERE ") + column +
            " GLOB '[12][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]' OR " +
            column + " GLOB '[0-3][0-9].[01][0-9].[12][0-9][0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]';";
        EXPECT_EQ(Scalar(d, sql.c_str()), rows) << column;
    }
}

TEST(SampleReport, IdentifiersBeyond32Bits) {
    TempDir dir;
    SampleReportOptions o;
    o.rows = 200;
    // 5'000'000'000 exceeds 2^32 (4'294'967'296), so ids and parent references must hold values
    // wider than 32 bits.
    o.idBase = 5'000'000'000LL;
    o.out = dir.File("wide-ids.veskrep");
    std::string error;
    ASSERT_TRUE(WriteSampleReport(o, error)) << error;
    const auto db = Open(o.out);
    EXPECT_EQ(Scalar(db.get(), "SELECT min(ID_FILE) FROM struct_drive_table;"), o.idBase);
    // Every row that is not at the top level must join to an existing parent row.
    EXPECT_EQ(Scalar(db.get(), "SELECT count(*) FROM struct_drive_table c JOIN struct_drive_table p "
                               "ON p.ID_FILE = c.ID_PARENT;"),
              Scalar(db.get(), "SELECT count(*) FROM struct_drive_table WHERE ID_PARENT <> -1;"));
}

TEST(SampleReport, CompressedReportInflatesToTheSameDatabase) {
    TempDir dir;
    const std::string plain = MakeReport(dir, "plain.veskrep", 1500, 9);
    const std::string packed = MakeReport(dir, "packed.veskrep", 1500, 9, true);

    const std::vector<unsigned char> stream = ReadAll(packed);
    const std::vector<unsigned char> expected = ReadAll(plain);
    ASSERT_GT(stream.size(), 2u);
    EXPECT_LT(stream.size(), expected.size());
    // Sized from the plain report plus 1024 spare bytes. uncompress reads the capacity from length
    // and writes back the number of bytes it produced, which then trims the vector.
    std::vector<unsigned char> inflated(expected.size() + 1024);
    uLongf length = inflated.size();
    // uncompress expects a zlib stream, so the packed report must be zlib-wrapped deflate data and
    // not raw deflate or gzip.
    ASSERT_EQ(uncompress(inflated.data(), &length, stream.data(), stream.size()), Z_OK);
    inflated.resize(length);
    ASSERT_GE(inflated.size(), 16u);
    // The first 16 bytes are SQLite's file header string, including its terminating zero, so the
    // inflated bytes form a database file.
    EXPECT_EQ(std::string(inflated.begin(), inflated.begin() + 16), std::string("SQLite format 3\0", 16));

    const std::string restored = dir.File("restored.veskrep");
    std::ofstream(PathOf(restored), std::ios::binary)
        .write(reinterpret_cast<const char *>(inflated.data()), static_cast<std::streamsize>(inflated.size()));
    // The database restored from the packed stream must hash the same as the plain report written
    // from the same seed.
    EXPECT_EQ(ContentChecksum(Open(restored).get()), ContentChecksum(Open(plain).get()));
    // Nothing but the report is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(SampleReportOptions, BadOptionsAreRejected) {
    // Each entry must fail to parse and must set a message. An id base of 9223372036854775000 with
    // 5000 rows would run past INT64_MAX, which is 9223372036854775807.
    const std::vector<std::vector<std::string>> bad = {
        {},                                         // no --out
        {"--rows", "100"},                          // no --out
        {"--out", "x", "--rows"},                   // value missing
        {"--out", "x", "--rows", "-5"},
        {"--out", "x", "--rows", "12abc"},
        {"--out", "x", "--seed", "seven"},
        {"--out", "x", "--version", ""},
        {"--out", "x", "--id-base", "0"},
        {"--out", "x", "--id-base", "9223372036854775000", "--rows", "5000"},
        {"--out", "x", "--frobnicate"},
        {"--out", "x", "--compress=yes"},
        {"--out", ""},
    };
    for (const auto &args : bad) {
        SampleReportOptions o;
        std::string error;
        std::string joined;
        for (const auto &a : args)
            joined += a + " ";
        EXPECT_FALSE(ParseSampleReportArgs(args, o, error)) << joined;
        EXPECT_FALSE(error.empty()) << joined;
    }

    SampleReportOptions o;
    std::string error;
    // Accepts --rows=25 as well as the separate-value form, a seed of 2^64-1, --compress as a bare
    // flag, and options in any order.
    ASSERT_TRUE(ParseSampleReportArgs({"--rows=25", "--seed", "18446744073709551615", "--out", "r.db",
                                       "--compress", "--version", "3", "--id-base", "100"},
                                      o, error)) << error;
    EXPECT_EQ(o.rows, 25);
    EXPECT_EQ(o.seed, 18446744073709551615ull);
    EXPECT_EQ(o.out, "r.db");
    EXPECT_TRUE(o.compress);
    EXPECT_EQ(o.version, 3);
    EXPECT_EQ(o.idBase, 100);
}

TEST(SampleReport, UnwritablePlaceFailsWithAMessage) {
    TempDir dir;
    SampleReportOptions o;
    o.rows = 10;
    // The folder is never created, so the write must fail with a message and leave no file behind.
    o.out = dir.File("missing-folder/report.veskrep");
    std::string error;
    EXPECT_FALSE(WriteSampleReport(o, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(PathOf(o.out)));
}

// Runs the executable named by KILN_MAKE_REPORT and returns its exit code, or -1 when it cannot
// start or does not exit normally.
int RunTool(const QStringList &args) {
    const QString tool = qEnvironmentVariable("KILN_MAKE_REPORT");  // the test main sets it
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedOutputChannel);  // its messages stay out of the log
    p.start(tool, args);
    if (!p.waitForStarted(30000)) {
        ADD_FAILURE() << "cannot start " << tool.toStdString() << ": " << p.errorString().toStdString();
        return -1;
    }
    EXPECT_TRUE(p.waitForFinished(120000));
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The executable itself: a good run writes the file, a bad option exits non-zero and writes nothing.
TEST(KilnMakeReport, ExitCodes) {
    TempDir dir;
    const std::string good = dir.File("good.veskrep");
    const std::string bad = dir.File("bad.veskrep");
    EXPECT_EQ(RunTool({"--rows", "40", "--out", QString::fromStdString(good)}), 0);
    EXPECT_EQ(Scalar(Open(good).get(), "SELECT count(*) FROM struct_drive_table;"), 40);
    // Exit code 2 is expected both for a bad value and for an unknown option, and neither run may
    // create bad.veskrep.
    EXPECT_EQ(RunTool({"--rows", "many", "--out", QString::fromStdString(bad)}), 2);
    EXPECT_EQ(RunTool({"--bogus", "--out", QString::fromStdString(bad)}), 2);
    EXPECT_FALSE(fs::exists(PathOf(bad)));
}

// A report goes where it is asked to, however its folder is named: Windows
// would read a narrow path in its ANSI code page and miss a Cyrillic folder.
TEST(KilnMakeReport, WritesIntoAFolderWithACyrillicAndAnAstralName) {
    TempDir dir;
    // The folder name mixes Cyrillic with an emoji outside the Basic Multilingual Plane, and
    // reaches the filesystem as UTF-8 through PathOf.
    const std::string folder = dir.File("Отчёты 📷");
    ASSERT_TRUE(fs::create_directory(PathOf(folder)));
    const std::string byTool = folder + "/диск C.veskrep";
    const std::string inProcess = folder + "/диск D.veskrep";
    // The executable receives the path through QProcess as a QString, while the in-process call
    // below receives it as a UTF-8 std::string.
    EXPECT_EQ(RunTool({"--rows", "30", "--compress", "--out", QString::fromStdString(byTool)}), 0);
    EXPECT_TRUE(fs::is_regular_file(PathOf(byTool)));
    EXPECT_GT(fs::file_size(PathOf(byTool)), 0u);

    SampleReportOptions o;
    o.rows = 30;
    o.out = inProcess;
    std::string error;
    ASSERT_TRUE(WriteSampleReport(o, error)) << error;
    EXPECT_EQ(Scalar(Open(inProcess).get(), "SELECT count(*) FROM struct_drive_table;"), 30);
    // The two reports and nothing else: no temporary file left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(PathOf(folder)), fs::directory_iterator()), 2);
}

// Below() takes the upper half of a 128-bit product, built from 32-bit halves.
TEST(SplitMix64, MulHighIsTheUpperHalfOfTheFullProduct) {
    struct Case {
        uint64_t a, b, high;
    };
    constexpr uint64_t kMax = ~0ull;
    // For {kMax, kMax}, (2^64-1)^2 = 2^128 - 2^65 + 1, whose upper half is 2^64 - 2. {1<<32,
    // 1<<32} and {1<<63, 2} both give exactly 2^64, so their upper half is 1.
    const Case cases[] = {
        {0, kMax, 0},
        {kMax, 1, 0},
        {kMax, kMax, kMax - 1},
        {1ull << 32, 1ull << 32, 1},
        {0xFFFFFFFFull, 0xFFFFFFFFull, 0},
        {1ull << 63, 2, 1},
        {0x8000000000000001ull, kMax, 0x8000000000000000ull},  // carries out of the middle sum
        {0x123456789ABCDEF0ull, 0x0FEDCBA987654321ull, 0x0121FA00AD77D742ull},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitMix64::MulHigh(c.a, c.b), c.high) << std::hex << c.a << " * " << c.b;
#ifdef __SIZEOF_INT128__
    SplitMix64 rng(3);
    for (int i = 0; i < 100000; ++i) {
        // Shifting b right by i % 64 spreads it over every bit length, so small factors are
        // checked as well as full-width ones.
        const uint64_t a = rng.Next(), b = rng.Next() >> (i % 64);
        ASSERT_EQ(SplitMix64::MulHigh(a, b),
                  static_cast<uint64_t>((static_cast<unsigned __int128>(a) * b) >> 64))
            << std::hex << a << " * " << b;
    }
#endif
}

// File sizes are drawn through these: as close as the C library's over the
// whole range of exponents, not only where the generator calls them.
TEST(SampleMath, LogAndExpAgreeWithTheCLibrary) {
    // The identities give exact values, and exp(-800) lies below the smallest subnormal double, so
    // it must come out as exactly 0.
    EXPECT_EQ(samplemath::Log(1.0), 0.0);
    EXPECT_EQ(samplemath::Exp(0.0), 1.0);
    EXPECT_EQ(samplemath::Exp(-800.0), 0.0);
    SplitMix64 rng(5);
    for (int i = 0; i < 200000; ++i) {
        // x combines a mantissa drawn from Unit with a random binary exponent shifted down by 100,
        // so inputs fall both far below and far above 1.
        const double x = std::ldexp(rng.Unit() + 0.5, static_cast<int>(rng.Below(200)) - 100);
        // The relative tolerance is 2^-51, twice the double epsilon of 2^-52. The added 2^-1074,
        // the smallest subnormal, keeps the bound above zero where the logarithm itself is near 0,
        // as for x close to 1.
        ASSERT_NEAR(samplemath::Log(x), std::log(x), std::abs(std::log(x)) * 0x1.0p-51 + 0x1.0p-1074) << x;
        const double y = rng.Unit() * 80.0 - 40.0;
        ASSERT_NEAR(samplemath::Exp(y), std::exp(y), std::exp(y) * 0x1.0p-51) << y;
    }
    // Below the smallest normal double the scaled form still gives the logarithm.
    EXPECT_NEAR(samplemath::Log(0x1.0p-1060), std::log(0x1.0p-1060), 1e-12);
}

} // namespace
