#include "app/ExportPrompts.h"

#include "app/uLang_Constants.h"
#include "platform/MessageDialog.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
OpenFolderHook &FolderHook() {
    static OpenFolderHook hook;
    return hook;
}
} // namespace

int AskExportQuestion(const QString &text) {
    return ShowMessageDialog(text, mtInformation, mbYes | mbNo, 0);
}

QString ExportFailedText(const QString &reason) {
    const QString why = reason.trimmed();
    return why.isEmpty() ? Lang::MsgExportFailed : Lang::MsgExportFailed + QLatin1Char('\r') + why;
}

OpenFolderHook SetOpenFolderHook(OpenFolderHook hook) {
    OpenFolderHook old = std::move(FolderHook());
    FolderHook() = std::move(hook);
    return old;
}

void OpenExportFolder(const QString &folder) {
    if (FolderHook()) {
        FolderHook()(folder);
        return;
    }
    // Without a file manager nothing would happen: the user gets the path.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        ShowMessageDialog(Lang::MsgNoFileManager.arg(folder), mtInformation, mbOK, 0);
}
