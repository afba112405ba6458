// The recovery log: what was written reads back in order, a torn last write
// costs only that write, and disk syncs come at most once a second.
#include "marks/uRecoveryLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Covers every kind of operation the log records: marks on the root id -1 and on an id beyond 32
// bits, a comment outside ASCII, an empty comment, undo and redo, and a mark with its extra flag
// set.
MarkOperations SomeOperations() {
    return {MarkOperation::Mark(5, CheckState::Ticked), MarkOperation::Comment(7, QStringLiteral("нужен ✓ 😀")),
            MarkOperation::Mark(-1, CheckState::Unticked), MarkOperation::Comment(9, QString()),
            MarkOperation::Mark(1LL << 40, CheckState::PartlyTicked), MarkOperation::Undo(),
            MarkOperation::Mark(6, CheckState::Ticked, true), MarkOperation::Redo()};
}

TEST(RecoveryLog, FlushedOperationsReadBackInOrderUnderTheReportsPath) {
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("disk.veskrep"));
    QFile(report).open(QIODevice::WriteOnly);
    const QString logPath = RecoveryLogPath(dir.filePath(QStringLiteral("cache")), report);
    // The log sits under the cache folder, not beside the report, and its name comes from the
    // report's path alone, so the spelling with "./" below must map to the same file.
    EXPECT_FALSE(logPath.startsWith(dir.path() + QStringLiteral("/disk")));
    EXPECT_EQ(RecoveryLogPath(dir.filePath(QStringLiteral("cache")), dir.filePath(QStringLiteral("./disk.veskrep"))),
              logPath)
        << "one report, one log, however its path is spelt";

    RecoveryLog log(logPath, RecoveryKeyOf(report));
    const MarkOperations ops = SomeOperations();
    // Append only buffers; nothing touches the file until Write or Flush.
    for (const MarkOperation &op : ops.mid(0, 3))
        log.Append(op);
    EXPECT_FALSE(ReadRecoveryLog(logPath).found) << "nothing reaches the file before a write";
    ASSERT_TRUE(log.Write());
    EXPECT_EQ(ReadRecoveryLog(logPath).ops, ops.mid(0, 3)) << "a write reaches the file without a flush";
    // Write puts the records in the file but leaves them counted as buffered; only Flush, which
    // also syncs, clears that.
    EXPECT_TRUE(log.HasBuffered()) << "the disk sync is still to come";
    ASSERT_TRUE(log.Flush(0));
    EXPECT_FALSE(log.HasBuffered());
    for (const MarkOperation &op : ops.mid(3))
        log.Append(op);
    // The argument is the current time in milliseconds: 1000 comes exactly one second after the
    // flush at 0, the earliest a flush is allowed.
    ASSERT_TRUE(log.Flush(1000));

    const RecoveryLogContents read = ReadRecoveryLog(logPath);
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.reportKey, RecoveryKeyOf(report));
    EXPECT_EQ(read.ops, ops);
    EXPECT_FALSE(read.tornTail);

    // Drop deletes the file, so a later read finds no log.
    log.Drop();
    EXPECT_FALSE(QFile::exists(logPath));
    EXPECT_FALSE(ReadRecoveryLog(logPath).found);
}

TEST(RecoveryLog, ADamagedTailCostsOnlyTheRecordsFromThereOn) {
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("r.log"));
    const MarkOperations ops = SomeOperations();
    {
        RecoveryLog log(logPath, QStringLiteral("/r"));
        for (const MarkOperation &op : ops)
            log.Append(op);
        ASSERT_TRUE(log.Flush(0));
    }
    QFile file(logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    // Where each record ends, read back from whole prefixes.
    QList<qsizetype> ends;
    // Every prefix length from empty to whole is tried; a prefix too short to be a log reads as
    // not found, and the ops read must be a leading run of those written, all of them only at full
    // length.
    for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
        QFile out(logPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(whole.left(cut));
        out.close();
        const RecoveryLogContents read = ReadRecoveryLog(logPath);
        if (!read.found)
            continue;
        ASSERT_LE(read.ops.size(), ops.size());
        EXPECT_EQ(read.ops, ops.mid(0, read.ops.size())) << "cut at " << cut;
        if (read.ops.size() == ops.size())
            EXPECT_EQ(cut, whole.size());
    }
    // A flipped byte inside a record near the end: those before it survive.
    const RecoveryLogContents intact = ReadRecoveryLog(logPath);
    // The loop's last cut is the whole file, so the file is intact again here.
    ASSERT_EQ(intact.ops, ops);
    QByteArray damaged = whole;
    // Any nonzero XOR changes the byte, so the record holding it must fail its check while earlier
    // records still read.
    damaged[damaged.size() - 30] = static_cast<char>(damaged[damaged.size() - 30] ^ 0x5a);
    QFile out(logPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(damaged);
    out.close();
    const RecoveryLogContents read = ReadRecoveryLog(logPath);
    EXPECT_TRUE(read.tornTail);
    EXPECT_LT(read.ops.size(), ops.size());
    EXPECT_EQ(read.ops, ops.mid(0, read.ops.size()));
}

TEST(RecoveryLog, FlushesComeAtMostOnceASecond) {
    QTemporaryDir dir;
    RecoveryLog log(dir.filePath(QStringLiteral("r.log")), QStringLiteral("/r"));
    // With nothing buffered no flush is due, however long since the last.
    EXPECT_FALSE(log.FlushDue(0)) << "nothing buffered";
    log.Append(MarkOperation::Mark(1, CheckState::Ticked));
    EXPECT_TRUE(log.FlushDue(0)) << "the first flush may come at once";
    ASSERT_TRUE(log.Flush(5000));
    log.Append(MarkOperation::Mark(2, CheckState::Ticked));
    struct Case {
        qint64 now;
        bool due;
        qint64 wait;
    };
    // After the flush at 5000 the wait is 1000 minus the time since then: 1000 at 5000, 1 at 5999,
    // then 0, never negative, as at 9000.
    for (const Case &c : {Case{5000, false, 1000}, Case{5999, false, 1}, Case{6000, true, 0}, Case{9000, true, 0}}) {
        EXPECT_EQ(log.FlushDue(c.now), c.due) << c.now;
        EXPECT_EQ(log.MsUntilFlushAllowed(c.now), c.wait) << c.now;
    }
}

TEST(RecoveryLog, AFailedWriteKeepsTheBuffer) {
    QTemporaryDir dir;
    // The log's folder is a file: nothing can be created under it.
    const QString blocker = dir.filePath(QStringLiteral("cache"));
    QFile(blocker).open(QIODevice::WriteOnly);
    // The folder path runs through a plain file, so creating the log must fail.
    RecoveryLog log(blocker + QStringLiteral("/recovery/r.log"), QStringLiteral("/r"));
    log.Append(MarkOperation::Mark(1, CheckState::Ticked));
    QString error;
    EXPECT_FALSE(log.Write(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(log.HasBuffered());
    error.clear();
    // A failed write or flush keeps the operations buffered, so a later attempt can still save
    // them.
    EXPECT_FALSE(log.Flush(0, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(log.HasBuffered());
}

} // namespace
