/*
 * Builds the shared test scaffolding. A global test environment points the XDG folders, HOME and,
 * outside Windows, PATH at one temporary directory, then creates the application object before any
 * test runs, so every setting, window and report a test makes lands there. Reports come either
 * from an external generator started as a child process or from SQL written straight into a fresh
 * database. BusyWindowWatch installs an application-wide event filter that records each wait
 * form's text when it is shown. WaitFor pumps the event loop until a condition holds, and the
 * click helpers use it to wait out a frozen view before and after sending synthetic mouse events.
 */
#include "AppTestSupport.h"

#include "app/KilnApplication.h"
#include "platform/CheckTreeView.h"
#include "platform/ufWaitForm.h"
#include "report/SqliteHandles.h"
#include "report/ExecStatements.h"
#include "report/TextConvert.h"
#include "support/ReportBuilder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMouseEvent>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A function-local static: the directory is made on first use and removed, with its contents, when
// statics are destroyed at program exit, after every test and the environment's teardown.
QTemporaryDir &Dir() {
    static QTemporaryDir dir;
    return dir;
}

// The application object and the environment it reads, made before any test runs.
class AppEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test; every variable is set before the application object is made
    // on the last line, so that object sees them all.
    void SetUp() override {
        const QString root = Dir().path();
        for (const char *sub : {"config", "data", "cache", "runtime", "home", "no-tools"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        // Owner-only permissions on the runtime folder, because Qt warns about an XDG_RUNTIME_DIR
        // that others can read or enter.
        QFile::setPermissions(root + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
        qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
#ifndef Q_OS_WIN
        // The file association would start the desktop database tools in the
        // background; with none on the search path nothing outlives a test.
        // Windows has no such tools and finds a started program's libraries
        // on the search path.
        qputenv("PATH", QFile::encodeName(root + QStringLiteral("/no-tools")));
#endif
        // An offscreen platform lets the tests run without a display; a platform already chosen in
        // the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The arguments live in members so they stay valid for as long as the application object
        // that was given them.
        m_app = new KilnApplication(m_argc, m_argv);
    }
    // Runs after the last test, so the application goes before the temporary directory is removed
    // at exit.
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
    }

private:
    int m_argc = 1;
    // Writable storage for argv[0]; m_argv ends with a null pointer as the C convention expects.
    char m_name[16] = "kiln_app_tests";
    char *m_argv[2] = {m_name, nullptr};
    KilnApplication *m_app = nullptr;
};

// Registered during static initialisation; gtest takes ownership of the environment and calls
// SetUp before the first test, and the variable only forces the call.
const auto *const kEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace

QString TestDir() { return Dir().path(); }

// Each call makes a new numbered subfolder, so two calls with the same name get different files:
// the third call with "a.db" gives the path case3/a.db inside the temporary directory. The counter
// is unguarded and assumes calls from one thread.
QString FreshPath(const QString &name) {
    static int counter = 0;
    const QString folder = Dir().path() + QStringLiteral("/case%1").arg(++counter);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// Runs the generator named by the environment variable with --out path followed by extraArgs and
// gives it one minute; a hung process is killed and reaped before the failure is returned. A
// non-zero exit or a crash reports the code and what the generator wrote on stderr.
testing::AssertionResult MakeReport(const QString &path, const QStringList &extraArgs) {
    const QString tool = qEnvironmentVariable("KILN_MAKE_REPORT");
    if (tool.isEmpty())
        return testing::AssertionFailure() << "KILN_MAKE_REPORT names no report generator";
    QProcess p;
    p.start(tool, QStringList{QStringLiteral("--out"), path} + extraArgs);
    if (!p.waitForStarted())
        return testing::AssertionFailure() << "kiln-make-report did not start (" << tool.toStdString()
                                           << "): " << p.errorString().toStdString();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return testing::AssertionFailure() << "kiln-make-report did not finish within a minute";
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return testing::AssertionFailure()
               << "kiln-make-report " << (p.exitStatus() == QProcess::NormalExit ? "exited with " : "crashed, code ")
               << p.exitCode() << ": " << QString::fromLocal8Bit(p.readAllStandardError()).toStdString();
    return testing::AssertionSuccess();
}

// One INSERT fed by a recursive CTE counting i from 0 to count - 1, with ids 1000 + i and names
// from printf with six zero-padded digits: count 3 and prefix "x" give ids 1000 to 1002 named
// x000000.bin to x000002.bin. A count of 0 still inserts the i = 0 row, since the CTE is seeded
// with it.
void AddGeneratedFiles(const QString &path, qint64 parent, int count, const char *prefix) {
    SqliteConnection db = OpenConnection(path);
    ExecStatements(db.get(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                            "INSERT INTO struct_drive_table SELECT 1000 + i, %2, 0, 0, printf('%3%06d.bin', i), "
                                            "i, 32, '2013-10-21 14:05:09', '2013-10-21 14:05:09', '2013-10-22 00:00:00', 0, 0 "
                                            "FROM n;")
                                 .arg(count - 1)
                                 .arg(parent)
                                 .arg(QLatin1String(prefix))
                                 .toUtf8());
}

// The builder sits in an inner block so it is destroyed before COMMIT runs; the version fact is
// written first, then one row per fixture row with fixed update and access times.
void WriteSqlReport(const QString &path, const QList<FixtureRow> &rows, int version) {
    SqliteConnection db = OpenConnection(path);
    // One transaction: a row each would wait for the disk every time.
    ExecStatements(db.get(), "BEGIN TRANSACTION;");
    {
        ReportBuilder report(db.get());
        report.Fact(QStringLiteral("version"), version);
        for (const FixtureRow &r : rows)
            report.Add({.id = r.id, .parent = r.parent, .folder = r.folder, .name = r.name, .size = r.size,
                        .deleted = r.deleted, .childrenSize = r.childrenSize,
                        .updated = QStringLiteral("21.10.2013 14:05:09"), // the product's other date form
                        .accessed = QStringLiteral("2013-10-22 00:00:00")});
    }
    ExecStatements(db.get(), "COMMIT;");
}

class BusyWindowWatch::Filter : public QObject {
public:
    explicit Filter(BusyWindowWatch *owner) : m_owner(owner) {}
    // Sees every event of every object in the application; it records a wait form's text at the
    // moment it is shown and returns false so the event is still delivered.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show)
            if (auto *form = qobject_cast<TWaitForm *>(watched))
                m_owner->shownTexts << form->Text();
        return false;
    }

private:
    BusyWindowWatch *m_owner;
};

// The filter is installed on qApp, so a watch must be made after the application object exists and
// only counts windows shown while it is alive.
BusyWindowWatch::BusyWindowWatch() : m_filter(new Filter(this)) { qApp->installEventFilter(m_filter); }

// The filter is removed before it is deleted so no event reaches a destroyed filter.
BusyWindowWatch::~BusyWindowWatch() {
    qApp->removeEventFilter(m_filter);
    delete m_filter;
}

// pred is checked before any wait, so a condition already true returns at once. Between checks,
// queued events are processed for up to 20 ms and the thread sleeps 5 ms, which lets results
// posted to the main thread arrive; false once the deadline passes with pred still false.
bool WaitFor(const std::function<bool()> &pred, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Clears the stored settings and syncs them at once, so the next window made reads none.
void ClearSettings() {
    QSettings settings(QStringLiteral("Veskworks"), QStringLiteral("KilnViewer"));
    settings.clear();
    settings.sync();
}

namespace {

// A press and then a release are sent straight to the viewport, synchronously, at viewport
// coordinates; the global position is derived for handlers that read it.
void LeftClickAt(CheckTreeView *view, const QPoint &p) {
    const QPointF global = view->viewport()->mapToGlobal(QPointF(p));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &release);
}

} // namespace

// Waits until the view is no longer frozen, scrolls the node in and clicks its check box centre;
// the second wait lets the work the click starts finish. An empty box means the node is not laid
// out, and the assertion stops the test there.
void ClickCheckBox(CheckTreeView *view, CheckNode *node) {
    ASSERT_TRUE(WaitFor([&] { return !view->IsFrozen(); }));
    view->ScrollIntoView(node);
    const QRect box = view->CheckBoxRect(node);
    ASSERT_FALSE(box.isEmpty()) << "node not shown";
    LeftClickAt(view, box.center());
    ASSERT_TRUE(WaitFor([&] { return !view->IsFrozen(); }));
}

// The same waits and scrolling as ClickCheckBox, with the click moved off the check box so it
// focuses the node rather than toggling it.
void ClickItem(CheckTreeView *view, CheckNode *node) {
    ASSERT_TRUE(WaitFor([&] { return !view->IsFrozen(); }));
    view->ScrollIntoView(node);
    const QRect box = view->CheckBoxRect(node);
    ASSERT_FALSE(box.isEmpty()) << "node not shown";
    // Past the check box and the image, on the name.
    LeftClickAt(view, QPoint(box.right() + 24, box.center().y()));
    ASSERT_TRUE(WaitFor([&] { return !view->IsFrozen(); }));
}
