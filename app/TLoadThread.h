#pragma once
// The preparation worker: adds the viewer's indexes and marks table to the
// report while the busy window counts up, then tells the busy window and the
// main window that it has ended.
#include "platform/WorkerThread.h"
#include "report/utLoadThread.h"

#include <QString>
#include <memory>
#include <optional>

class TWaitForm;

// What a preparation hands back: filled by the worker before it posts its
// end, read by the main window when that message arrives.
struct PreparationOutcome {
    std::optional<PreparationFailure> failure;
    // The stamp the file was last seen whole under (set before the worker
    // starts) and what the preparation learnt of it.
    WholeState whole;
};

class TLoadThread : public WorkerThread {
    Q_OBJECT
public:
    // Created suspended; frees itself once it has run.
    TLoadThread(TWaitForm *busy, const QString &path, QObject *mainWindow, quintptr opening = 0,
                std::shared_ptr<PreparationOutcome> outcome = {});

protected:
    void Execute() override;
    void AfterCloseRequest() override;

private:
    TWaitForm *m_waitForm;
    QString m_path;
    QObject *m_mainWindow;
    quintptr m_opening;
    std::shared_ptr<PreparationOutcome> m_outcome;
};
