#pragma once
// The statistics tab: what the user has ticked in the whole report and in
// the contents of the focused folder, computed off the main thread on the
// main connection and shown when it arrives. The computation shares the
// connection with the window, so it yields: any input of the user and every
// use of the connection by the window stop it, and it goes on once the
// window has been quiet for a moment and no job runs.
#include "marks/utStatisticsThread.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
struct sqlite3;

// A byte count as the tab shows it, in Russian units.
QString StatisticsSizeText(qint64 bytes);

class StatisticsPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsPanel(QWidget *parent = nullptr);
    ~StatisticsPanel() override;

    // Marks change in bursts (a click, then the next): the figures are
    // computed once they have settled this long, short enough that they
    // follow a click within a second on a million rows.
    static constexpr int kSettleMs = 150;

    // The report is open on db (the main connection) with its root.
    void ReportOpened(sqlite3 *db, qint64 rootId = -1);
    // Stops any computation; db must not be closed before this returns.
    void ReportClosed();
    // A mark or comment was stored: both figures again, once marks settle.
    void MarksChanged();
    // The folder whose contents the second figures describe.
    void FolderFocused(qint64 folderId, const QString &name);
    // Stops the computation in flight at once (the main thread is about to
    // use the connection); what it did not deliver is computed again at the
    // next MarksChanged or FolderFocused.
    void CancelForWrite();
    // Watches the user's input (presses, keys, the wheel) in the whole
    // application: it pauses a computation under way. jobRunning: a job's
    // worker holds the connection, so the figures wait for its end.
    void PauseOnInput(std::function<bool()> jobRunning);
    // The window is about to use the connection: stops the computation and
    // computes what was stopped once the window has been quiet for a moment.
    void Pause();
    // A computation is under way (the connection may be busy with it).
    bool Computing() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Section {
        QWidget *box = nullptr;
        QLabel *title = nullptr;
        QLabel *status = nullptr;
        QLabel *files = nullptr;
        QLabel *folders = nullptr;
        QLabel *size = nullptr;
        QLabel *deleted = nullptr;
        QLabel *comments = nullptr;
        QLabel *types = nullptr;
    };

    Section MakeSection(const QString &prefix, const QString &title);
    void StartPending();
    // What was stopped by a pause is computed once the settling time passes.
    void Resume();
    void Settle(int delayMs);
    void ShowOutcome(Section &section, const StatisticsOutcome &outcome);
    void OnReportReady(const StatisticsOutcome &outcome);
    void OnFolderReady(qint64 folderId, const StatisticsOutcome &outcome);
    static void ShowCounting(Section &section);
    static void Clear(Section &section);
    // Parts asked for and not delivered are wanted again.
    void TakeBackInFlight();

    StatisticsRunner m_runner;
    QTimer m_settle;
    QTimer m_resume; // a pause ends when it runs out
    std::function<bool()> m_jobRunning;
    sqlite3 *m_db = nullptr;
    qint64 m_rootId = -1;
    std::optional<qint64> m_folderId;
    bool m_reportWanted = false;
    bool m_folderWanted = false;
    bool m_reportInFlight = false;
    bool m_folderInFlight = false;
    Section m_report;
    Section m_folder;
};
