// The unsaved work of an open report: whether the report can be written at
// all, the transaction and recovery log when it can, and their end.
#include "app/AppDialogs.h"
#include "app/Main.h"
#include "app/RecoveryPrompt.h"
#include "app/uLang_Constants.h"
#include "export/uSaveReport.h"
#include "marks/uRecoveryLog.h"
#include "marks/uWorkTransaction.h"
#include "platform/MessageDialog.h"
#include "platform/ReportAccess.h"
#include "platform/ReportLock.h"
#include "report/ExecStatements.h"
#include "report/uSQLiteFunc.h"
#include "report/utLoadThread.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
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

} // namespace

QString TMainForm::ReadOnlyText() const {
    if (!m_readOnly)
        return {};
    QString text = Lang::ReadOnlyStatus + m_readOnlyReason;
    if (ReadRecoveryLog(RecoveryLogPath(RecoveryFolder(), m_reportPath)).ops.size() > 0)
        text += Lang::ReadOnlyRecoveryWaits;
    return text;
}

QLabel *TMainForm::WriteStatusLabel() {
    if (!m_writeStatus) {
        m_writeStatus = new QLabel(sb_InfoStatusBar);
        m_writeStatus->setObjectName(QStringLiteral("sb_WriteStatus"));
        sb_InfoStatusBar->addPermanentWidget(m_writeStatus);
    }
    return m_writeStatus;
}

void TMainForm::OpenUserWork(bool preparationFailed) {
    const QString key = RecoveryKeyOf(m_reportPath);
    QString reason = preparationFailed ? Lang::ReadOnlyPreparation : BlockText(ReportWriteBlock(m_reportPath));
    if (reason.isEmpty() && sqlite3_db_readonly(m_db.get(), "main") == 1)
        reason = Lang::ReadOnlyFile;
    if (reason.isEmpty()) {
        bool heldElsewhere = false;
        m_reportLock = ReportLock::TryTake(ReportLock::DefaultFolder(), key, &heldElsewhere);
        if (heldElsewhere)
            reason = Lang::ReadOnlyElsewhere;
    }
    if (!reason.isEmpty()) {
        SetReadOnly(reason);
        return;
    }
    // Another viewer reading the report may hold its lock for a moment.
    sqlite3_busy_timeout(m_db.get(), 2000);
    m_work = std::make_unique<WorkTransaction>(m_db.get());
    m_recoveryLog = std::make_unique<RecoveryLog>(RecoveryLogPath(RecoveryFolder(), m_reportPath), key);
    SetSaveHandler(m_db.get(), [this] {
        QString message;
        if (!SaveUserWork(&message))
            throw std::runtime_error(message.toStdString());
    });
    // A failure here is told; the first write or save begins again.
    m_work->Begin();
}

void TMainForm::SetReadOnly(const QString &reason) {
    m_readOnly = true;
    m_readOnlyReason = reason;
    sqlite3 *db = m_db.get();
    // No transaction: a reader must not keep the viewer that writes the
    // report from saving. Without a usable marks table a temporary one
    // stands in, so the tree shows without marks instead of not at all.
    try {
        QString why;
        if (!MarksTableUsable(db, &why)) {
            QByteArray sql(kCreateMarksTableSql);
            sql.replace("CREATE TABLE", "CREATE TEMP TABLE");
            ExecStatements(db, sql);
        }
    } catch (...) {
    }
    try {
        ExecStatements(db, "PRAGMA query_only = 1;");
    } catch (...) {
    }
    // Nothing of this window waits to be saved; the export may still read.
    SetSaveHandler(db, [] {});
    WriteStatusLabel()->setText(ReadOnlyText());
    WriteStatusLabel()->setToolTip(ReadOnlyText());
    mem_Comments->setReadOnly(true);
    tb_SaveButton->setEnabled(false);
}

void TMainForm::OfferRecovery() {
    if (!m_work || !m_recoveryLog)
        return;
    const RecoveryLogContents log = ReadRecoveryLog(m_recoveryLog->Path());
    if (!log.found || log.reportKey != RecoveryKeyOf(m_reportPath))
        return;
    if (log.ops.isEmpty() || AskRecoveryQuestion(Lang::AskRestoreMarks) != mrYes) {
        m_recoveryLog->Drop();
        return;
    }
    // Through the same engine as the user's own marks; the log is written
    // afresh with what was restored, which is now unsaved work.
    QString error;
    for (const MarkOperation &op : log.ops) {
        try {
            m_work->Apply(op);
        } catch (...) {
            error = ExceptionText(std::current_exception());
            break;
        }
        m_recoveryLog->Append(op);
    }
    FlushRecoveryLog();
    RefreshShownMarks();
    if (!error.isEmpty())
        ShowAppMessage(Lang::MsgRestoreFailed + QLatin1Char('\r') + Lang::MsgReason + error, AppMsgKind::Error);
}

void TMainForm::CloseUserWork(bool committed) {
    if (m_db)
        SetSaveHandler(m_db.get(), {});
    if (m_recoveryLog) {
        if (committed)
            m_recoveryLog->Drop();
        else
            FlushRecoveryLog();
    }
    if (m_logTimer)
        m_logTimer->stop();
    // The rollback watch goes before the connection closes.
    m_work.reset();
    m_recoveryLog.reset();
    m_reportLock.reset();
    m_readOnly = false;
    m_readOnlyReason.clear();
    m_logFailureShown = false;
    WriteStatusLabel()->clear();
    WriteStatusLabel()->setToolTip(QString());
    mem_Comments->setReadOnly(false);
    tb_SaveButton->setEnabled(true);
}
