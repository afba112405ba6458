// The lock beside a report against a second viewer: another process cannot
// take it while one holds it, can once that one ends however it ends, and a
// report reached by another name of its path is the same report. The window
// places' locks live with the program's local data.
#include "WindowsSupport.h"

#include "platform/ReportLock.h"
#include "platform/ReportLockFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <cstdio>
#include <optional>
#include <windows.h>

namespace {

class LockAcrossProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_lockDir = m_dir.filePath(QStringLiteral("locks"));
        m_report = QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("Report Диск.veskrep")));
        ASSERT_NO_THROW(WriteSmallReport(m_report));
    }

    QTemporaryDir m_dir;
    QString m_lockDir;
    QString m_report;
};

} // namespace

TEST_F(LockAcrossProcesses, SecondViewerIsRefusedWhileTheFirstHoldsIt) {
    Child first({QStringLiteral("report-lock"), m_report});
    ASSERT_EQ(first.ReadLine(), QStringLiteral("taken"));
    // Hidden beside the report, as the dot hides it elsewhere.
    const DWORD attributes =
        GetFileAttributesW(reinterpret_cast<const wchar_t *>(ReportLockFile::PathFor(m_report).utf16()));
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    Child second({QStringLiteral("report-lock"), m_report});
    EXPECT_EQ(second.ReadLine(), QStringLiteral("held"));
    EXPECT_EQ(second.Finish(), 1);
    EXPECT_EQ(ReportLockFile::Take(m_report).outcome, ReportLockFile::Outcome::HeldElsewhere);
    ASSERT_EQ(first.Finish(), 0);

    // And the other way round: this process holds it, a child is refused.
    const ReportLockFile::Attempt mine = ReportLockFile::Take(m_report);
    ASSERT_NE(mine.lock, nullptr);
    Child third({QStringLiteral("report-lock"), m_report});
    EXPECT_EQ(third.ReadLine(), QStringLiteral("held"));
}

TEST_F(LockAcrossProcesses, FreeOnceTheHolderEndsHoweverItEnds) {
    const struct {
        const char *what;
        bool startsProgram;
        bool killed;
    } endings[] = {
        {"closes", false, false},
        {"is killed", false, true},
        // A program the viewer started (a file manager, say) lives on: it must
        // not have inherited the lock's handle.
        {"is killed after starting a program", true, true},
        {"closes after starting a program", true, false},
    };
    for (const auto &e : endings) {
        SCOPED_TRACE(e.what);
        Child holder({e.startsProgram ? QStringLiteral("report-lock-spawn") : QStringLiteral("report-lock"), m_report});
        const QString said = holder.ReadLine();
        std::optional<ProcessKiller> started;
        if (e.startsProgram) {
            ASSERT_TRUE(said.startsWith(QLatin1String("spawned "))) << said.toStdString();
            started.emplace(said.mid(8).toLongLong());
        } else {
            ASSERT_EQ(said, QStringLiteral("taken"));
        }
        Child refused({QStringLiteral("report-lock"), m_report});
        ASSERT_EQ(refused.ReadLine(), QStringLiteral("held"));
        if (e.killed)
            holder.Kill();
        else
            ASSERT_EQ(holder.Finish(), 0);
        // A killed holder's file stays, naming a process that is gone.
        Child next({QStringLiteral("report-lock"), m_report});
        EXPECT_EQ(next.ReadLine(), QStringLiteral("taken"));
        EXPECT_EQ(next.Finish(), 0);
    }
}

TEST_F(LockAcrossProcesses, AnotherNameOfTheSameReportIsTheSameReport) {
    TestShare share;
    struct Alias {
        QString what;
        QString report; // as the first viewer opened it
        QString alias;  // as the second one did
    };
    QList<Alias> aliases;
    aliases << Alias{QStringLiteral("letter case"), m_report, m_report.toUpper()};
    wchar_t shortName[MAX_PATH * 2];
    const DWORD n = GetShortPathNameW(reinterpret_cast<const wchar_t *>(m_report.utf16()), shortName, MAX_PATH * 2);
    const QString shortPath = QString::fromWCharArray(shortName, n);
    if (n > 0 && n < MAX_PATH * 2 && shortPath.compare(m_report, Qt::CaseInsensitive) != 0)
        aliases << Alias{QStringLiteral("short name"), m_report, shortPath};
    else
        std::printf("[   NOTE   ] no short (8.3) name on this volume: not checked\n");
    if (!share.Unc().isEmpty()) {
        const QString shared = share.Local() + QStringLiteral("\\Report.veskrep");
        ASSERT_NO_THROW(WriteSmallReport(shared));
        aliases << Alias{QStringLiteral("a drive and its share"), shared, share.Unc() + QStringLiteral("\\Report.veskrep")};
    } else {
        std::printf("[   NOTE   ] no share reachable here: not checked\n");
    }
    for (const Alias &a : aliases) {
        SCOPED_TRACE(a.what.toStdString() + ": " + a.alias.toStdString());
        ASSERT_TRUE(QFile::exists(a.alias));
        const ReportLockFile::Attempt first = ReportLockFile::Take(a.report);
        ASSERT_NE(first.lock, nullptr);
        Child second({QStringLiteral("report-lock"), a.alias});
        EXPECT_EQ(second.ReadLine(), QStringLiteral("held"));
    }
}

TEST_F(LockAcrossProcesses, AnotherReportInTheSameFolderIsFree) {
    const QString other = QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("Report Диск 2.veskrep")));
    ASSERT_NO_THROW(WriteSmallReport(other));
    const ReportLockFile::Attempt first = ReportLockFile::Take(m_report);
    ASSERT_NE(first.lock, nullptr);
    Child second({QStringLiteral("report-lock"), other});
    EXPECT_EQ(second.ReadLine(), QStringLiteral("taken"));
    // The window places keep their locks with the program's local data.
    const std::unique_ptr<ReportLock> place = ReportLock::TryTake(m_lockDir, QStringLiteral("window-place-0"));
    ASSERT_NE(place, nullptr);
    Child placeTaker({QStringLiteral("lock"), m_lockDir, QStringLiteral("window-place-0")});
    EXPECT_EQ(placeTaker.ReadLine(), QStringLiteral("held"));
    Child otherPlace({QStringLiteral("lock"), m_lockDir, QStringLiteral("window-place-1")});
    EXPECT_EQ(otherPlace.ReadLine(), QStringLiteral("taken"));
}

TEST(ReportLockFolder, LiesWithTheProgramsLocalDataNotInTheHomeFolder) {
    const QString folder = QDir::cleanPath(ReportLock::DefaultFolder());
    const QString home = QDir::cleanPath(QDir::homePath());
    EXPECT_NE(QDir::cleanPath(folder + QStringLiteral("/..")), home) << folder.toStdString();
    wchar_t local[MAX_PATH * 2];
    const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH * 2);
    ASSERT_GT(n, 0u);
    EXPECT_TRUE(folder.startsWith(QDir::cleanPath(QDir::fromNativeSeparators(QString::fromWCharArray(local, n))),
                                  Qt::CaseInsensitive))
        << folder.toStdString();
}
