// The command line read before any window exists, and Qt's own texts in the
// user's language.
#include "app/AppVersion.h"
#include "app/CommandLine.h"
#include "app/KilnApplication.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Each case gives the arguments as the process receives them, program path first, then the
// expected action, the report (empty unless Run) and a piece the message must contain, where ""
// matches any message. The cases show that "--" ends the options so "--help" after it is a report,
// that a lone "-" is a report, and that an option outranks a report given before it.
TEST(CommandLineTest, AnswersOptionsAndNamesTheReport) {
    struct Case {
        QStringList args;
        CommandLine::Action action;
        QString report;
        // The expected piece is UTF-8 bytes, read with fromUtf8 at the check so Russian text
        // compares as typed.
        const char *messageHas;
    } cases[] = {
        {{"kilnviewer"}, CommandLine::Run, QString(), ""},
        {{"kilnviewer", "/tmp/d.veskrep"}, CommandLine::Run, "/tmp/d.veskrep", ""},
        {{"kilnviewer", "отчет.veskrep"}, CommandLine::Run, "отчет.veskrep", ""},
        {{"kilnviewer", "--", "--help"}, CommandLine::Run, "--help", ""},
        {{"kilnviewer", "-"}, CommandLine::Run, "-", ""},
        {{"/usr/bin/kilnviewer", "--help"}, CommandLine::Help, QString(), "kilnviewer [ОТЧЕТ]"},
        {{"kilnviewer", "-h"}, CommandLine::Help, QString(), "--version"},
        {{"kilnviewer", "r.veskrep", "--help"}, CommandLine::Help, QString(), "--help"},
        {{"kilnviewer", "--version"}, CommandLine::Version, QString(), "Kiln Viewer "},
        {{"kilnviewer", "-v"}, CommandLine::Version, QString(), "Kiln Viewer "},
        {{"kilnviewer", "--verbose"}, CommandLine::Error, QString(), "неизвестный параметр «--verbose»"},
        {{"kilnviewer", "-x", "r.veskrep"}, CommandLine::Error, QString(), "«-x»"},
        {{"kilnviewer", "a.veskrep", "b.veskrep"}, CommandLine::Error, QString(), "только один отчет"},
    };
    for (const Case &c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        // The joined arguments label every failure, telling the cases of the one loop apart.
        const std::string what = c.args.join(u' ').toStdString();
        EXPECT_EQ(line.action, c.action) << what;
        EXPECT_EQ(line.report, c.report) << what;
        EXPECT_TRUE(line.message.contains(QString::fromUtf8(c.messageHas))) << what << ": "
                                                                            << line.message.toStdString();
    }
    // The version message must carry the actual product version, beyond the "Kiln Viewer " prefix
    // the table checks.
    EXPECT_TRUE(ParseCommandLine({"kilnviewer", "--version"}).message.contains(ProductVersion()));
}

TEST(CommandLineTest, QtSpeaksRussianForARussianUser) {
#ifdef Q_OS_WIN
    // Beside Qt's libraries, where windeployqt puts them; Linux has them from a package.
    const QString catalog = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm");
    // Skipping on a missing catalog keeps a Qt built without translations from failing the test.
    if (!QFile::exists(catalog))
        GTEST_SKIP() << "no Qt catalog of Russian texts at " << catalog.toStdString()
                     << " (this Qt was built without its translations)";
#endif
    // English before loading proves the later "Отмена" comes from this load, not from a translator
    // left installed earlier.
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    ASSERT_EQ(cancel, QStringLiteral("Cancel")) << "no translation before";
    // An English user gets no Qt catalog, so the call answers false.
    EXPECT_FALSE(LoadQtTranslations(QCoreApplication::instance(), QLocale(QLocale::English, QLocale::UnitedStates)));
    ASSERT_TRUE(LoadQtTranslations(QCoreApplication::instance(), QLocale(QLocale::Russian, QLocale::Russia)))
        << "qt6-translations-l10n is installed by the set-up script";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    // Deleting every QTranslator child undoes the load, so later tests in this process see English
    // again.
    for (QTranslator *t : QCoreApplication::instance()->findChildren<QTranslator *>())
        delete t; // removes itself from the application
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

} // namespace
