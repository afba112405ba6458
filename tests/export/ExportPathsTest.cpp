// Where the export of a report goes.
#include "export/uExportPaths.h"

#include <gtest/gtest.h>

// Only the last extension is dropped: disk.7.tar.gz gives disk.7.tar, a dot in a folder name is
// ignored, a trailing dot goes, and .hidden, all extension, leaves just _Export.roa.
TEST(ExportPaths, ExtensionOfTheFileNameBecomesTheExportSuffix) {
    const struct {
        const char *report;
        const char *exportPath;
    } cases[] = {
        {"/cases/disk7.db", "/cases/disk7_Export.roa"},
        {"/cases/disk7.veskrep", "/cases/disk7_Export.roa"},
        {"/cases/disk.7.tar.gz", "/cases/disk.7.tar_Export.roa"},
        {"/cases.2024/disk7", "/cases.2024/disk7_Export.roa"},
        {"/cases/disk7.", "/cases/disk7_Export.roa"},
        {"/cases/.hidden", "/cases/_Export.roa"},
        {"disk7", "disk7_Export.roa"},
        {"/a/диск «7».отчёт", "/a/диск «7»_Export.roa"},
        {"/a/it's \"x\".db", "/a/it's \"x\"_Export.roa"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExportPathFor(QString::fromUtf8(c.report)), QString::fromUtf8(c.exportPath)) << c.report;
}

// The folder keeps its trailing separator; a bare file name gives a null QString.
TEST(ExportPaths, FolderIsThePathUpToItsLastSeparator) {
    EXPECT_EQ(ExportFolderOf(QStringLiteral("/cases/x/disk7_Export.roa")), QStringLiteral("/cases/x/"));
    EXPECT_EQ(ExportFolderOf(QStringLiteral("/disk7_Export.roa")), QStringLiteral("/"));
    EXPECT_EQ(ExportFolderOf(QStringLiteral("disk7_Export.roa")), QString());
}
