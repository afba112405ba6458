/*
 * Tests the checks that decide whether a path can be opened as a report. EvaluateReportFile judges
 * a path and may inflate a zlib-compressed report in place. InflateReportInPlace rewrites a file
 * only when its inflated bytes pass the given check, and ProbeReportVersion reads the version row.
 * Each test builds its files in a QTemporaryDir with the fixture helpers. Afterwards it compares
 * the file's bytes and the folder listing, so a changed rejected file or a leftover temporary file
 * fails the test.
 */
#include "ReportFixture.h"

#include "report/ReportFile.h"
#include "support/Confined.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Lists every name in the folder, sorted by name, including hidden files and subfolders, so a
// leftover temporary file of any kind shows up in the comparisons.
QStringList Entries(const QTemporaryDir &dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                      QDir::Name);
}

// Builds a report, reads its bytes and deletes the file, so later folder listings hold only what
// the test writes. The delete is also needed because WriteReport throws when "source.db" already
// exists, as it would on a second call.
QByteArray ReportBytes(const QTemporaryDir &dir, const ReportFixture &fixture = {}) {
    const QString path = dir.filePath(QStringLiteral("source.db"));
    WriteReport(path, fixture);
    const QByteArray bytes = ReadBytes(path);
    QFile::remove(path);
    return bytes;
}

// Counts the inflations that EvaluateReportFile asks for.
struct CountingInflater {
    int calls = 0;
    // The lambda captures this, so the counter must outlive every use of the inflater it hands
    // out. It still inflates for real through InflateReportInPlace, using whatever accept check
    // the caller passes.
    ReportInflater inflater() {
        return [this](const QString &path, const InflatedCheck &accept) {
            ++calls;
            return InflateReportInPlace(path, accept);
        };
    }
};

// The first evaluation must inflate the file under its own name. The second finds plain bytes and
// must not call the inflater, which is why calls stays at 1.
TEST(ReportFile, CompressedReportIsInflatedOnceAndPlainAfterwards) {
    QTemporaryDir dir;
    const QByteArray plain = ReportBytes(dir);
    const QString path = dir.filePath(QStringLiteral("disk1.veskrep"));
    WriteBytes(path, Compress(plain));

    CountingInflater counter;
    EXPECT_EQ(EvaluateReportFile(path, QString(), false, counter.inflater()),
              ReportCheckOutcome::Accepted);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(ReadBytes(path), plain);
    EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("disk1.veskrep")});

    EXPECT_EQ(EvaluateReportFile(path, QString(), false, counter.inflater()),
              ReportCheckOutcome::Accepted);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(ReadBytes(path), plain);
}

TEST(ReportFile, InflatesAcrossManyBlocksAndKeepsThePermissions) {
    QTemporaryDir dir;
    // Half noise, half repetition: many input chunks and many output blocks.
    QByteArray data(300'000, Qt::Uninitialized);
    // A fixed seed makes the noise, and so any failure, the same on every run.
    QRandomGenerator random(7);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = i < data.size() / 2 ? char(random.bounded(256)) : char('a' + i % 7);
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    WriteBytes(path, Compress(data));
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
    // Owner, group and others; the "user" bits depend on who runs the test.
    const auto before = QFile::permissions(path) & 0x7077;
#ifndef Q_OS_WIN
    ASSERT_EQ(before, permissions & 0x7077);  // Windows keeps a read-only flag alone
#endif

    EXPECT_EQ(InflateReportInPlace(path), InflateOutcome::Inflated);
    EXPECT_EQ(ReadBytes(path), data);
    // The file is rewritten with inflated content, yet the masked permission bits must match those
    // it had before.
    EXPECT_EQ(QFile::permissions(path) & 0x7077, before);
    EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("big.bin")});
}

// Every case must leave the file byte-identical with no temporary file beside it, whether
// inflation fails or its result is refused.
TEST(ReportFile, RejectedFilesStayByteIdenticalWithNoTemporaryFileLeft) {
    QTemporaryDir dir;
    const QByteArray report = ReportBytes(dir);
    const QByteArray compressed = Compress(report);
    QByteArray corrupt = compressed;
    // Flips bits in the 16 bytes that start a third of the way into the stream, corrupting its
    // middle.
    for (qsizetype i = corrupt.size() / 3; i < corrupt.size() / 3 + 16; ++i)
        corrupt[i] = char(corrupt[i] ^ 0x5A);
    QByteArray badChecksum = compressed;
    // A zlib stream ends in its Adler-32 checksum, so flipping the lowest bit of the last byte
    // breaks only the checksum.
    badChecksum[badChecksum.size() - 1] = char(badChecksum.back() ^ 1);

    struct Case {
        const char *name;
        QByteArray bytes;
        InflateOutcome inflated;
    };
    // The first nine cases are not one whole valid zlib stream (plain database bytes included), so
    // they give NotZlibOrCorrupt. The last two inflate, but IsReportDatabase rejects what comes
    // out, so they give Refused.
    const Case cases[] = {
        {"empty file", QByteArray(), InflateOutcome::NotZlibOrCorrupt},
        {"text file", QByteArray("just some notes\nnot a report\n"), InflateOutcome::NotZlibOrCorrupt},
        {"database without information", ReportBytes(dir, {.information = false}),
         InflateOutcome::NotZlibOrCorrupt},
        {"database cut off", report.left(report.size() / 2), InflateOutcome::NotZlibOrCorrupt},
        {"corrupt stream", corrupt, InflateOutcome::NotZlibOrCorrupt},
        {"wrong checksum", badChecksum, InflateOutcome::NotZlibOrCorrupt},
        {"truncated stream", compressed.left(compressed.size() / 2), InflateOutcome::NotZlibOrCorrupt},
        {"stream without its last byte", compressed.chopped(1), InflateOutcome::NotZlibOrCorrupt},
        {"data after the stream", compressed + QByteArray("tail"), InflateOutcome::NotZlibOrCorrupt},
        {"compressed text", Compress(QByteArray(5000, 'x')), InflateOutcome::Refused},
        {"compressed database without information",
         Compress(ReportBytes(dir, {.information = false})), InflateOutcome::Refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("report.veskrep"));
        WriteBytes(path, c.bytes);

        EXPECT_EQ(InflateReportInPlace(path, IsReportDatabase), c.inflated);
        EXPECT_EQ(ReadBytes(path), c.bytes);
        EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("report.veskrep")});

        QString why;
        // An empty inflater is passed, and every case must still come out as CannotOpen.
        EXPECT_EQ(EvaluateReportFile(path, QString(), false, {}, &why), ReportCheckOutcome::CannotOpen);
        // What is wrong is told by what the file is.
        const bool database = c.bytes.startsWith("SQLite format 3");
        // Refused cases expect the message about an unpacked compressed file. Files starting with
        // the SQLite header expect the database message, and the rest the generic one. For
        // example, "database cut off" gets the database message and "empty file" the generic one.
        const QString expected = c.inflated == InflateOutcome::Refused ? QStringLiteral("Сжатый файл распакован")
                                 : database ? QStringLiteral("Это база данных SQLite, но не отчет")
                                            : QStringLiteral("Это не отчет");
        EXPECT_TRUE(why.startsWith(expected)) << why.toStdString();
        EXPECT_EQ(ReadBytes(path), c.bytes);
        EXPECT_EQ(Entries(dir), QStringList{QStringLiteral("report.veskrep")});
        QFile::remove(path);
    }
}

TEST(ReportFile, VersionOtherThanOneIsAcceptedWithAWarning) {
    QTemporaryDir dir;
    struct Case {
        const char *name;
        std::optional<int> version;
        bool compressed;
        ReportCheckOutcome expected;
    };
    const Case cases[] = {
        {"version 1", 1, false, ReportCheckOutcome::Accepted},
        {"version 2", 2, false, ReportCheckOutcome::AcceptedVersionWarning},
        {"no version row", std::nullopt, false, ReportCheckOutcome::AcceptedVersionWarning},
        {"compressed version 2", 2, true, ReportCheckOutcome::AcceptedVersionWarning},
    };
    // Numbering the files r1 to r4 puts the "version 2" case in r2.veskrep, which the probe below
    // reads.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("r%1.veskrep").arg(++n));
        const QByteArray plain = ReportBytes(dir, {.version = c.version});
        WriteBytes(path, c.compressed ? Compress(plain) : plain);
        EXPECT_EQ(EvaluateReportFile(path, QString(), false), c.expected);
        // The compressed case must leave the plain bytes in the file, so the default inflater
        // rewrote it.
        EXPECT_EQ(ReadBytes(path), plain);
    }
    bool notAReport = true;
    // notAReport starts true, so the probe must clear it for this check to pass.
    EXPECT_EQ(ProbeReportVersion(dir.filePath(QStringLiteral("r2.veskrep")), &notAReport), 2);
    EXPECT_FALSE(notAReport);
}

// AlreadyOpen needs both the same path as the open report and a live connection. If either
// differs, the file is accepted.
TEST(ReportFile, TheOpenReportIsRefusedOnlyWhileItsConnectionExists) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("open.veskrep"));
    WriteReport(path);
    EXPECT_EQ(EvaluateReportFile(path, path, true), ReportCheckOutcome::AlreadyOpen);
    EXPECT_EQ(EvaluateReportFile(path, path, false), ReportCheckOutcome::Accepted);
    EXPECT_EQ(EvaluateReportFile(path, dir.filePath(QStringLiteral("other.veskrep")), true),
              ReportCheckOutcome::Accepted);
}

TEST(ReportFile, APathNamingNoFileIsRejectedAndNothingIsCreated) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing.veskrep"));
    // Starts false, so the probe must set it for this check to pass.
    bool notAReport = false;
    EXPECT_EQ(ProbeReportVersion(path, &notAReport), 0);
    EXPECT_TRUE(notAReport);
    EXPECT_EQ(InflateReportInPlace(path), InflateOutcome::CannotOpen);
    EXPECT_EQ(EvaluateReportFile(path, QString(), false), ReportCheckOutcome::CannotOpen);
    // A folder path is rejected like a missing file.
    EXPECT_EQ(EvaluateReportFile(dir.path(), QString(), false), ReportCheckOutcome::CannotOpen);
    EXPECT_TRUE(Entries(dir).isEmpty());
}

TEST(ReportFile, AFolderThatCannotTakeATemporaryFileLeavesTheReportAlone) {
    // Runs only where the confined kind for permission binds applies.
    if (!confined::RunsHere(confined::Kind::PermissionsBind))
        return;
    QTemporaryDir dir;
    const QString sub = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(sub));
    const QString path = sub + QStringLiteral("/r.veskrep");
    const QByteArray compressed = Compress(ReportBytes(dir));
    WriteBytes(path, compressed);
    // Leaves the owner only read and execute access, so no temporary file can be created in the
    // folder. The probe checks that this is enforced.
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner);
    QFile probe(sub + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "folder permissions are not enforced for this user (root, or a Windows folder's "
                        "read-only attribute, which keeps no file out)";
    }
    EXPECT_EQ(InflateReportInPlace(path), InflateOutcome::CannotOpen);
    EXPECT_EQ(EvaluateReportFile(path, QString(), false), ReportCheckOutcome::CannotOpen);
    // Write access is restored so the temporary directory can later delete the file inside.
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadBytes(path), compressed);
    EXPECT_EQ(QDir(sub).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("r.veskrep")});
}

} // namespace
