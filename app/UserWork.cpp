// Every mark and comment the user makes goes into the report through here,
// so that a write that fails is never shown as done, and nothing the user did
// since the last save is lost: the operations are kept in memory (replayed
// when SQLite rolls the transaction back) and in the recovery log.
#include "app/UserWork.h"

#include "app/AppDialogs.h"
#include "report/ErrorReason.h"
#include "app/Quietly.h"
#include "app/RecoveryPrompt.h"
#include "app/uLang_Constants.h"
#include "export/uSaveReport.h"
#include "marks/uMarkPropagation.h"
#include "marks/uRecoveryLog.h"
#include "marks/uWorkTransaction.h"
#include "platform/MainThread.h"
#include "platform/MessageDialog.h"
#include "platform/ReportAccess.h"
#include "platform/ReportLockFile.h"
#include "report/ExecStatements.h"
#include "report/uSQLiteFunc.h"
#include "report/utLoadThread.h"

#include <QDateTime>
#include <QStandardPaths>
#include <sqlite3.h>

#include <stdexcept>

namespace {

QString RecoveryFolder() { return QStandardPaths::writableLocation(QStandardPaths::CacheLocation); }

QString BlockText(WriteBlock block) {
    switch (block) {
    case WriteBlock::ReadOnlyFile:
        return Lang::ReadOnlyFile;
    case WriteBlock::ReadOnlyFolder:
        return Lang::ReadOnlyFolder;
    case WriteBlock::ReadOnlyMount:
        return Lang::ReadOnlyMount;
    case WriteBlock::None:
        break;
    }
    return {};
}

// What failed, then why (ErrorReason's text: Russian, the detail below).
QString Sentence(const QString &what, const QString &reason) { return what + QLatin1Char('\r') + reason; }

qint64 NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

QString HolderText(const LockHolder &holder) {
    if (!holder.known)
        return Lang::ReadOnlyElsewhere;
    const QString since = holder.since.isValid()
                              ? holder.since.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                              : QStringLiteral("?");
    return Lang::ReadOnlyHeldBy.arg(holder.user.isEmpty() ? QStringLiteral("?") : holder.user, holder.host, since);
}

} // namespace

UserWork::UserWork(Window window) : m_window(std::move(window)) {
    m_flushTimer.setSingleShot(true);
    QObject::connect(&m_flushTimer, &QTimer::timeout, [this] { FlushLog(); });
    // Viewers on other computers know the lock is alive by its time.
    m_renewTimer.setInterval(ReportLockFile::kRenewMs);
    QObject::connect(&m_renewTimer, &QTimer::timeout, [this] {
        if (m_lock && !m_lock->Renew())
            m_window.writeStatus(Lang::LockLost);
    });
}

UserWork::~UserWork() = default;

QString UserWork::ReadOnlyText() const {
    if (!m_readOnly)
        return {};
    QString text = Lang::ReadOnlyStatus + m_readOnlyReason;
    // While another window has the report, the log is that window's work.
    if (!m_heldElsewhere &&
        ReadRecoveryLog(RecoveryLogPath(RecoveryFolder(), m_path)).ops.size() > 0)
        text += Lang::ReadOnlyRecoveryWaits;
    return text;
}

void UserWork::Open(sqlite3 *db, const QString &path, bool preparationFailed, const QStringList &missingColumns) {
    AssertMainThread();
    m_db = db;
    m_path = path;
    const QString key = RecoveryKeyOf(path);
    // Why the file cannot be written comes first: a preparation that failed
    // for that reason is told by it too.
    QString reason = BlockText(ReportWriteBlock(path));
    if (reason.isEmpty() && !missingColumns.isEmpty())
        reason = Lang::ReadOnlyMissingColumns.arg(missingColumns.join(QStringLiteral(", ")));
    if (reason.isEmpty() && preparationFailed)
        reason = Lang::ReadOnlyPreparation;
    if (reason.isEmpty() && sqlite3_db_readonly(db, "main") == 1)
        reason = Lang::ReadOnlyFile;
    if (reason.isEmpty())
        reason = TakeLock();
    // Another viewer's short reads, or its commit, hold the file for a moment.
    sqlite3_busy_timeout(db, kReportBusyTimeoutMs);
    if (!reason.isEmpty()) {
        SetReadOnly(reason);
        return;
    }
    m_work = std::make_unique<WorkTransaction>(db);
    m_log = std::make_unique<RecoveryLog>(RecoveryLogPath(RecoveryFolder(), path), key);
    SetSaveHandler(db, [this] {
        QString message;
        if (!Save(&message, nullptr))
            throw std::runtime_error(message.toStdString());
    });
    // A failure here is told; the first write or save begins again.
    m_work->Begin();
}

// The lock beside the report: the first viewer writes, every later one
// reads. Empty when it is this window's now, else why it only reads.
QString UserWork::TakeLock() {
    ReportLockFile::Attempt attempt = ReportLockFile::Take(m_path);
    switch (attempt.outcome) {
    case ReportLockFile::Outcome::Taken:
        m_lock = std::move(attempt.lock);
        m_renewTimer.start();
        if (attempt.tookOver)
            m_window.writeStatus(Lang::LockTakenOver);
        return {};
    case ReportLockFile::Outcome::HeldElsewhere:
        m_heldElsewhere = true;
        return HolderText(attempt.holder);
    case ReportLockFile::Outcome::CannotCreate:
        break;
    }
    return Lang::ReadOnlyNoLockFile + QStringLiteral(" (%1)").arg(attempt.error);
}

void UserWork::SetReadOnly(const QString &reason) {
    m_readOnly = true;
    m_readOnlyReason = reason;
    // No transaction: a reader must not keep the viewer that writes the
    // report from saving. Without a usable marks table a temporary one
    // stands in, so the tree shows without marks instead of not at all.
    try {
        QString why;
        if (!MarksTableUsable(m_db, &why)) {
            QByteArray sql(kCreateMarksTableSql);
            sql.replace("CREATE TABLE", "CREATE TEMP TABLE");
            ExecStatements(m_db, sql);
        }
    } catch (...) {
    }
    try {
        ExecStatements(m_db, "PRAGMA query_only = 1;");
    } catch (...) {
    }
    // Nothing of this window waits to be saved; the export may still read.
    SetSaveHandler(m_db, [] {});
    m_window.writeStatus(ReadOnlyText());
    m_window.readOnlyChanged(true);
}

void UserWork::OfferRecovery() {
    if (!m_work || !m_log)
        return;
    const RecoveryLogContents log = ReadRecoveryLog(m_log->Path());
    if (!log.found || log.reportKey != RecoveryKeyOf(m_path))
        return;
    if (log.ops.isEmpty() || AskRecoveryQuestion(Lang::AskRestoreMarks) != mrYes) {
        m_log->Drop();
        return;
    }
    // Through the same engine as the user's own marks; the log is written
    // afresh with what was restored, which is now unsaved work.
    QString error;
    // An undo or redo in the log can only touch what the log's own
    // operations did since the last save.
    QList<qint64> commented;
    for (const MarkOperation &op : log.ops) {
        try {
            m_work->Apply(op);
        } catch (...) {
            error = ErrorReason(std::current_exception());
            break;
        }
        m_log->Append(op);
        if (op.kind == MarkOperation::Kind::Comment)
            commented << op.id;
    }
    FlushLog();
    m_window.refreshMarks();
    if (m_window.commentsChanged)
        m_window.commentsChanged(commented);
    m_window.historyChanged();
    if (!error.isEmpty())
        ShowAppMessage(Sentence(Lang::MsgRestoreFailed, error), AppMsgKind::Error);
}

void UserWork::Close(bool committed) {
    if (m_db)
        SetSaveHandler(m_db, {});
    if (m_log) {
        if (committed)
            m_log->Drop();
        else
            FlushLog();
    }
    m_flushTimer.stop();
    m_renewTimer.stop();
    // The rollback watch goes before the connection closes.
    m_work.reset();
    m_log.reset();
    m_lock.reset();
    m_db = nullptr;
    m_readOnly = false;
    m_heldElsewhere = false;
    m_readOnlyReason.clear();
    m_logFailureShown = false;
    m_window.writeStatus(QString());
    m_window.readOnlyChanged(false);
    m_window.historyChanged();
}

void UserWork::TellWriteFailure(const QString &what, const QString &error, bool rolledBack) {
    QString text = Sentence(what, error);
    if (rolledBack)
        text += QLatin1Char('\r') + (m_work->Lost() ? Lang::MsgReplayFailed + error : Lang::MsgRolledBack);
    if (m_work->Lost())
        text += QLatin1Char('\r') + Lang::MsgWorkKept;
    ShowAppMessage(text, AppMsgKind::Error);
}

bool UserWork::Store(const MarkOperation &op, QList<qint64> *changed, const QString &notStored,
                     const StatementRunner &runner) {
    AssertMainThread();
    if (!Writable())
        return false;
    bool rolledBack = false;
    try {
        m_work->Apply(op, changed, &rolledBack, runner);
    } catch (...) {
        TellWriteFailure(notStored, ErrorReason(std::current_exception()), rolledBack);
        m_window.refreshMarks();
        m_window.historyChanged();
        return false;
    }
    Log(op);
    if (rolledBack) {
        // Work lost earlier is back in the table: the views follow it.
        ShowAppMessage(Lang::MsgRolledBack, AppMsgKind::Warning);
        m_window.refreshMarks();
    }
    m_window.historyChanged();
    return true;
}

bool UserWork::BeforeWorker() {
    AssertMainThread();
    if (!Writable())
        return false;
    try {
        if (m_work->Lost())
            m_work->Restore();
        m_work->OpenGroup();
    } catch (...) {
        TellWriteFailure(Lang::MsgMarkNotStored, ErrorReason(std::current_exception()), false);
        m_window.refreshMarks();
        return false;
    }
    return true;
}

void UserWork::AfterWorker(const QList<qint64> &applied, CheckState state, const QString &error) {
    AssertMainThread();
    if (!m_work)
        return;
    // One click on the select-all row is one operation to undo.
    MarkOperations ops;
    ops.reserve(applied.size());
    for (qsizetype i = 0; i < applied.size(); ++i) {
        ops.append(MarkOperation::Mark(applied[i], state, i > 0));
        m_work->Record(ops.back());
    }
    Log(ops);
    m_work->CloseGroup();
    m_window.historyChanged();
    const bool lost = m_work->Lost();
    if (error.isEmpty() && !lost)
        return;
    // The result that failed may have left part of its statements behind:
    // the table is rebuilt from the list, which holds exactly what was done.
    QString replayError;
    try {
        m_work->Restore();
    } catch (...) {
        replayError = ErrorReason(std::current_exception());
    }
    QString text = Sentence(Lang::MsgWorkerMarksNotStored, error.isEmpty() ? replayError : error);
    if (lost)
        text += QLatin1Char('\r') + (replayError.isEmpty() ? Lang::MsgRolledBack : Lang::MsgReplayFailed + replayError);
    if (m_work->Lost())
        text += QLatin1Char('\r') + Lang::MsgWorkKept;
    ShowAppMessage(text, AppMsgKind::Error);
    m_window.refreshMarks();
}

bool UserWork::Undo(QList<qint64> *changed, const StatementRunner &runner) {
    return CanUndo() && Store(MarkOperation::Undo(), changed, Lang::MsgUndoNotStored, runner);
}

bool UserWork::Redo(QList<qint64> *changed, const StatementRunner &runner) {
    return CanRedo() && Store(MarkOperation::Redo(), changed, Lang::MsgRedoNotStored, runner);
}

bool UserWork::StepTakesLong(bool redo) const {
    if (!Writable())
        return false;
    // A failed count leaves the step to the usual path, which tells why.
    bool takesLong = false;
    Quietly([&] { takesLong = m_work->StepReach(redo, kLongMarkReach) >= kLongMarkReach; });
    return takesLong;
}

bool UserWork::CanUndo() const { return Writable() && m_work->CanUndo(); }
bool UserWork::CanRedo() const { return Writable() && m_work->CanRedo(); }

bool UserWork::Save(QString *message, QString *reason) {
    AssertMainThread();
    if (!m_work) // read-only or closed: nothing to save
        return true;
    const CommitOutcome outcome = m_work->Commit();
    if (outcome.committed) {
        if (m_window.committed)
            m_window.committed();
        if (m_log)
            m_log->Drop();
        // Work that a full disk had taken out of the table is back in it.
        if (outcome.replayed)
            m_window.refreshMarks();
        // Until the next mark the status bar says that nothing waits.
        if (!m_logFailureShown)
            m_window.writeStatus(Lang::SavedAt.arg(QTime::currentTime().toString(QStringLiteral("HH:mm"))));
        m_window.historyChanged();
        return true;
    }
    if (reason)
        *reason = outcome.error;
    QString text = Sentence(Lang::MsgSaveFailed, outcome.error);
    if (outcome.rolledBack)
        text += QLatin1Char('\r') +
                (outcome.replayed ? Lang::MsgRolledBack : Lang::MsgReplayFailed + outcome.replayError);
    else if (!outcome.replayed)
        text += QLatin1Char('\r') + Lang::MsgReplayFailed + outcome.replayError;
    // A busy file wants waiting, not free space.
    text += QLatin1Char('\r') +
            (outcome.busy ? Lang::MsgSaveAgainBusy.arg(kReportBusyTimeoutMs / 1000) : Lang::MsgSaveAgain);
    if (message)
        *message = text;
    // The log must hold everything before the user is told to try again.
    FlushLog();
    m_window.refreshMarks();
    return false;
}

QList<MarkOperation> UserWork::Unsaved() const { return m_work ? m_work->Operations() : QList<MarkOperation>{}; }

void UserWork::Log(const MarkOperation &op) { Log(MarkOperations{op}); }

void UserWork::Log(const MarkOperations &ops) {
    if (!m_log || ops.isEmpty())
        return;
    for (const MarkOperation &op : ops)
        m_log->Append(op);
    // In the system's hands before the window shows the operations: a killed
    // viewer loses none of them. The disk sync follows within a second.
    QString error;
    if (m_log->Write(&error))
        LogWritten();
    else
        LogFailed(error);
    ScheduleFlush();
    if (!m_logFailureShown && !m_readOnly)
        m_window.writeStatus(QString()); // "saved" no longer holds
}

void UserWork::LogWritten() {
    if (!m_logFailureShown)
        return;
    m_logFailureShown = false;
    m_window.writeStatus(m_readOnly ? ReadOnlyText() : QString());
}

void UserWork::LogFailed(const QString &error) {
    // Told once in the status bar; tried again at the next operation and
    // by the flush a second later.
    if (m_logFailureShown)
        return;
    m_logFailureShown = true;
    // One line: the reason's line break becomes a blank.
    m_window.writeStatus(Lang::LogNotWritten + QString(error).replace(QLatin1Char('\r'), QLatin1Char(' ')));
}

void UserWork::ScheduleFlush() {
    if (!m_log || m_flushTimer.isActive() || !m_log->HasBuffered())
        return;
    m_flushTimer.start(static_cast<int>(m_log->MsUntilFlushAllowed(NowMs())));
}

bool UserWork::FlushLog(QString *failure) {
    if (!m_log || !m_log->HasBuffered())
        return true;
    QString error;
    if (m_log->Flush(NowMs(), &error)) {
        LogWritten();
        return true;
    }
    LogFailed(error);
    if (failure)
        *failure = error;
    ScheduleFlush();
    return false;
}
