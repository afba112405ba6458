// An export killed at random moments in a child process (SIGKILL, or
// TerminateProcess on Windows): the report never changes, the export file is
// always one whole export (the previous one or the new one), and the next
// export succeeds and leaves nothing beside it.
#include "ExportFixture.h"

#include "export/uExportDatabase.h"
#include "export/uExportPaths.h"
#include "report/ExecStatements.h"
#include "support/TestChild.h"
#include "support/MarkRows.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace {

constexpr const char *kMarks = "SELECT id, comment, checked, fileID FROM check_and_comment_map ORDER BY id;";

// Enough rows that an export takes a while, so kills land in every step.
void WriteBigReport(const QString &path) {
    WriteMarkedReport(path);
    SqliteConnection db = OpenConnection(path);
    std::vector<MarkRowValues> marks;
    for (qint64 i = 100; i <= 30100; ++i)
        marks.push_back({i, i % 3, i % 2, i / 10, "comment " + std::to_string(i), 0, i});
    PutMarks(db.get(), marks);
}

void SetRound(const QString &report, int round) {
    SqliteConnection db = OpenConnection(report);
    SqliteStatement st = Prepare(db.get(), "UPDATE check_and_comment_map SET comment = ? WHERE id = 2;");
    const QByteArray text = "round " + QByteArray::number(round);
    sqlite3_bind_text(st.get(), 1, text.constData(), -1, SQLITE_TRANSIENT);
    CheckResult(sqlite3_step(st.get()), db.get());
}

// The child: says it is ready, then exports REPORT to EXPORT over and over
// until it is killed.
int ExportUntilKilled(const QStringList &args) {
    if (args.size() != 2)
        return 2;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    try {
        for (;;)
            ExportReport(args[0], args[1]);
    } catch (...) {
    }
    return 1;
}
const bool kChild = testchild::Register("export-until-killed", &ExportUntilKilled);

TEST(ExportKill, AKilledExportLeavesTheReportAndAWholeExportFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.filePath(QStringLiteral("disk7.veskrep"));
    const QString exportPath = ExportPathFor(report);
    const QStringList known = {QStringLiteral("disk7.veskrep"), QStringLiteral("disk7_Export.roa")};
    WriteBigReport(report);

    QElapsedTimer timer;
    timer.start();
    ExportReport(report, exportPath);
    const qint64 exportMs = std::max<qint64>(timer.elapsed(), 1);

    std::mt19937 random(20240613);
    int killedMidWork = 0;
    for (int round = 1; round <= 8; ++round) {
        SCOPED_TRACE(round);
        const QList<DbRow> previous = ReadRows(exportPath, kMarks);
        SetRound(report, round);
        const QByteArray reportBytes = FileBytes(report);

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(testchild::Program(),
                    testchild::Arguments(QStringLiteral("export-until-killed"), {report, exportPath}));
        ASSERT_TRUE(child.waitForStarted(30000)) << child.errorString().toStdString();
        // The delay counts from the child's first export, however slowly its program loads.
        while (!child.canReadLine() && child.waitForReadyRead(30000)) {
        }
        ASSERT_EQ(child.readLine().trimmed(), QByteArray("ready"));
        // Anywhere in the first few exports of the child, the first one's start included.
        const auto delay = std::uniform_int_distribution<qint64>(0, 3 * exportMs)(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(30000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child stopped by itself: an export failed";

        EXPECT_EQ(FileBytes(report), reportBytes) << "the report changed";
        QList<DbRow> next = previous;
        next[1][1] = QVariant(QByteArray("round ") + QByteArray::number(round)); // the row of id 2
        const QList<DbRow> now = ReadRows(exportPath, kMarks);
        EXPECT_TRUE(now == previous || now == next) << "the export file is neither export whole";
        EXPECT_EQ(ReadRows(exportPath, "PRAGMA integrity_check;"), QList<DbRow>{{QVariant(QByteArray("ok"))}});
        if (!OtherFiles(dir.path(), known).isEmpty())
            ++killedMidWork;

        ExportReport(report, exportPath);
        EXPECT_EQ(ReadRows(exportPath, kMarks), next);
        EXPECT_TRUE(OtherFiles(dir.path(), known).isEmpty()) << OtherFiles(dir.path(), known).join(u' ').toStdString();
    }
    RecordProperty("killed_mid_work", killedMidWork);
}

} // namespace
