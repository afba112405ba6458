// A report opens, takes marks and is exported wherever Windows can put it: a
// drive letter, a share, the \\?\ forms, beyond MAX_PATH, and folder names
// outside the system's code page.
#include "WindowsSupport.h"

#include "export/uExportDatabase.h"
#include "export/uExportPaths.h"
#include "marks/uRecoveryLog.h"
#include "platform/ReportAccess.h"
#include "platform/ReportLock.h"
#include "report/ReportFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

namespace {

struct PathForm {
    QString what;
    QString folder;
};

// A folder name of count characters built from part. Not ending in a blank,
// which Windows drops from a name unless it has the \\?\ prefix.
QString Long(const QString &part, int count) {
    QString name = part.repeated(count / part.size() + 1).left(count);
    if (name.endsWith(QLatin1Char(' ')))
        name[name.size() - 1] = QLatin1Char('z');
    return name;
}

QString Deeper(const QString &base, const QString &part) {
    // Three folders of 100 characters: far beyond MAX_PATH.
    return base + QLatin1Char('\\') + Long(part, 100) + QLatin1Char('\\') + Long(part, 100) + QLatin1Char('\\') +
           Long(part, 100);
}

// The whole file as one zlib stream, as a compressed report comes.
bool WriteCompressed(const QByteArray &plain, const std::wstring &path) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    QByteArray packed(static_cast<qsizetype>(size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(plain.constData()),
                  static_cast<uLong>(plain.size()), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    packed.resize(static_cast<qsizetype>(size));
    const SystemFile out(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    DWORD written = 0;
    return out && WriteFile(out.get(), packed.constData(), static_cast<DWORD>(packed.size()), &written, nullptr) &&
           written == static_cast<DWORD>(packed.size());
}

QByteArray ReadWhole(const std::wstring &path) {
    const SystemFile in(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    QByteArray bytes;
    char block[65536];
    DWORD got = 0;
    while (in && ReadFile(in.get(), block, sizeof block, &got, nullptr) && got > 0)
        bytes.append(block, got);
    return bytes;
}

} // namespace

class PathForms : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QList<PathForm> Forms() const {
        const QString base = QDir::toNativeSeparators(m_dir.path());
        QList<PathForm> forms{
            {QStringLiteral("drive letter"), base + QStringLiteral("\\plain")},
            {QStringLiteral("Cyrillic folder"), base + QStringLiteral("\\Отчёты клиента")},
            {QStringLiteral("folder above U+FFFF"), base + QStringLiteral("\\архив \U0001D11E \U0001F600")},
            {QStringLiteral("longer than MAX_PATH"), Deeper(base, QStringLiteral("long folder "))},
            {QStringLiteral("longer than MAX_PATH in Cyrillic"), Deeper(base, QStringLiteral("длинная папка "))},
            {QStringLiteral("\\\\?\\ form"), QStringLiteral("\\\\?\\") + base + QStringLiteral("\\prefixed")},
        };
        if (!m_share.Unc().isEmpty()) {
            forms << PathForm{QStringLiteral("share"), m_share.Unc() + QStringLiteral("\\отчёты")};
            forms << PathForm{QStringLiteral("share, longer than MAX_PATH"), Deeper(m_share.Unc(), QStringLiteral("deep "))};
            forms << PathForm{QStringLiteral("\\\\?\\UNC\\ form"),
                              QStringLiteral("\\\\?\\UNC\\") + m_share.Unc().mid(2) + QStringLiteral("\\prefixed")};
        } else {
            std::printf("[   NOTE   ] no share reachable here: its forms not checked\n");
        }
        return forms;
    }

    QTemporaryDir m_dir;
    TestShare m_share;
};

TEST_F(PathForms, ReportOpensTakesMarksAndIsExportedBesideItself) {
    for (const PathForm &form : Forms()) {
        SCOPED_TRACE(form.what.toStdString() + " (" + QString::number(form.folder.size()).toStdString() +
                     " characters)");
        ASSERT_TRUE(MakeFolders(form.folder));
        const QString report = form.folder + QStringLiteral("\\Диск C \U0001F600.veskrep");
        ASSERT_NO_THROW(WriteSmallReport(report));

        EXPECT_EQ(EvaluateReportFile(report, {}, false), ReportCheckOutcome::Accepted);
        EXPECT_EQ(ReportWriteBlock(report), WriteBlock::None);
        EXPECT_TRUE(ReportFolderTakesFiles(report));
        {
            const QString lockDir = m_dir.filePath(QStringLiteral("locks"));
            const std::unique_ptr<ReportLock> lock = ReportLock::TryTake(lockDir, RecoveryKeyOf(report));
            EXPECT_NE(lock, nullptr);
            bool heldElsewhere = false;
            EXPECT_EQ(ReportLock::TryTake(lockDir, RecoveryKeyOf(report), &heldElsewhere), nullptr);
            EXPECT_TRUE(heldElsewhere);
        }

        {
            // Windows, unlike Wine, refuses a name of MAX_PATH characters or
            // more that lacks the \\?\ prefix: SQLite must hand it over with
            // it, and its journal's name with it.
            SqliteConnection db = OpenExistingConnection(report);
            const QString name = QString::fromUtf8(sqlite3_db_filename(db.get(), "main"));
            const bool longName = report.size() + 12 >= MAX_PATH;
            EXPECT_EQ(name.startsWith(QLatin1String("\\\\?\\")), longName || report.startsWith(QLatin1String("\\\\?\\")))
                << name.toStdString();
        }

        const QString comment = QStringLiteral("отмечено \U0001F600 ") + form.what;
        ASSERT_NO_THROW(CommentAndSave(report, comment));
        EXPECT_EQ(StoredComment(report), comment);

        const QString exportPath = ExportPathFor(report);
        EXPECT_EQ(exportPath, form.folder + QStringLiteral("\\Диск C \U0001F600_Export.roa"));
        try {
            ExportReport(report, exportPath);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "export failed: " << e.what();
        }
        EXPECT_EQ(StoredComment(exportPath), comment);
        // Nothing else: no journal, no work file of the export.
        EXPECT_EQ(FilesIn(form.folder),
                  (QStringList{QStringLiteral("Диск C \U0001F600.veskrep"), QStringLiteral("Диск C \U0001F600_Export.roa")}));

        // A compressed report there is inflated in place on the way in.
        const QString packed = form.folder + QStringLiteral("\\сжатый.veskrep");
        const QByteArray plain = ReadWhole(ExtendedLengthPath(report));
        ASSERT_FALSE(plain.isEmpty());
        ASSERT_TRUE(WriteCompressed(plain, ExtendedLengthPath(packed)));
        EXPECT_EQ(EvaluateReportFile(packed, {}, false), ReportCheckOutcome::Accepted);
        EXPECT_EQ(ReadWhole(ExtendedLengthPath(packed)), plain);
        EXPECT_EQ(FilesIn(form.folder).size(), 3);
    }
}

TEST_F(PathForms, NameBeyondTheEnginesLimitIsRefusedAndNothingIsMade) {
    // SQLite's limit of 1040 bytes for a full name stays: a longer one is
    // refused, never cut short to another file's name.
    QString folder = QDir::toNativeSeparators(m_dir.path());
    for (int i = 0; i < 5; ++i)
        folder += QLatin1Char('\\') + Long(QStringLiteral("очень длинная папка "), 120);
    ASSERT_GT(folder.toUtf8().size(), 1040);
    ASSERT_TRUE(MakeFolders(folder));
    const QString report = folder + QStringLiteral("\\r.veskrep");
    EXPECT_ANY_THROW(WriteSmallReport(report));
    EXPECT_EQ(EvaluateReportFile(report, {}, false), ReportCheckOutcome::CannotOpen);
    EXPECT_TRUE(FilesIn(folder).isEmpty());
}

TEST_F(PathForms, NamesOutsideTheSystemsCodePageInAProcessOfThatCodePage) {
    // The viewer's manifest asks for UTF-8 as the code page, which Windows
    // before version 1903 ignores; the child runs without it, in the
    // system's own code page, where Cyrillic and U+1D11E have no place.
    QList<PathForm> forms;
    for (const PathForm &form : Forms())
        if (form.folder.contains(QStringLiteral("Отчёты")) || form.folder.contains(QStringLiteral("\U0001D11E")) ||
            form.folder.contains(QStringLiteral("длинная")))
            forms << form;
    ASSERT_EQ(forms.size(), 3);
    for (const PathForm &form : forms) {
        SCOPED_TRACE(form.what.toStdString());
        ASSERT_TRUE(MakeFolders(form.folder));
        const QString report = form.folder + QStringLiteral("\\Диск C \U0001D11E.veskrep");
        ASSERT_NO_THROW(WriteSmallReport(report));
        const QString comment = QStringLiteral("с кодовой страницей системы \U0001F600");
        Child child({QStringLiteral("roundtrip"), report, comment});
        const QString said = child.ReadLine();
        ASSERT_TRUE(said.startsWith(QLatin1String("done "))) << said.toStdString();
        const unsigned codePage = said.mid(5).toUInt();
        EXPECT_NE(codePage, static_cast<unsigned>(CP_UTF8));
        EXPECT_EQ(StoredComment(report), comment);
        EXPECT_EQ(StoredComment(ExportPathFor(report)), comment);
        EXPECT_EQ(FilesIn(form.folder),
                  (QStringList{QStringLiteral("Диск C \U0001D11E.veskrep"), QStringLiteral("Диск C \U0001D11E_Export.roa")}));
    }
}
