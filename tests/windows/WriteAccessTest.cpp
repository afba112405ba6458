// Whether a report can be written where it lies, as Windows decides it: a
// folder's read-only attribute means nothing for new files there, and what
// a folder's permissions allow is known only by trying.
#include "WindowsSupport.h"

#include "export/uExportDatabase.h"
#include "export/uExportPaths.h"
#include "platform/ReportAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

#include <windows.h>

#include <sddl.h>

namespace {

bool HasReadOnlyAttribute(const QString &path) {
    const DWORD a = GetFileAttributesW(ExtendedLengthPath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

// Gives a folder the read-only attribute, as Explorer does to every folder it
// customizes (Documents, Downloads): Windows keeps taking files there. Wine
// ignores the attribute on folders and shows it for a folder whose host
// permissions lack writing, which its root user still writes into.
class ReadOnlyAttribute {
public:
    explicit ReadOnlyAttribute(const QString &folder) : m_folder(folder) {
        SetFileAttributesW(ExtendedLengthPath(folder).c_str(), FILE_ATTRIBUTE_READONLY);
        if (!HasReadOnlyAttribute(folder) && RunningUnderWine()) {
            m_host = HostPath(folder);
            StartHostProgram(QStringLiteral("/bin/chmod"), {QStringLiteral("555"), m_host});
            WaitForAttribute(true);
        }
    }
    ~ReadOnlyAttribute() {
        if (!m_host.isEmpty()) {
            StartHostProgram(QStringLiteral("/bin/chmod"), {QStringLiteral("755"), m_host});
            WaitForAttribute(false);
        }
        SetFileAttributesW(ExtendedLengthPath(m_folder).c_str(), FILE_ATTRIBUTE_NORMAL);
    }

private:
    // Wine does not wait for a host program's end: its work shows when done.
    void WaitForAttribute(bool readOnly) const {
        for (int i = 0; i < 100 && HasReadOnlyAttribute(m_folder) != readOnly; ++i)
            Sleep(50);
    }

    QString m_folder;
    QString m_host;
};

// A file can be made in folder (the check's own answer, not the product's).
bool TakesAFile(const QString &folder) {
    const std::wstring name = ExtendedLengthPath(folder + QStringLiteral("\\taken.tmp"));
    const SystemFile f(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return static_cast<bool>(f);
}

} // namespace

TEST(ReportWriteAccess, FolderWithTheReadOnlyAttributeTakesTheReportsWrites) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir::toNativeSeparators(dir.filePath(QStringLiteral("Documents")));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString report = folder + QStringLiteral("\\Диск C.veskrep");
    ASSERT_NO_THROW(WriteSmallReport(report));
    const ReadOnlyAttribute attribute(folder);
    ASSERT_TRUE(HasReadOnlyAttribute(folder));
    if (!TakesAFile(folder))
        GTEST_SKIP() << "the folder refuses files for real here (not an administrator under Wine)";

    EXPECT_EQ(ReportWriteBlock(report), WriteBlock::None);
    EXPECT_TRUE(ReportFolderTakesFiles(report));
    // And rightly so: marks are saved and the export is written there.
    ASSERT_NO_THROW(CommentAndSave(report, QStringLiteral("в папке «только чтение»")));
    ASSERT_NO_THROW(ExportReport(report, ExportPathFor(report)));
    EXPECT_EQ(StoredComment(ExportPathFor(report)), QStringLiteral("в папке «только чтение»"));
    // The checks leave nothing behind.
    EXPECT_EQ(FilesIn(folder), (QStringList{QStringLiteral("Диск C.veskrep"), QStringLiteral("Диск C_Export.roa")}));
}

TEST(ReportWriteAccess, FolderWhosePermissionsRefuseNewFilesIsToldSo) {
    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<void, decltype(&LocalFree)> sd(nullptr, &LocalFree);
    if (RunningUnderWine()) {
        // Wine keeps no permissions of its own: a host folder that refuses
        // new files even to root, while its attributes say it is writable.
        folder = QStringLiteral("Z:\\sys\\kernel");
        if (!QFileInfo(folder).isDir())
            GTEST_SKIP() << "no host folder that refuses new files";
    } else {
        ASSERT_TRUE(dir.isValid());
        folder = QDir::toNativeSeparators(dir.filePath(QStringLiteral("closed")));
        ASSERT_TRUE(QDir().mkpath(folder));
        // Everyone may read, nobody may add a file.
        PSECURITY_DESCRIPTOR raw = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(D;;0x2;;;WD)(A;OICI;FA;;;WD)",
                                                                         SDDL_REVISION_1, &raw, nullptr));
        sd.reset(raw);
        ASSERT_TRUE(SetFileSecurityW(ExtendedLengthPath(folder).c_str(), DACL_SECURITY_INFORMATION, raw));
    }
    ASSERT_FALSE(HasReadOnlyAttribute(folder));
    ASSERT_FALSE(TakesAFile(folder));
    EXPECT_FALSE(ReportFolderTakesFiles(folder + QStringLiteral("\\r.veskrep")));
}

TEST(ReportWriteAccess, ReadOnlyReportIsToldAsSuch) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = QDir::toNativeSeparators(dir.filePath(QStringLiteral("r.veskrep")));
    ASSERT_NO_THROW(WriteSmallReport(report));
    ASSERT_TRUE(SetFileAttributesW(ExtendedLengthPath(report).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ReportWriteBlock(report), WriteBlock::ReadOnlyFile);
    // The export beside it stays possible.
    EXPECT_TRUE(ReportFolderTakesFiles(report));
    SetFileAttributesW(ExtendedLengthPath(report).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReportWriteBlock(report), WriteBlock::None);
}
