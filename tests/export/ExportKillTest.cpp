// An export killed (SIGKILL) at random moments in a child process: the
// report never changes, the export file is always one whole export (the
// previous one or the new one), and the next export succeeds and leaves
// nothing beside it.
#include "ExportFixture.h"

#include "export/uExportDatabase.h"
#include "export/uExportPaths.h"
#include "report/ExecStatements.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *kMarks = "SELECT id, comment, checked, fileID FROM check_and_comment_map ORDER BY id;";

// Enough rows that an export takes a while, so kills land in every step.
void WriteBigReport(const QString &path) {
    WriteMarkedReport(path);
    SqliteConnection db = OpenConnection(path);
    Exec(db.get(), "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 30100) "
                   "INSERT INTO check_and_comment_map (id, comment, checked, fileID, id_parent, flag, checkForFolder) "
                   "SELECT i, printf('comment %d', i), i % 3, i, i / 10, 0, i % 2 FROM n;");
}

void SetRound(const QString &report, int round) {
    SqliteConnection db = OpenConnection(report);
    SqliteStatement st = Prepare(db.get(), "UPDATE check_and_comment_map SET comment = ? WHERE id = 2;");
    const QByteArray text = "round " + QByteArray::number(round);
    sqlite3_bind_text(st.get(), 1, text.constData(), -1, SQLITE_TRANSIENT);
    CheckResult(sqlite3_step(st.get()), db.get());
}

// Exports over and over in a child process until it is killed.
pid_t StartExporting(const QString &report, const QString &exportPath) {
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            for (;;)
                ExportReport(report, exportPath);
        } catch (...) {
        }
        _exit(1);
    }
    return pid;
}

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

        const pid_t child = StartExporting(report, exportPath);
        ASSERT_GT(child, 0);
        // Anywhere in the first few exports of the child, its start included.
        const auto delay = std::uniform_int_distribution<qint64>(0, 3 * exportMs)(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: an export failed";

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
