#include "support/TestChild.h"

#include <QFileInfo>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <map>
#include <string>

#ifdef KILN_TEST_QAPPLICATION
#include <QApplication>
#endif

// Widget tests need no display, and fixture makers find the report generator
// even when a test is run by hand outside ctest. A suite built with
// KILN_TEST_QAPPLICATION gets one QApplication for the whole run; the suites
// that set up their own application (private settings folders) do it in a
// test environment instead.
namespace {

void SetUnlessSet(const char *name, const char *value) {
    if (!qEnvironmentVariableIsSet(name))
        qputenv(name, value);
}

std::map<std::string, testchild::Main> &Children() {
    static std::map<std::string, testchild::Main> children;
    return children;
}

QString &ProgramPath() {
    static QString path;
    return path;
}

} // namespace

bool testchild::Register(const char *name, Main main) {
    Children()[name] = main;
    return true;
}

QString testchild::Program() { return ProgramPath(); }

QStringList testchild::Arguments(const QString &name, const QStringList &args) {
    return QStringList{QStringLiteral("--kiln-child"), name} + args;
}

int testchild::RunIfAsked(int argc, char **argv) {
    // Absolute now: a test may change the working folder before it starts a child.
    ProgramPath() = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    if (argc < 3 || std::string(argv[1]) != "--kiln-child")
        return kNotAChild;
    const auto child = Children().find(argv[2]);
    if (child == Children().end())
        return 125;
    QStringList args;
    for (int i = 3; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return child->second(args);
}

int main(int argc, char **argv) {
    if (const int code = testchild::RunIfAsked(argc, argv); code != testchild::kNotAChild)
        return code;
    SetUnlessSet("QT_QPA_PLATFORM", "offscreen");
    SetUnlessSet("KILN_MAKE_REPORT", KILN_MAKE_REPORT_PATH);
    // The program's own rules stop a test that breaks them (AssertMainThread).
    SetUnlessSet("KILN_CHECKS", "1");
#ifdef KILN_TEST_QAPPLICATION
    QApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
