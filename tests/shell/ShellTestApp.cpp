/*
 * Builds the one QApplication for the shell tests after pointing the platform plugin, the XDG
 * folders and user settings at a temporary folder that lasts the whole run. A global test
 * environment makes this happen before the first test, and SpinUntil drives the event loop while
 * tests wait on other threads.
 */
#include "ShellTestApp.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QTemporaryDir &Root()
{
    // Created on first use and removed with its contents at exit.
    static QTemporaryDir dir;
    return dir;
}

class ShellEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ShellApp(); }
};

const auto *const kEnvironment = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

} // namespace

QString ShellTempRoot() { return Root().path(); }

QApplication &ShellApp()
{
    static QApplication *app = [] {
        // The environment is changed before the QApplication exists so that it and every later
        // lookup see the temporary folders.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        const QString root = Root().path();
        QDir().mkpath(root + "/config");
        QDir().mkpath(root + "/data");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
        QDir().mkpath(root + "/runtime");
        // Owner-only access, as Qt expects of a runtime folder.
        QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/runtime"));
        // QApplication keeps references to argc and argv, so they must outlive it.
        static int argc = 1;
        static char name[] = "kiln_shell_tests";
        static char *argv[] = {name, nullptr};
        auto *a = new QApplication(argc, argv);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root + "/config");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root + "/config");
        return a;
    }();
    return *app;
}

bool SpinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Deferred deletes are sent explicitly so a self-deleting worker can disappear during the
        // wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return done();
}
