// Opening a report: the open command, the checks, the inflation of a
// compressed report, the preparation job and its completion.
#include "app/AppDialogs.h"
#include "app/Main.h"
#include "app/SearchController.h"
#include "app/TDeCompressThread.h"
#include "app/TLoadThread.h"
#include "platform/CheckTreeGuards.h"
#include "app/uLang_Constants.h"
#include "browse/uDirectoryList.h"
#include "export/uExportFile.h"
#include "platform/WindowMessages.h"
#include "platform/WorkerThread.h"
#include "platform/uRegEdit.h"
#include "platform/ufWaitForm.h"
#include "report/ErrorReason.h"
#include "report/ReportFile.h"
#include "report/utLoadThread.h"
#include "report/uSQLiteFunc.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>

void TMainForm::tb_OpenBaseClick() {
    QString path;
    if (ChooseReportFile) {
        path = ChooseReportFile();
    } else {
        QFileDialog dlg_OpenBase(this);
        dlg_OpenBase.setObjectName(QStringLiteral("dlg_OpenBase"));
        dlg_OpenBase.setFileMode(QFileDialog::ExistingFile);
        dlg_OpenBase.setNameFilter(Lang::OpenFilter);
        dlg_OpenBase.setDefaultSuffix(Lang::OpenDefaultSuffix);
        // Reports of one case lie together: start where the open or the last
        // opened report lies.
        const QString last = m_session.Path().isEmpty() ? ReadBaseName() : m_session.Path();
        if (const QFileInfo lastFile(last); !last.isEmpty() && lastFile.absoluteDir().exists())
            dlg_OpenBase.setDirectory(lastFile.absolutePath());
        if (dlg_OpenBase.exec() == QDialog::Accepted && !dlg_OpenBase.selectedFiles().isEmpty())
            path = dlg_OpenBase.selectedFiles().constFirst();
    }
    if (path.isEmpty() || !CheckReportFile(path))
        return;

    m_session.SetPath(path);
    WriteBaseName(path);

    // No update block: while the next report is prepared the trees show
    // that the old one is closed, not a frozen picture of it.
    TWaitForm *busy = GetWaitForm(Lang::WaitPrepare);
    const quintptr opening = m_session.BeginOpening();
    auto *worker = new TLoadThread(busy, m_session.Path(), this, opening, m_session.Preparation());
    RunGuarded([&] {
        CloseReport();
        il_IconsImList = std::make_unique<ImageList>(QSize(16, 16));
        ArrangeInfoLabels();
        InitTrees();
        // The remembered path becomes the open one; it was written just now.
        const QString remembered = ReadBaseName();
        if (!remembered.isEmpty())
            m_session.SetPath(remembered);
        TLoadThread *started = worker;
        worker = nullptr;
        RunJob(busy, started);
    });
    delete worker; // not started when closing the old report failed
    busy->RequestClose();
}

bool TMainForm::CheckReportFile(QString &path) {
    ReportCheckOutcome outcome = ReportCheckOutcome::CannotOpen;
    QString why;
    try {
        outcome = EvaluateReportFile(
            path, m_session.Path(), m_session.Connection() != nullptr,
            [this](const QString &p, const InflatedCheck &accept) { return InflateBehindBusyWindow(p, accept); },
            &why);
    } catch (...) {
        outcome = ReportCheckOutcome::CannotOpen;
        why = ErrorReason(std::current_exception());
    }
    switch (outcome) {
    case ReportCheckOutcome::Accepted:
        return true;
    case ReportCheckOutcome::AcceptedVersionWarning:
        ShowAppMessage(Lang::MsgVersionMismatch, AppMsgKind::Warning);
        return true;
    case ReportCheckOutcome::AlreadyOpen:
        ShowAppMessage(Lang::MsgAlreadyOpen, AppMsgKind::Error);
        return false;
    case ReportCheckOutcome::CannotOpen:
        break;
    }
    // The file's fault, when known, on the line under the message.
    ShowAppMessage(why.isEmpty() ? Lang::MsgCannotOpen : Lang::MsgCannotOpen + QLatin1Char('\r') + why,
                   AppMsgKind::Error);
    return false;
}

InflateOutcome TMainForm::InflateBehindBusyWindow(const QString &path, const InflatedCheck &accept) {
    m_session.SetInflationFailed(false);
    // A busy window of its own: the shared one may be handed out already.
    TWaitForm busy(this, Lang::WaitInflate);
    TDeCompressThread worker(&busy, path, accept, this);
    worker.Start();
    busy.ShowModal();
    worker.Join();
    const InflateOutcome outcome = worker.Outcome();
    if (outcome != InflateOutcome::Inflated)
        m_session.SetInflationFailed(true);
    return outcome;
}

void TMainForm::OpenMainConnection() {
    const std::shared_ptr<PreparationOutcome> preparation = m_session.Preparation();
    const bool preparationFailed = preparation && preparation->failure;
    try {
        m_session.Connect();
        // Without a column the viewer only shows, the tree is shown with it
        // empty, for reading only.
        const QStringList missing = StandInForShownColumns(m_session.Connection());
        // Begins the transaction, or opens for reading only.
        m_userWork->Open(m_session.Connection(), m_session.Path(), preparationFailed, missing);
    } catch (...) {
        ShowAppMessage(ErrorMessage(std::current_exception()), AppMsgKind::Error);
    }
}

// What is wrong with the file when that is known; the step that met it (an
// internal name) and the engine's words only as the detail.
static QString PreparationFailureText(const PreparationFailure &failure) {
    if (failure.cause.kind == ErrorKind::Other)
        return Lang::MsgPreparationFailed.arg(failure.step) + QLatin1Char('\r') + ReasonText({}, failure.error);
    return ReasonText(failure.cause, Lang::PreparationStepDetail.arg(failure.step, failure.error));
}

void TMainForm::LoadRootFolder() {
    // Any failure leaves the tree as far as it was built.
    try {
        TreeUpdateBlock block(m_folderTree);
        std::unique_ptr<TDirectoryList> root = MakeReportRoot(m_session.Connection(), m_session.Path());
        CheckNode *node = AddReportRootNode(m_session.Connection(), m_folderTree, *root);
        m_session.SetRoot(std::move(root));
        m_folderTree.SetExpanded(node, true);
    } catch (...) {
    }
}

bool TMainForm::JobRunning() const {
    const TWaitForm *busy = m_waitHost ? m_waitHost->Current() : nullptr;
    return (busy && busy->InModalPhase()) || (m_waitHost && m_waitHost->ReleasePassReserved());
}

TWaitForm *TMainForm::GetWaitForm(const QString &text) {
    // Every job uses the main connection or the trees; the figures wait.
    PauseStatistics();
    return m_waitHost->GetWaitForm(text);
}

// Messages only: Qt's own events (a queued call's among them) never reach
// code of ours before their hand-over.
void TMainForm::customEvent(QEvent *e) {
    const int message = static_cast<int>(e->type());
    switch (message) {
    case Msg::ReportPrepared:
        RunGuarded([this, e] {
            const auto *message = dynamic_cast<KilnMessage *>(e);
            const quintptr opening = message ? message->WParam : 0;
            if (!m_session.CompleteOpening(opening))
                return;
            if (m_session.Path().isEmpty())
                return;
            const std::optional<PreparationFailure> failure =
                m_session.Preparation() ? m_session.Preparation()->failure : std::nullopt;
            if (failure && failure->cannotShow) {
                // Nothing of this report can be shown: refused, with the reason.
                ShowAppMessage(Lang::MsgCannotOpen + QLatin1Char('\r') + PreparationFailureText(*failure),
                               AppMsgKind::Error);
                return;
            }
            // What a killed export left beside the report goes now, not at the
            // next export; what cannot go does not stop the opening.
            RemoveStrayExportFiles(m_session.Path());
            OpenMainConnection();
            LoadRootFolder();
            UpdateReportCommands();
            if (failure) {
                // A file that refused the writes is told so plainly, not by SQLite's words.
                const QString blocked = m_userWork->ReadOnlyReason();
                const bool plain = failure->writeRefused && !blocked.isEmpty() && blocked != Lang::ReadOnlyPreparation;
                const QString why = plain ? blocked : PreparationFailureText(*failure);
                ShowAppMessage(why + QLatin1Char('\r') + Lang::MsgPreparationReadOnly, AppMsgKind::Error);
            }
            else
                m_userWork->OfferRecovery();
            // After the recovery question: its replay writes on the connection.
            StatisticsReportOpened();
            m_search->ReportOpened(m_session.Path());
        });
        return;
    case Msg::InflateFailed:
        m_session.SetInflationFailed(true);
        return;
    case Msg::TickedResult:
        m_search->ResultTicked();
        return;
    case Msg::UntickedResult:
        m_search->ResultUnticked();
        return;
    case Msg::NoMoreResults:
        m_search->NoMoreResults();
        return;
    case Msg::GiveBusyWindow:
    case Msg::ShowBusyWindow: {
        RunGuarded([&] { m_waitHost->HandleReleaseMessage(e, Lang::WaitRelease); });
        return;
    }
    default:
        break;
    }
    QMainWindow::customEvent(e);
}

void TMainForm::changeEvent(QEvent *e) {
    QMainWindow::changeEvent(e);
    // A window that only reads shows what another one may have saved
    // meanwhile; its own marks cannot change otherwise. Not while a job's
    // worker has the trees: its busy window coming and going activates this one.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && ReportReadOnly() && m_session.Shown() &&
        !JobRunning())
        RunGuarded([this] { RefreshShownMarks(); });
}
