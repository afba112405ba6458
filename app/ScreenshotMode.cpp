#include "app/ScreenshotMode.h"

#include "app/Main.h"
#include "browse/uDirectoryList.h"
#include "platform/CheckTreeView.h"

#include <QApplication>
#include <QTimer>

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

bool StartScreenshotMode(TMainForm &window) {
    const QString target = qEnvironmentVariable(kScreenshotEnv);
    if (target.isEmpty())
        return false;
    auto *timer = new QTimer(&window);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, &window, [&window, timer, target, tries] {
        // Wait for the report root, which the preparation's end builds.
        if (!window.ReportRoot() && ++*tries < 600)
            return;
        timer->stop();
        FocusFirstFolder(window);
        QTimer::singleShot(300, &window, [&window, target] {
            const bool saved = window.grab().save(target, "PNG");
            QApplication::exit(saved ? 0 : 1);
        });
    });
    timer->start(100);
    return true;
}
