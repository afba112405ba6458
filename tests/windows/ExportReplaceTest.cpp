// The export's last step replaces <report>_Export.roa with the finished work
// file. Another program may hold that file open (Explorer's preview, an
// editor, a virus scanner): the export then either goes through or fails
// with the reason, the old file whole and no work file left beside it.
#include "WindowsSupport.h"

#include "export/uExportDatabase.h"
#include "export/uExportPaths.h"
#include "report/FileReplace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <thread>
#include <windows.h>
// The system's ReplaceFile macro hides the product's function.
#undef ReplaceFile

namespace {

struct Holder {
    const char *what;
    DWORD share;
};

// How programs open a file they show.
const Holder kHolders[] = {
    {"sharing reading (a preview)", FILE_SHARE_READ},
    {"sharing reading and writing (an editor)", FILE_SHARE_READ | FILE_SHARE_WRITE},
    {"sharing everything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    {"sharing nothing", 0},
};

QStringList Args(const QString &role, const QString &path, DWORD share) {
    return {role, QDir::toNativeSeparators(path), QString::number(share)};
}

QByteArray Content(const char *text) { return QByteArray(text).repeated(1000); }

bool Write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

TEST(ExportOverHeldFile, FailsWithTheReasonOrReplacesAndNeverLosesTheOldFile) {
    for (const Holder &h : kHolders) {
        SCOPED_TRACE(h.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString report = dir.filePath(QStringLiteral("Диск C.veskrep"));
        const QString exportPath = ExportPathFor(report);
        ASSERT_NO_THROW(WriteSmallReport(report));
        ASSERT_NO_THROW(CommentAndSave(report, QStringLiteral("first")));
        ASSERT_NO_THROW(ExportReport(report, exportPath));
        ASSERT_EQ(StoredComment(exportPath), QStringLiteral("first"));
        const QByteArray before = FileBytes(exportPath);
        const QStringList files = FilesIn(dir.path());
        ASSERT_NO_THROW(CommentAndSave(report, QStringLiteral("second")));
        QString error;
        bool exported = false;
        QStringList filesWhileHeld;
        {
            Child holder(Args(QStringLiteral("hold"), exportPath, h.share));
            ASSERT_EQ(holder.ReadLine(), QStringLiteral("open"));
            try {
                ExportReport(report, exportPath);
                exported = true;
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
            filesWhileHeld = FilesIn(dir.path());
            EXPECT_EQ(holder.Finish(), 0);
        }
        if (exported) {
            std::printf("[   NOTE   ] %s: the export replaced the file under the other program\n", h.what);
            EXPECT_EQ(StoredComment(exportPath), QStringLiteral("second"));
        } else {
            EXPECT_EQ(FileBytes(exportPath), before);
            EXPECT_TRUE(error.contains(QFileInfo(exportPath).fileName())) << error.toStdString();
            // Why, in the system's words: another program has the file.
            EXPECT_TRUE(error.contains(SystemText(ERROR_SHARING_VIOLATION))) << error.toStdString();
        }
        // No work file is left beside the report, whatever happened.
        EXPECT_EQ(filesWhileHeld, files);
        // Once the other program lets go, the export goes through.
        ASSERT_NO_THROW(ExportReport(report, exportPath));
        EXPECT_EQ(StoredComment(exportPath), QStringLiteral("second"));
        EXPECT_EQ(FilesIn(dir.path()), files);
    }
}

TEST(ReplaceHeldFile, RefusedWithTheReasonBothFilesWhole) {
    for (const Holder &h : kHolders) {
        if (h.share == 0)
            continue; // the export cannot even read such a file
        for (const bool holdTarget : {true, false}) {
            SCOPED_TRACE(std::string(h.what) + (holdTarget ? ", the target held" : ", the new file held"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString from = dir.filePath(QStringLiteral("r_Export.roa.Ab12Cd"));
            const QString to = dir.filePath(QStringLiteral("r_Export.roa"));
            ASSERT_TRUE(Write(from, Content("new")));
            ASSERT_TRUE(Write(to, Content("old")));
            Child holder(Args(QStringLiteral("hold"), holdTarget ? to : from, h.share));
            ASSERT_EQ(holder.ReadLine(), QStringLiteral("open"));
            QString error;
            bool inUse = false;
            if (ReplaceFile(from, to, &error, &inUse)) {
                std::printf("[   NOTE   ] %s: replaced while held\n", h.what);
                EXPECT_EQ(FileBytes(to), Content("new"));
                continue;
            }
            EXPECT_TRUE(inUse);
            EXPECT_EQ(error, SystemText(ERROR_SHARING_VIOLATION));
            EXPECT_EQ(FileBytes(to), Content("old"));
            EXPECT_EQ(FileBytes(from), Content("new"));
        }
    }
}

TEST(ReplaceHeldFile, GoesThroughWhenTheHolderLetsGoWithinTheWait) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString from = dir.filePath(QStringLiteral("r_Export.roa.Ab12Cd"));
    const QString to = dir.filePath(QStringLiteral("r_Export.roa"));
    ASSERT_TRUE(Write(from, Content("new")));
    ASSERT_TRUE(Write(to, Content("old")));
    // A virus scanner looks at the new file for a moment.
    Child holder(Args(QStringLiteral("hold"), from, FILE_SHARE_READ));
    ASSERT_EQ(holder.ReadLine(), QStringLiteral("open"));
    bool replaced = false;
    std::thread replacing([&] { replaced = ReplaceFile(from, to); });
    Sleep(400);
    const int holderEnd = holder.Finish();
    replacing.join();
    EXPECT_EQ(holderEnd, 0);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(FileBytes(to), Content("new"));
    EXPECT_FALSE(QFile::exists(from));
}

TEST(ReplaceHeldFile, ARefusalNoHolderExplainsFailsAtOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString from = dir.filePath(QStringLiteral("new.roa"));
    const QString to = dir.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(Write(from, Content("new")));
    // A folder of the target's name cannot be replaced by a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QElapsedTimer timer;
    timer.start();
    QString error;
    bool inUse = true;
    EXPECT_FALSE(ReplaceFile(from, to, &error, &inUse));
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_FALSE(inUse);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_NE(error, SystemText(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(FileBytes(from), Content("new"));
    EXPECT_TRUE(QFileInfo(to).isDir());
}
