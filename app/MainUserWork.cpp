// The window's side of the unsaved work: the collaborator that owns it is
// made here, and what it tells the user lands in the status bar, the comment
// box and the Save button.
#include "app/Main.h"
#include "app/Quietly.h"
#include "app/UserWork.h"
#include "app/uLang_Constants.h"
#include "marks/uMarkPropagation.h"
#include "marks/uRecoveryLog.h"
#include "marks/utCheckingThread.h"
#include "platform/ReportAccess.h"
#include "report/utLoadThread.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolButton>

void TMainForm::MakeUserWork() {
    UserWork::Window window;
    window.refreshMarks = [this] {
        RefreshShownMarks();
        StatisticsMarksChanged();
    };
    window.commentsChanged = [this](const QList<qint64> &ids) {
        RefreshCommentFlags(ids);
        if (m_info->Item())
            m_info->ShowComment();
    };
    window.writeStatus = [this](const QString &text) {
        WriteStatusLabel()->setText(text);
        WriteStatusLabel()->setToolTip(text);
    };
    window.readOnlyChanged = [this](bool) { UpdateReportCommands(); };
    window.historyChanged = [this] { UpdateUndoCommands(); };
    window.committed = [this] { m_session.Committed(); };
    m_userWork = std::make_unique<UserWork>(std::move(window));
}

QLabel *TMainForm::WriteStatusLabel() {
    if (!m_writeStatus) {
        m_writeStatus = new QLabel(sb_InfoStatusBar);
        m_writeStatus->setObjectName(QStringLiteral("sb_WriteStatus"));
        // A long note is cut at the window's edge (its tool tip holds all of
        // it); it never makes the window wider, and takes the room the bar
        // has left (most of it: the empty panel beside it needs little),
        // since an ignored size alone would leave it a pixel wide.
        m_writeStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_writeStatus->setMinimumWidth(1);
        sb_InfoStatusBar->addPermanentWidget(m_writeStatus, 4);
    }
    return m_writeStatus;
}

bool TMainForm::ReportReadOnly() const { return m_userWork->ReadOnly(); }
QString TMainForm::ReadOnlyText() const { return m_userWork->ReadOnlyText(); }
bool TMainForm::MarkingAllowed() const { return m_session.Connection() != nullptr && m_userWork->Writable(); }

bool TMainForm::StoreUserOperation(const MarkOperation &op, QList<qint64> *changed, const QString &notStored) {
    if (!m_session.Connection())
        return false;
    PauseStatistics();
    const bool stored = m_userWork->Store(op, changed, notStored);
    if (stored)
        StatisticsMarksChanged();
    return stored;
}

bool TMainForm::ApplyUserMark(CheckState state, qint64 id, QList<qint64> &changed) {
    bool takesLong = false;
    // A failed question leaves the mark to the usual path, which tells why.
    if (MarkingAllowed())
        Quietly([&] { takesLong = MarkTakesLong(m_session.Connection(), id, state); });
    if (!takesLong)
        return StoreUserOperation(MarkOperation::Mark(id, state), &changed, Lang::MsgMarkNotStored);
    const std::optional<SelectAllOutcome> outcome = RunMarkingJob({id}, state);
    if (!outcome)
        return false;
    AfterWorkerMarks(outcome->applied, state, outcome->error);
    changed = outcome->changed;
    return outcome->error.isEmpty() && outcome->applied.size() == 1;
}

bool TMainForm::WriteUserComment(const QString &text, qint64 id) {
    return StoreUserOperation(MarkOperation::Comment(id, text), nullptr, Lang::MsgCommentNotStored);
}

void TMainForm::AfterWorkerMarks(const QList<qint64> &applied, CheckState state, const QString &error) {
    PauseStatistics();
    m_userWork->AfterWorker(applied, state, error);
    StatisticsMarksChanged();
}

bool TMainForm::SaveUserWork(QString *message, QString *reason) {
    if (!m_session.Connection())
        return true;
    StoreTypedComment();
    PauseStatistics();
    return m_userWork->Save(message, reason);
}

QList<MarkOperation> TMainForm::UnsavedOperations() const { return m_userWork->Unsaved(); }
bool TMainForm::FlushRecoveryLog(QString *error) { return m_userWork->FlushLog(error); }

void TMainForm::UpdateReportCommands() {
    // Commands that need an open report are off without one; Save is off
    // while nothing can be written, and the export, which is written beside
    // the report, while its folder or disk cannot be written.
    const bool shown = m_session.Shown();
    const bool folderWritable = shown && ReportFolderTakesFiles(m_session.Path());
    // A report opened for reading after its preparation failed may have no
    // marks table at all: there is nothing to send.
    bool hasMarks = false;
    if (shown)
        Quietly([&] { hasMarks = MarksTableUsable(m_session.Connection(), nullptr); });
    const bool readOnly = m_userWork->ReadOnly();
    tb_SaveButton->setEnabled(shown && !readOnly);
    UpdateUndoCommands();
    tb_SaveButton->setToolTip(shown && readOnly ? ReadOnlyText() : Lang::HintSaveButton);
    tb_Up->setEnabled(shown);
    m_info->WritabilityChanged();
    tb_ExportBase->setEnabled(shown && folderWritable && hasMarks);
    tb_ExportBase->setToolTip(!shown           ? Lang::HintExportBase
                              : !folderWritable ? Lang::ExportNeedsWritableFolder
                              : !hasMarks       ? Lang::ExportNeedsMarksTable
                                                : Lang::HintExportBase);
    for (QWidget *w : {static_cast<QWidget *>(tb_FastSearch), static_cast<QWidget *>(tb_FullSearch),
                       static_cast<QWidget *>(edit_Search)})
        w->setEnabled(shown);
}
