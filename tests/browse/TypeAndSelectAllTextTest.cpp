// Texts of the file list that depend on who reads them: type names the
// system does not know, in the user's language, and the select-all row,
// which has a name and nothing else.
#include "browse/uDirectoryList.h"
#include "browse/uExtraFunctions.h"
#include "browse/uIconCache.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

TEST(TypeNames, FallbacksFollowTheLanguage) {
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    struct Case {
        QLocale locale;
        QString extension;
        QString name;
    } cases[] = {
        {ru, QStringLiteral("XYZ"), QStringLiteral("Файл «XYZ»")},
        {ru, QString(), QStringLiteral("Файл")},
        {en, QStringLiteral("XYZ"), QStringLiteral("XYZ file")},
        {en, QString(), QStringLiteral("file")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FallbackTypeName(c.extension, c.locale), c.name) << c.locale.name().toStdString();
}

TEST(SelectAllRow, ShowsItsNameOnly) {
    const auto selectAllRecord = TDirectoryList::Make(nullptr, u"Выделить все", kSelectAllId, kSelectAllId, 0,
                                                      false, false, 0, 45000.5, 45000.5, 45000.5);
    const TDirectoryList &selectAll = *selectAllRecord;
    const auto fileRecord =
        TDirectoryList::Make(nullptr, u"a.txt", 7, -1, 0, false, false, 0, 45000.5, 45000.5, 45000.5);
    const TDirectoryList &file = *fileRecord;
    EXPECT_EQ(FileListText(&selectAll, 0), QStringLiteral("Выделить все"));
    for (int column = 1; column <= 5; ++column) {
        EXPECT_TRUE(FileListText(&selectAll, column).isEmpty()) << column;
        EXPECT_FALSE(FileListText(&file, column).isEmpty()) << column;
    }
}

} // namespace
