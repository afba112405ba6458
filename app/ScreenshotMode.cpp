#include "app/ScreenshotMode.h"

#include "app/Main.h"
#include "app/StatisticsPanel.h"
#include "app/uLang_Constants.h"
#include "browse/uDirectoryList.h"
#include "platform/CheckTreeView.h"
#include "platform/WindowMessages.h"
#include "platform/ufWaitForm.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Runs the event loop until ready holds, at most timeoutMs.
bool WaitUntil(const std::function<bool()> &ready, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

// As WaitUntil, but ready must also still hold steadyMs later: the figures
// settle a moment after the last change before they are computed.
bool WaitUntilSteady(const std::function<bool()> &ready, int steadyMs, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (WaitUntil(ready, int(qMax<qint64>(0, deadline.remainingTime())))) {
        QDeadlineTimer steady(steadyMs);
        if (WaitUntil([&] { return !ready() || steady.hasExpired(); }, steadyMs + 1000) && ready())
            return true;
    }
    return false;
}

// A left click on the node's check box, as the user ticks it.
bool ClickCheckBox(CheckTreeView *view, CheckNode *node) {
    if (!node || !WaitUntil([view] { return !view->IsFrozen(); }, 10000))
        return false;
    view->ScrollIntoView(node);
    const QRect box = view->CheckBoxRect(node);
    if (box.isEmpty())
        return false;
    const QPointF at(box.center());
    const QPointF global = view->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &release);
    return WaitUntil([view] { return !view->IsFrozen(); }, 10000);
}

CheckNode *NthChild(CheckTree &tree, CheckNode *parent, int n) {
    CheckNode *node = tree.FirstChild(parent);
    while (node && n-- > 0)
        node = tree.NextSibling(node);
    return node;
}

// Ticks a second top-level folder and two entries of the focused folder's
// list, so that the figures have something of both kinds to count.
bool TickSomeItems(TMainForm &window) {
    CheckTree &folders = window.FolderTree();
    CheckTree &files = window.FilesTree();
    bool ticked = ClickCheckBox(window.tv_FolderTree, NthChild(folders, folders.FirstChild(nullptr), 1));
    for (int row : {1, 3})
        ticked = ClickCheckBox(window.tv_FilesTree, NthChild(files, nullptr, row)) && ticked;
    return ticked;
}

bool StatisticsShown(const TMainForm &window) {
    const StatisticsPanel *panel = window.statisticsPanel;
    if (panel->Computing())
        return false;
    // A status line shows only while counting or after a failure.
    for (const char *name : {"lb_ReportStatus", "lb_FolderStatus"}) {
        const auto *status = panel->findChild<QLabel *>(QLatin1String(name));
        if (!status || status->isVisibleTo(panel))
            return false;
    }
    const auto *files = panel->findChild<QLabel *>(QStringLiteral("lb_ReportFiles"));
    return files && !files->text().isEmpty();
}

// Lowers the splitter, as the user can, until the tab shows every figure
// without scrolling.
void ShowWholeStatistics(TMainForm &window) {
    const auto *scroll = window.statisticsPanel->findChild<QScrollArea *>();
    if (!scroll || !scroll->widget())
        return;
    const int missing = scroll->widget()->sizeHint().height() - scroll->viewport()->height();
    const QList<int> sizes = window.Splitter1->sizes();
    if (missing <= 0 || sizes.size() != 2)
        return;
    window.Splitter1->setSizes({sizes[0] - missing, sizes[1] + missing});
    WaitUntil([] { return false; }, 300); // laid out and painted
}

bool Save(const QPixmap &picture, const QString &path) {
    if (!picture.isNull() && picture.save(path, "PNG"))
        return true;
    qWarning("screenshot: could not write %s", qUtf8Printable(path));
    return false;
}

// The pictures, in order: the main window as it opens, the busy window over
// it, then the statistics, which tick items first.
int TakeScreenshots(TMainForm &window, const QString &mainShot, const QString &busyShot,
                    const QString &statisticsShot) {
    bool saved = true;
    if (!mainShot.isEmpty())
        saved = Save(window.grab(), mainShot) && saved;
    if (!busyShot.isEmpty())
        saved = Save(GrabWithBusyWindow(window, Lang::WaitExpand), busyShot) && saved;
    if (!statisticsShot.isEmpty()) {
        if (!TickSomeItems(window)) {
            qWarning("screenshot: the demo report has too few items to tick");
            return 1;
        }
        window.pc_Information->setCurrentWidget(window.ts_Statistic);
        if (!WaitUntilSteady([&window] { return StatisticsShown(window); }, 2 * StatisticsPanel::kSettleMs, 60000)) {
            qWarning("screenshot: the statistics were not computed");
            return 1;
        }
        ShowWholeStatistics(window);
        saved = Save(window.grab(), statisticsShot) && saved;
    }
    return saved ? 0 : 1;
}

} // namespace

bool FocusFirstFolder(TMainForm &window) {
    CheckTree &tree = window.FolderTree();
    CheckNode *root = tree.FirstChild(nullptr);
    if (!root)
        return false;
    CheckNode *folder = nullptr;
    for (CheckNode *n = tree.FirstChild(root); n; n = tree.NextSibling(n)) {
        TDirectoryList *record = RecordOfNode(tree, n);
        if (record && record->isFolder) {
            folder = n;
            break;
        }
    }
    if (!folder)
        folder = root;
    tree.SetExpanded(folder, true);
    tree.SetFocused(folder);
    tree.ClearSelection();
    tree.SetSelected(folder, true);
    CheckTree &files = window.FilesTree();
    if (CheckNode *first = files.FirstChild(nullptr)) {
        files.SetFocused(first);
        files.SetSelected(first, true);
    }
    return true;
}

QPixmap GrabWithBusyWindow(TMainForm &window, const QString &text) {
    TWaitForm *busy = window.GetWaitForm(text);
    auto picture = std::make_shared<QPixmap>();
    // Once it has painted, both are grabbed and the phase is ended by the
    // close request that a job's worker would post.
    QTimer::singleShot(500, busy, [&window, busy, picture] {
        *picture = window.grab();
        QPainter painter(picture.get());
        painter.drawPixmap(window.mapFromGlobal(busy->geometry().topLeft()), busy->grab());
        painter.end();
        PostMessage(busy, Msg::CloseRequest);
    });
    busy->ShowModal();
    busy->RequestClose();
    return *picture;
}

bool StartScreenshotMode(TMainForm &window) {
    const QString mainShot = qEnvironmentVariable(kScreenshotEnv);
    const QString busyShot = qEnvironmentVariable(kScreenshotBusyEnv);
    const QString statisticsShot = qEnvironmentVariable(kScreenshotStatisticsEnv);
    if (mainShot.isEmpty() && busyShot.isEmpty() && statisticsShot.isEmpty())
        return false;
    auto *timer = new QTimer(&window);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, &window, [=, &window] {
        // Wait for the report root, which the preparation's end builds.
        if (!window.ReportRoot() && ++*tries < 600)
            return;
        timer->stop();
        FocusFirstFolder(window);
        QTimer::singleShot(300, &window, [=, &window] {
            QApplication::exit(TakeScreenshots(window, mainShot, busyShot, statisticsShot));
        });
    });
    timer->start(100);
    return true;
}
