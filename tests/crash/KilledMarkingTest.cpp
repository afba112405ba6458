// A viewer killed (SIGKILL, TerminateProcess) at a random moment while the user marks (and
// now and then saves) loses nothing it did: the report holds exactly the last
// save, the log exactly the operations after it, and replaying the log onto
// the report gives the model's marks for everything recorded.
#include "crash/CrashTree.h"
#include "marks/uRecoveryLog.h"
#include "marks/uWorkTransaction.h"
#include "report/TextConvert.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

namespace {

struct ChildReport {
    int done = 0;
    int flushed = 0;
    int saved = 0;
    int saving = 0; // a save begun and not reported ended
};

// Starts the child, kills it after delayMs and returns what it said.
ChildReport RunAndKill(const QString &report, const QString &log, unsigned seed, int saveEvery, int delayMs) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(KILN_MARKING_CHILD),
                {report, log, QString::number(seed), QString::number(saveEvery)});
    if (!child.waitForStarted(30000)) {
        ADD_FAILURE() << "the child did not start: " << child.errorString().toStdString();
        return {};
    }
    // The kill moment counts from the first operation, however slowly a
    // loaded machine starts the child.
    QByteArray said;
    while (!said.contains('\n') && child.waitForReadyRead(30000))
        said += child.readAllStandardOutput();
    // Read on meanwhile, so that a full pipe never holds the child up.
    const QDeadlineTimer killAt(delayMs);
    while (!killAt.hasExpired() && child.state() == QProcess::Running) {
        child.waitForReadyRead(static_cast<int>(std::max<qint64>(killAt.remainingTime(), 1)));
        said += child.readAllStandardOutput();
    }
    child.kill();
    child.waitForFinished(30000);
    said += child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child ended by itself: " << said.right(200).constData();

    ChildReport r;
    for (const QByteArray &line : said.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2)
            continue;
        const int value = parts[1].toInt();
        if (parts[0] == "done")
            r.done = value;
        else if (parts[0] == "flushed")
            r.flushed = value;
        else if (parts[0] == "saving")
            r.saving = value;
        else if (parts[0] == "saved")
            r.saved = value;
    }
    if (r.saving == r.saved)
        r.saving = 0;
    return r;
}

QString IntegrityOf(sqlite3 *db) {
    SqliteStatement st = Prepare(db, "PRAGMA integrity_check;");
    return st && sqlite3_step(st.get()) == SQLITE_ROW ? ColumnText(st.get(), 0) : QStringLiteral("no answer");
}

TEST(KilledMarking, LosesNoOperationItReportedDoneAndNothingElseChanges) {
    const ModelTree tree = CrashTree();
    const unsigned killSeed = std::random_device{}();
    std::mt19937 rng(killSeed);
    std::printf("kill moments from seed %u\n", killSeed);
    struct Round {
        unsigned seed;
        int saveEvery; // 0: never saves
    };
    const Round rounds[] = {{1, 0}, {2, 0}, {3, 40}, {4, 40}, {5, 7}, {6, 7}, {7, 300}, {8, 0}};
    for (const Round &round : rounds) {
        const int delayMs = 150 + static_cast<int>(rng() % 1800);
        SCOPED_TRACE(testing::Message() << "seed " << round.seed << ", save every " << round.saveEvery << ", killed after "
                                        << delayMs << " ms");
        QTemporaryDir dir;
        const QString report = dir.filePath(QStringLiteral("r.veskrep"));
        const QString logPath = RecoveryLogPath(dir.filePath(QStringLiteral("cache")), report);
        {
            SqliteConnection db = OpenConnection(report);
            tree.Write(db.get());
        }
        const ChildReport said = RunAndKill(report, logPath, round.seed, round.saveEvery, delayMs);
        ASSERT_GT(said.done, 0) << "the child never marked";
        const MarkOperations ops = SeededOperations(tree, round.seed, kCrashOperations);
        const auto modelOf = [&](int count) {
            MarkModel model(tree);
            model.Apply(ops.mid(0, count));
            return model;
        };

        SqliteConnection db = OpenConnection(report);
        EXPECT_EQ(IntegrityOf(db.get()), QStringLiteral("ok"));
        // The report holds the last save, or the one the kill interrupted.
        int committed = said.saved;
        if (Differences(db.get(), tree, modelOf(committed)) != QString()) {
            ASSERT_GT(said.saving, 0) << Differences(db.get(), tree, modelOf(committed)).toStdString();
            committed = said.saving;
            EXPECT_EQ(Differences(db.get(), tree, modelOf(committed)), QString());
        }

        // The log begins after a save and holds whole operations in order.
        const RecoveryLogContents log = ReadRecoveryLog(logPath);
        int recorded = committed;
        if (log.found) {
            EXPECT_EQ(log.reportKey, RecoveryKeyOf(report));
            const int from = log.ops == ops.mid(said.saved, log.ops.size()) ? said.saved : committed;
            EXPECT_EQ(log.ops, ops.mid(from, log.ops.size())) << "the log is no run of the user's operations";
            recorded = std::max(committed, from + static_cast<int>(log.ops.size()));
        }
        EXPECT_GE(recorded, said.done) << "operations reported done are missing";
        // The kill may fall between an operation's write and its report.
        EXPECT_LE(recorded, said.done + 1) << "the log holds operations never made";
        std::printf("seed %u: %d done, %d flushed, %d saved, %d recorded\n", round.seed, said.done, said.flushed,
                    committed, recorded);

        WorkTransaction work(db.get());
        work.Begin();
        for (const MarkOperation &op : log.ops)
            work.Apply(op);
        ASSERT_TRUE(work.Commit().committed);
        EXPECT_EQ(Differences(db.get(), tree, modelOf(recorded)), QString());
    }
}

} // namespace
