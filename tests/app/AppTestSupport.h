#pragma once
// Shared set-up of the main-window tests: one application object, settings
// and XDG folders in a temporary directory, captured message dialogs, and
// reports made by the sample generator or by a few lines of SQL.
#include "app/AppDialogs.h"
#include "support/MessageCapture.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

class TMainForm;
class CheckTreeView;
struct CheckNode;

// The temporary folder of this test run.
QString TestDir();
// A fresh path inside it for a file called name.
QString FreshPath(const QString &name);

// Runs kiln-make-report, which is built with the tests: a failure to start or
// to finish cleanly carries the exit status and what it wrote on stderr.
testing::AssertionResult MakeReport(const QString &path, const QStringList &extraArgs = {});

struct FixtureRow {
    qint64 id;
    qint64 parent;
    bool folder;
    QString name;
    qint64 size;
    bool deleted = false;
    qint64 childrenSize = 0;
};
// A report database with exactly these rows.
void WriteSqlReport(const QString &path, const QList<FixtureRow> &rows, int version = 1);
// Adds count files under parent, ids from 1000, named prefix000000.bin on:
// enough of them keep a job running while a test acts on the window.
void AddGeneratedFiles(const QString &path, qint64 parent, int count, const char *prefix);

// Counts busy windows that are shown, with the text each had at the time.
class BusyWindowWatch {
public:
    BusyWindowWatch();
    ~BusyWindowWatch();
    QStringList shownTexts;

private:
    class Filter;
    Filter *m_filter;
};

// Processes events until pred holds or timeoutMs has passed.
bool WaitFor(const std::function<bool()> &pred, int timeoutMs = 10000);

// Removes the settings so that a test starts without a stored layout or path.
void ClearSettings();

// A left click on the node's check box, as the user makes it; the node is
// scrolled into view first and the view is waited for before and after.
void ClickCheckBox(CheckTreeView *view, CheckNode *node);
// A left click on the node's name (beside its check box and image): the
// user's way to focus it.
void ClickItem(CheckTreeView *view, CheckNode *node);
