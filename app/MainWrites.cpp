// Every mark and comment the user makes goes into the report through here,
// so that a write that fails is never shown as done, and nothing the user did
// since the last save is lost: the operations are kept in memory (replayed
// when SQLite rolls the transaction back) and in the recovery log.
#include "app/AppDialogs.h"
#include "app/Main.h"
#include "app/uLang_Constants.h"
#include "marks/uRecoveryLog.h"
#include "marks/uWorkTransaction.h"

#include <QDateTime>
#include <QLabel>
#include <QTimer>

namespace {

QString Sentence(const QString &what, const QString &error) {
    return what + QLatin1Char('\r') + Lang::MsgReason + error;
}

qint64 NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

} // namespace

bool TMainForm::MarkingAllowed() const { return m_db != nullptr && m_work != nullptr && !m_readOnly; }

void TMainForm::TellWriteFailure(const QString &what, const QString &error, bool rolledBack) {
    QString text = Sentence(what, error);
    if (rolledBack)
        text += QLatin1Char('\r') + (m_work->Lost() ? Lang::MsgReplayFailed + error : Lang::MsgRolledBack);
    if (m_work->Lost())
        text += QLatin1Char('\r') + Lang::MsgWorkKept;
    ShowAppMessage(text, AppMsgKind::Error);
}

bool TMainForm::StoreUserOperation(const MarkOperation &op, QList<qint64> *changed, const QString &notStored) {
    if (!MarkingAllowed())
        return false;
    bool rolledBack = false;
    try {
        m_work->Apply(op, changed, &rolledBack);
    } catch (...) {
        TellWriteFailure(notStored, ExceptionText(std::current_exception()), rolledBack);
        RefreshShownMarks();
        return false;
    }
    LogOperation(op);
    if (rolledBack) {
        // Work lost earlier is back in the table: the views follow it.
        ShowAppMessage(Lang::MsgRolledBack, AppMsgKind::Warning);
        RefreshShownMarks();
    }
    return true;
}

bool TMainForm::ApplyUserMark(CheckState state, qint64 id, QList<qint64> &changed) {
    return StoreUserOperation(MarkOperation::Mark(id, state), &changed, Lang::MsgMarkNotStored);
}

bool TMainForm::WriteUserComment(const QString &text, qint64 id) {
    return StoreUserOperation(MarkOperation::Comment(id, text), nullptr, Lang::MsgCommentNotStored);
}

void TMainForm::AfterWorkerMarks(const QList<qint64> &applied, CheckState state, const QString &error) {
    if (!m_work)
        return;
    for (qint64 id : applied) {
        const MarkOperation op = MarkOperation::Mark(id, state);
        m_work->Record(op);
        LogOperation(op);
    }
    const bool lost = m_work->Lost();
    if (error.isEmpty() && !lost)
        return;
    // The result that failed may have left part of its statements behind:
    // the table is rebuilt from the list, which holds exactly what was done.
    QString replayError;
    try {
        m_work->Restore();
    } catch (...) {
        replayError = ExceptionText(std::current_exception());
    }
    QString text = Sentence(Lang::MsgWorkerMarksNotStored, error.isEmpty() ? replayError : error);
    if (lost)
        text += QLatin1Char('\r') + (replayError.isEmpty() ? Lang::MsgRolledBack : Lang::MsgReplayFailed + replayError);
    if (m_work->Lost())
        text += QLatin1Char('\r') + Lang::MsgWorkKept;
    ShowAppMessage(text, AppMsgKind::Error);
    RefreshShownMarks();
}

bool TMainForm::SaveUserWork(QString *message, QString *reason) {
    if (!m_db)
        return true;
    if (!m_work) // read-only: this connection holds nothing to save
        return true;
    const CommitOutcome outcome = m_work->Commit();
    if (outcome.committed) {
        if (m_recoveryLog)
            m_recoveryLog->Drop();
        // Work that a full disk had taken out of the table is back in it.
        if (outcome.replayed)
            RefreshShownMarks();
        return true;
    }
    if (reason)
        *reason = outcome.error;
    QString text = Sentence(Lang::MsgSaveFailed, outcome.error);
    if (outcome.rolledBack)
        text += QLatin1Char('\r') +
                (outcome.replayed ? Lang::MsgRolledBack : Lang::MsgReplayFailed + outcome.replayError);
    text += QLatin1Char('\r') + Lang::MsgSaveAgain;
    if (message)
        *message = text;
    // The log must hold everything before the user is told to try again.
    FlushRecoveryLog();
    if (outcome.rolledBack)
        RefreshShownMarks();
    return false;
}

QList<MarkOperation> TMainForm::UnsavedOperations() const {
    return m_work ? m_work->Operations() : QList<MarkOperation>{};
}

void TMainForm::LogOperation(const MarkOperation &op) {
    if (!m_recoveryLog)
        return;
    m_recoveryLog->Append(op);
    ScheduleLogFlush();
}

void TMainForm::ScheduleLogFlush() {
    if (!m_logTimer) {
        m_logTimer = new QTimer(this);
        m_logTimer->setSingleShot(true);
        connect(m_logTimer, &QTimer::timeout, this, [this] { FlushRecoveryLog(); });
    }
    if (m_logTimer->isActive() || !m_recoveryLog || !m_recoveryLog->HasBuffered())
        return;
    m_logTimer->start(static_cast<int>(m_recoveryLog->MsUntilFlushAllowed(NowMs())));
}

bool TMainForm::FlushRecoveryLog(QString *failure) {
    if (!m_recoveryLog || !m_recoveryLog->HasBuffered())
        return true;
    QString error;
    if (m_recoveryLog->Flush(NowMs(), &error)) {
        if (m_logFailureShown) {
            m_logFailureShown = false;
            WriteStatusLabel()->setText(m_readOnly ? ReadOnlyText() : QString());
        }
        return true;
    }
    // Told once in the status bar; tried again a second later.
    if (!m_logFailureShown) {
        m_logFailureShown = true;
        WriteStatusLabel()->setText(Lang::LogNotWritten + error);
    }
    if (failure)
        *failure = error;
    ScheduleLogFlush();
    return false;
}
