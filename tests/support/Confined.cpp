#include "support/Confined.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "support/TestChild.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <sys/mount.h>
#include <unistd.h>
#endif

namespace confined {
namespace {

void Skip(const std::string &why) { GTEST_SKIP() << why; }

#ifndef _WIN32
constexpr char kChildVariable[] = "KILN_CONFINED_CHILD";

// A suite may have emptied PATH for its own children; the tools are looked
// for where the system keeps them.
QString Tool(const char *name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name),
                                          {QStringLiteral("/usr/bin"), QStringLiteral("/bin"),
                                           QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

// unshare's arguments for kind. Root without a mapping of its ids in a new
// user namespace keeps its files but no right to override their permissions;
// a user that is not root maps itself to root to be allowed its own mounts.
QStringList UnshareArguments(Kind kind) {
    if (kind == Kind::PermissionsBind)
        return {QStringLiteral("--user")};
    if (geteuid() == 0)
        return {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private")};
    return {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount")};
}

QString Run(const QString &program, const QStringList &args, int *exitCode) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(30000) || !p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished(30000);
        *exitCode = -1;
    } else {
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    return QString::fromLocal8Bit(p.readAll());
}
#endif

} // namespace

bool RunsHere(Kind kind) {
#ifdef _WIN32
    if (kind == Kind::OwnMounts) {
        Skip("a mount of the test's own needs a Linux mount namespace (unshare); Windows has none");
        return false;
    }
    return true; // the test itself tells what Windows refuses
#else
    if (qEnvironmentVariableIsSet(kChildVariable))
        return true;
    if (kind == Kind::PermissionsBind && geteuid() != 0)
        return true;
    const QString unshare = Tool("unshare");
    if (unshare.isEmpty()) {
        Skip("unshare (util-linux) is not installed, so this test cannot run where the system refuses writes");
        return false;
    }
    const QStringList ns = UnshareArguments(kind);
    int code = 0;
    const QString probe = Run(unshare, ns + QStringList{Tool("true")}, &code);
    if (code != 0) {
        Skip("this system allows no namespace for the test (unshare " + ns.join(QLatin1Char(' ')).toStdString() +
             "): " + probe.trimmed().toStdString());
        return false;
    }
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    const QString output = Run(unshare, ns + QStringList{testchild::Program(), filter}, &code);
    // Confined, the test must run to its end: a skip there is a failure here.
    EXPECT_TRUE(code == 0 && output.contains(QLatin1String("[  PASSED  ] 1 test")) &&
                !output.contains(QLatin1String("[  SKIPPED ]")))
        << "the test run again in a namespace (unshare " << ns.join(QLatin1Char(' ')).toStdString()
        << ") ended with " << code << ":\n"
        << output.toStdString();
    return false;
#endif
}

#ifndef _WIN32
bool MountScratch(const QString &folder) {
    return ::mount("kiln-scratch", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=16m") == 0;
}

bool RemountReadOnly(const QString &folder, bool readOnly) {
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount("kiln-scratch", QFile::encodeName(folder).constData(), "tmpfs", flags, "size=16m") == 0;
}
#endif

} // namespace confined
