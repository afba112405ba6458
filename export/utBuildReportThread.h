#pragma once
// The export worker: builds the export file from the report through its own
// connection while the main window shows the busy window.
#include "platform/WorkerThread.h"

#include <QString>
#include <memory>

class BusyWindow;

// What the worker leaves for the handler that started it; written before the
// close request, so it is complete when the busy window's modal phase ends.
struct ExportOutcome {
    bool succeeded = false;
    QString errorText;
};

class BuildReportThread : public WorkerThread {
    Q_OBJECT
public:
    // Created suspended; frees itself once it has run.
    BuildReportThread(BusyWindow *busy, const QString &exportPath, const QString &reportPath,
                      std::shared_ptr<ExportOutcome> outcome = {});

protected:
    void Execute() override;

private:
    QString m_exportPath;
    QString m_reportPath;
    std::shared_ptr<ExportOutcome> m_outcome;
};
