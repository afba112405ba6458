#include "app/ExportPrompts.h"

#include "app/uLang_Constants.h"
#include "platform/MessageDialog.h"

#include <QDesktopServices>
#include <QProcess>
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
    const auto tellWhere = [folder] { ShowMessageDialog(Lang::MsgNoFileManager.arg(folder), mtInformation, mbOK, 0); };
#ifdef Q_OS_LINUX
    // Qt counts xdg-open as done once it starts, yet it fails afterwards
    // where no file manager is set up: its exit code tells.
    auto *opener = new QProcess;
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::finished, opener, [opener, tellWhere](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            tellWhere();
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, tellWhere](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash or a lost pipe ends in finished
        opener->deleteLater();
        tellWhere();
    });
    opener->start(QStringLiteral("xdg-open"), {QUrl::fromLocalFile(folder).toString()});
#else
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        tellWhere();
#endif
}
