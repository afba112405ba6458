// The lock beside a report that every viewer sees: who holds it, when it is
// stale, and that it never outlives its holder's wish.
#include "platform/LocalProcess.h"
#include "platform/ReportLockFile.h"
#include "support/TestChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A process that runs until its input closes.
int WaitForInput(const QStringList &) {
    // The buffer size only limits how much is read per call; the loop just drains stdin until end
    // of file.
    char line[16];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}
// Registration happens during static initialisation; kChild exists only to run the call.
const bool kChild = testchild::Register("wait-for-input", &WaitForInput);

// Builds lock-file text in key=value lines; the tests vary only the host and the pid.
QByteArray LockText(const QString &host, qint64 pid) {
    return "Kiln Viewer lock\nuser=someone\nhost=" + host.toUtf8() + "\npid=" + QByteArray::number(pid) +
           "\nsince=2026-03-01T08:30:00Z\n";
}

// ageMs back-dates the modification time, which the staleness rules read.
void WriteLock(const QString &path, const QByteArray &text, qint64 ageMs) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    ASSERT_TRUE(f.flush()); // a later write would set the time again
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addMSecs(-ageMs), QFileDevice::FileModificationTime));
}

class ReportLockFileTest : public ::testing::Test {
protected:
    // Creates an empty report whose name contains a space, so the lock-path naming is tested on
    // it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        report = dir.filePath(QStringLiteral("disk 1.veskrep"));
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QTemporaryDir dir;
    QString report;
};

TEST_F(ReportLockFileTest, TheFirstHoldsItBesideTheReportAndALaterOneIsToldWho) {
    const QString lockPath = dir.filePath(QStringLiteral(".disk 1.veskrep.kiln-lock"));
    EXPECT_EQ(ReportLockFile::PathFor(report), lockPath);
    {
        ReportLockFile::Attempt first = ReportLockFile::Take(report);
        ASSERT_EQ(first.outcome, ReportLockFile::Outcome::Taken);
        EXPECT_FALSE(first.tookOver);
        ASSERT_TRUE(QFileInfo::exists(lockPath));

        // Another window of this process, by another path to the same file.
        const ReportLockFile::Attempt second = ReportLockFile::Take(dir.path() + QStringLiteral("/./disk 1.veskrep"));
        ASSERT_EQ(second.outcome, ReportLockFile::Outcome::HeldElsewhere);
        EXPECT_EQ(second.lock, nullptr);
        EXPECT_TRUE(second.holder.known);
        EXPECT_EQ(second.holder.user, CurrentUserName());
        EXPECT_EQ(second.holder.host, CurrentHostName());
        EXPECT_EQ(second.holder.pid, CurrentProcessId());
        EXPECT_LE(std::abs(second.holder.since.secsTo(QDateTime::currentDateTimeUtc())), 60);
        EXPECT_TRUE(QFileInfo::exists(lockPath)) << "the one told does not remove the holder's file";
    }
    EXPECT_FALSE(QFileInfo::exists(lockPath)) << "the holder removes its file when it lets go";
    EXPECT_EQ(ReportLockFile::Take(report).outcome, ReportLockFile::Outcome::Taken);
}

TEST_F(ReportLockFileTest, AStaleLockIsTakenOverAndALiveOneIsNot) {
    QProcess running;
    running.start(testchild::Program(), testchild::Arguments(QStringLiteral("wait-for-input"), {}));
    ASSERT_TRUE(running.waitForStarted(30000));
    constexpr qint64 kGone = 2147483000; // no process has that id
    const QString here = CurrentHostName();
    // One minute past the stale threshold.
    const qint64 old = ReportLockFile::kStaleAfterMs + 60 * 1000;
    struct Case {
        const char *what;
        QByteArray text;
        qint64 ageMs;
        bool takenOver;
    };
    // Takeover depends on the case: a local lock whose process is gone (host compared without
    // regard to case) or that names this process; a remote or unreadable lock only when old; never
    // one held by a local process that is running.
    const Case cases[] = {
        {"this computer, its process gone", LockText(here, kGone), 0, true},
        {"this computer, its process gone, the name in other letters", LockText(here.toUpper(), kGone), 0, true},
        {"this computer, its process running, not renewed for long", LockText(here, running.processId()), old, false},
        {"this computer, this process's id left by an earlier one", LockText(here, CurrentProcessId()), 0, true},
        {"another computer, renewed a moment ago", LockText(QStringLiteral("other-pc"), 1234), 0, false},
        {"another computer, not renewed for long", LockText(QStringLiteral("other-pc"), 1234), old, true},
        {"no holder in it, just made", QByteArray(), 0, false},
        {"no holder in it, not renewed for long", QByteArray("junk"), old, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteLock(ReportLockFile::PathFor(report), c.text, c.ageMs);
        ReportLockFile::Attempt attempt = ReportLockFile::Take(report);
        if (c.takenOver) {
            EXPECT_EQ(attempt.outcome, ReportLockFile::Outcome::Taken);
            EXPECT_TRUE(attempt.tookOver);
            EXPECT_EQ(ReportLockFile::HolderOf(report).pid, CurrentProcessId());
        } else {
            EXPECT_EQ(attempt.outcome, ReportLockFile::Outcome::HeldElsewhere);
            // The holder is known only when the text could be parsed: neither the empty file nor
            // "junk" counts.
            EXPECT_EQ(attempt.holder.known, !c.text.isEmpty() && c.text != "junk");
            EXPECT_EQ(ReportLockFile::HolderOf(report).known, attempt.holder.known);
        }
        // Releases any lock before deleting the file, so each case starts from nothing.
        attempt.lock.reset();
        QFile::remove(ReportLockFile::PathFor(report));
    }
    // Closing its input ends the child's read loop.
    running.closeWriteChannel();
    running.waitForFinished(30000);
}

TEST_F(ReportLockFileTest, RenewingKeepsItFreshAndALockTakenByAnotherIsLeftToIt) {
    ReportLockFile::Attempt mine = ReportLockFile::Take(report);
    ASSERT_EQ(mine.outcome, ReportLockFile::Outcome::Taken);
    const QString path = ReportLockFile::PathFor(report);
    QByteArray mineText;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        mineText = f.readAll();
    }
    // Back-dates this process's own lock to twice the stale age; Renew has to bring the time back
    // to now.
    WriteLock(path, mineText, ReportLockFile::kStaleAfterMs * 2);
    ASSERT_TRUE(mine.lock->Renew());
    EXPECT_LT(QFileInfo(path).lastModified().msecsTo(QDateTime::currentDateTime()), 60 * 1000);

    // Removed by someone: made again.
    ASSERT_TRUE(QFile::remove(path));
    // Renew makes the file again when someone has removed it.
    ASSERT_TRUE(mine.lock->Renew());
    EXPECT_EQ(ReportLockFile::HolderOf(report).pid, CurrentProcessId());

    // Taken over from another computer while this one slept.
    const QByteArray theirs = LockText(QStringLiteral("other-pc"), 99);
    WriteLock(path, theirs, 0);
    // Renew fails once another host has written the lock, and dropping mine afterwards leaves
    // their file untouched.
    EXPECT_FALSE(mine.lock->Renew());
    mine.lock.reset();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), theirs) << "another's lock stays";
}

TEST_F(ReportLockFileTest, AFolderThatTakesNoNewFileIsToldNotHeld) {
    // A place no file can be made in, whoever asks (root included): below a
    // plain file.
    const QString notAFolder = dir.filePath(QStringLiteral("plain"));
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A path below a plain file, which cannot be created no matter who asks, yields CannotCreate
    // with a non-empty error and no lock.
    const ReportLockFile::Attempt attempt = ReportLockFile::Take(notAFolder + QStringLiteral("/r.veskrep"));
    EXPECT_EQ(attempt.outcome, ReportLockFile::Outcome::CannotCreate);
    EXPECT_EQ(attempt.lock, nullptr);
    EXPECT_FALSE(attempt.error.isEmpty());
}

} // namespace
