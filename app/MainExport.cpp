// Saving the marks and comments, and exporting them beside the report.
#include "app/AppDialogs.h"
#include "report/ErrorReason.h"
#include "app/ExportPrompts.h"
#include "app/Main.h"
#include "app/uLang_Constants.h"
#include "export/uExportPaths.h"
#include "export/uSaveReport.h"
#include "export/utBuildReportThread.h"
#include "platform/MessageDialog.h"
#include "platform/ufWaitForm.h"

#include <QFileInfo>
#include <QLayout>
#include <QToolBar>
#include <QToolButton>

namespace {

// The folder that holds path, for the file manager.
QString FolderOf(const QString &path) {
    const QString folder = ExportFolderOf(path);
    return folder.isEmpty() ? QFileInfo(path).absolutePath() : folder;
}

} // namespace

void TMainForm::WireExport() {
    connect(tb_SaveButton, &QToolButton::clicked, this, [this] { tb_SaveButtonClick(); });
    connect(tb_ExportBase, &QToolButton::clicked, this, [this] { tb_ExportBaseClick(); });
    connect(tb_ExportFileName, &QToolButton::clicked, this, [this] { tb_ExportFileNameClick(); });
}

void TMainForm::tb_SaveButtonClick() {
    if (!m_session.Connection() || ReportReadOnly())
        return;
    // Never "saved" while the window shows what the report does not hold:
    // the failure is told with its reason, and the work waits for the next try.
    QString message;
    if (!SaveUserWork(&message))
        ShowAppMessage(message, AppMsgKind::Error);
}

void TMainForm::tb_ExportBaseClick() {
    if (!m_session.Connection())
        return;
    StoreTypedComment();
    PauseStatistics();
    // The worker reads the report through its own connection: everything
    // marked so far must be in the file first.
    if (!RunGuarded([this] { SaveReport(m_session.Connection()); }))
        return;

    const QString exportPath = ExportPathFor(m_session.Path());
    const QString folder = FolderOf(m_session.Path());
    auto outcome = std::make_shared<ExportOutcome>();
    TWaitForm *busy = nullptr;
    try {
        busy = GetWaitForm(Lang::WaitExport);
        RunJob(busy, new BuildReportThread(busy, exportPath, m_session.Path(), outcome));
        busy->RequestClose();
    } catch (...) {
        if (busy)
            busy->RequestClose();
        outcome->succeeded = false;
        if (outcome->errorText.isEmpty())
            outcome->errorText = ErrorReason(std::current_exception());
    }
    // A copy that failed is not reported as built; the previous export file,
    // if any, is still whole. The user learns why, to mend it.
    if (!outcome->succeeded) {
        ShowAppMessage(ExportFailedText(outcome->errorText), AppMsgKind::Error);
        return;
    }
    if (AskExportQuestion(Lang::MsgExportDone + exportPath + QLatin1Char('\r') + Lang::MsgOpenFolder) == mrYes)
        OpenExportFolder(folder);
    ShowExportFileName(exportPath);
}

void TMainForm::tb_ExportFileNameClick() {
    if (m_lastExportPath.isEmpty() || !QFileInfo::exists(m_lastExportPath)) {
        SetExportFileNameVisible(false);
        return;
    }
    if (AskExportQuestion(Lang::MsgOpenFolder) == mrYes)
        OpenExportFolder(FolderOf(m_lastExportPath));
}

void TMainForm::ShowExportFileName(const QString &path) {
    m_lastExportPath = path;
    // "&" would mark an access key in a button caption.
    QString caption = path;
    tb_ExportFileName->setText(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
    tb_ExportFileName->setToolTip(path);
    SetExportFileNameVisible(true);
    // The inner bar sits in the main bar's margins already; margins of its own
    // around the 30-pixel button would make the main bar taller.
    tbar_OpenFolder->layout()->setContentsMargins(0, 0, 0, 0);
    tb_ExportFileName->setFixedHeight(30);
    tbar_OpenFolder->setFixedWidth(tb_ExportFileName->sizeHint().width() + 30);
}

void TMainForm::SetExportFileNameVisible(bool visible) {
    for (QAction *action : tbar_OpenFolder->actions())
        if (tbar_OpenFolder->widgetForAction(action) == tb_ExportFileName)
            action->setVisible(visible);
    tb_ExportFileName->setVisible(visible);
}

bool TMainForm::ExportFileNameShown() const {
    for (QAction *action : tbar_OpenFolder->actions())
        if (tbar_OpenFolder->widgetForAction(action) == tb_ExportFileName)
            return action->isVisible();
    return false;
}
