#pragma once
// The unsaved work of the open report: whether the report can be written at
// all, the transaction that holds the user's marks and comments until they
// are saved, the recovery log beside it, and the lock against a second
// viewer writing the same report. Main thread only; what the user must see
// goes out through the Window callbacks.
#include "platform/CheckState.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class RecoveryLog;
class ReportLockFile;
class WorkTransaction;
struct MarkOperation;
struct sqlite3;

class UserWork {
public:
    using StatementRunner = std::function<void(const std::function<void()> &)>;

    struct Window {
        // The table changed under the views: they show its marks again.
        std::function<void()> refreshMarks;
        // The comments of these items changed under the views.
        std::function<void(const QList<qint64> &)> commentsChanged;
        // The status bar's note on writing (empty: none).
        std::function<void(const QString &)> writeStatus;
        // Read-only or not: the comment box and Save follow.
        std::function<void(bool)> readOnlyChanged;
        // What can be undone or redone may have changed.
        std::function<void()> historyChanged;
        // The work was committed into the report.
        std::function<void()> committed;
    };
    explicit UserWork(Window window);
    ~UserWork();

    // The report at path was opened on db: begins the transaction, or opens
    // for reading only (with the reason in the status bar). missingColumns:
    // columns of the tree table shown empty, which keep it for reading.
    void Open(sqlite3 *db, const QString &path, bool preparationFailed, const QStringList &missingColumns = {});
    // Offers the operations a crashed session left in the log.
    void OfferRecovery();
    // Forgets the work (after the commit, or keeping the log when none).
    void Close(bool committed);

    bool Writable() const { return m_work != nullptr && !m_readOnly; }
    bool ReadOnly() const { return m_readOnly; }
    QString ReadOnlyText() const;
    // Why the report is open for reading only; empty while it is writable.
    QString ReadOnlyReason() const { return m_readOnlyReason; }

    // Stores one operation of the user's in the transaction and the log;
    // notStored heads the message when it fails (false then). The writes of
    // an undo or redo go through runner when one is given.
    bool Store(const MarkOperation &op, QList<qint64> *changed, const QString &notStored,
               const StatementRunner &runner = {});
    // Before a marking worker (select-all, a mark over many rows): the
    // transaction is open and holds the list, and what the worker stores
    // becomes one operation for undo. False (told) when the report cannot
    // take it.
    bool BeforeWorker();
    // After the select-all worker: the results it stored, in order, and the
    // error that ended it early (empty when none).
    void AfterWorker(const QList<qint64> &applied, CheckState state, const QString &error);
    // Takes back the last operation since the save, or makes the last one
    // taken back again; logged like any operation. The items whose comments
    // it wrote go to commented. False when there was none or it failed (told).
    bool Undo(QList<qint64> *commented, const StatementRunner &runner = {});
    bool Redo(QList<qint64> *commented, const StatementRunner &runner = {});
    bool CanUndo() const;
    bool CanRedo() const;
    // Whether the next undo (redo) writes kLongMarkReach rows or more, as a
    // mark that runs behind the busy window does.
    bool StepTakesLong(bool redo) const;
    // Commits; on failure false with the user's message and the reason.
    bool Save(QString *message, QString *reason);
    QList<MarkOperation> Unsaved() const;
    bool FlushLog(QString *error = nullptr);

private:
    QString TakeLock();
    void SetReadOnly(const QString &reason);
    // Hands the operations to the recovery log's file at once.
    void Log(const MarkOperation &op);
    void Log(const QList<MarkOperation> &ops);
    void LogWritten();
    void LogFailed(const QString &error);
    void ScheduleFlush();
    void TellWriteFailure(const QString &what, const QString &error, bool rolledBack);

    Window m_window;
    sqlite3 *m_db = nullptr;
    QString m_path;
    std::unique_ptr<WorkTransaction> m_work;
    std::unique_ptr<RecoveryLog> m_log;
    std::unique_ptr<ReportLockFile> m_lock;
    QTimer m_flushTimer;
    QTimer m_renewTimer;
    bool m_readOnly = false;
    bool m_heldElsewhere = false; // read-only because another viewer writes it
    QString m_readOnlyReason;
    bool m_logFailureShown = false;
};
