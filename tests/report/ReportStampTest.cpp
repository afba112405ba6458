/*
 * Tests ReportStamp, read from a report file, which carries the file size and the database change
 * counter. It also tests the seen-whole store, which keeps one stamp per report file and forgets
 * the least recent, and SeenWholeKeeper, which updates the store after its connection's own
 * commits. Exec opens a separate connection each time, so each call plays another writer.
 */
#include "ReportFixture.h"

#include "report/ExecStatements.h"
#include "report/ReportStamp.h"
#include "report/SeenWholeKeeper.h"
#include "report/SqliteHandles.h"
#include "report/uSQLiteFunc.h"
#include "support/MarkRows.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void Exec(const QString &path, const char *sql) {
    SqliteConnection db = OpenExistingConnection(path);
    ExecStatements(db.get(), sql);
}

TEST(ReportStamp, EveryCommitChangesItAndOnlyRollbackJournalFilesHaveOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.veskrep"));
    WriteReport(path);
    const std::optional<ReportStamp> before = ReadReportStamp(path);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->size, QFileInfo(path).size());
    // A commit that keeps the size and, within the clock's step, the time: the counter still moves.
    Exec(path, "UPDATE information SET value = 'Disk 2' WHERE field_Name = 'drive';");
    const std::optional<ReportStamp> after = ReadReportStamp(path);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->size, before->size);
    // Each commit adds one to the counter, even when the size and time stay the same.
    EXPECT_EQ(after->changeCounter, before->changeCounter + 1);
    EXPECT_EQ(ReadReportStamp(path), after) << "reading changes nothing";

    const QString text = dir.filePath(QStringLiteral("text.veskrep"));
    WriteBytes(text, QByteArray(4096, 'x'));
    // Bytes that are not a database give no stamp, and neither does a missing file.
    EXPECT_FALSE(ReadReportStamp(text));
    EXPECT_FALSE(ReadReportStamp(dir.filePath(QStringLiteral("missing.veskrep"))));
    // In WAL mode commits leave the main file alone until a checkpoint.
    Exec(path, "PRAGMA journal_mode=WAL;");
    // After the switch to WAL, no stamp is read at all.
    EXPECT_FALSE(ReadReportStamp(path));
}

TEST(SeenWhole, OneStampPerFileForTheMostRecentReports) {
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("cache/seen-whole.ini"));
    const auto report = [&dir](int n) { return dir.filePath(QStringLiteral("r%1.veskrep").arg(n)); };
    // Files r0 to r32 are written: 33 distinct files for the eviction below.
    for (int n = 0; n <= 32; ++n)
        WriteBytes(report(n), "x");
    EXPECT_FALSE(SeenWholeStamp(report(0), store));
    RememberSeenWhole(report(0), {10, 20, 30}, store);
    // However the path names the file.
    EXPECT_EQ(SeenWholeStamp(dir.path() + QStringLiteral("/./r0.veskrep"), store), (ReportStamp{10, 20, 30}));
    EXPECT_FALSE(SeenWholeStamp(report(1), store));
    RememberSeenWhole(report(0), {11, 20, 30}, store);
    EXPECT_EQ(SeenWholeStamp(report(0), store), (ReportStamp{11, 20, 30})) << "the later stamp replaces the earlier";

    // After 33 distinct files have been remembered, r0, the first, is gone while r1 and r32
    // remain.
    for (int n = 1; n <= 32; ++n)
        RememberSeenWhole(report(n), {n, n, static_cast<quint32>(n)}, store);
    EXPECT_FALSE(SeenWholeStamp(report(0), store)) << "the least recent goes";
    EXPECT_EQ(SeenWholeStamp(report(1), store), (ReportStamp{1, 1, 1}));
    EXPECT_EQ(SeenWholeStamp(report(32), store), (ReportStamp{32, 32, 32}));
}

TEST(SeenWholeKeeper, KeepsTheStampOfItsOwnCommitsOnlyWhileNobodyElseWrites) {
    struct Case {
        const char *name;
        bool otherWritesFirst;  // another connection commits before the main one opens
        bool otherWritesBetween; // another connection commits between two of the main one's commits
    };
    const Case cases[] = {{"alone", false, false}, {"changed before", true, false}, {"changed between", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.veskrep"));
        const QString store = dir.filePath(QStringLiteral("seen-whole.ini"));
        WriteReport(path);
        // The marks table is made before the stamp is taken, so its creation is not a later write.
        Exec(path, kCreateMarksTableSql);
        const ReportStamp seen = ReadReportStamp(path).value();
        RememberSeenWhole(path, seen, store);
        if (c.otherWritesFirst)
            Exec(path, "INSERT INTO information VALUES('note', 'x');");

        SqliteConnection db = OpenExistingConnection(path);
        SeenWholeKeeper keeper(db.get(), path, seen, store);
        // The keeper trusts the stamp only if the file still matches what was remembered when it
        // is created.
        EXPECT_EQ(keeper.Trusted(), !c.otherWritesFirst);
        ExecStatements(db.get(), "BEGIN TRANSACTION;");
        PutMarks(db.get(), {{1, 1}});
        ExecStatements(db.get(), "COMMIT;");
        keeper.Committed();
        if (c.otherWritesBetween)
            Exec(path, "INSERT INTO information VALUES('note', 'y');");
        ExecStatements(db.get(), "BEGIN TRANSACTION;");
        PutMarks(db.get(), {{2, 1}});
        ExecStatements(db.get(), "COMMIT;");
        keeper.Committed();

        const std::optional<ReportStamp> kept = SeenWholeStamp(path, store);
        ASSERT_TRUE(kept);
        const bool alone = !c.otherWritesFirst && !c.otherWritesBetween;
        // In "alone" the stored stamp follows every commit. In "changed between", with seen
        // counter c, the own commit c+1 is stored, the other writer's makes it c+2, and the own
        // c+3 is not stored.
        EXPECT_EQ(*kept == ReadReportStamp(path).value(), alone)
            << "a file another connection wrote is checked at its next opening";
        if (c.otherWritesFirst)
            EXPECT_EQ(*kept, seen);
        if (c.otherWritesBetween)
            EXPECT_EQ(kept->changeCounter, seen.changeCounter + 1) << "the first commit's, then no more";
    }
}

} // namespace
