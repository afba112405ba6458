/*
 * Runs the export on the worker thread and records in the shared outcome whether it succeeded or
 * the reason it failed, for the handler that started the worker.
 */
#include "export/utBuildReportThread.h"

#include "export/uExportDatabase.h"
#include "platform/BusyWindow.h"
#include "report/ErrorReason.h"

#include <exception>

BuildReportThread::BuildReportThread(BusyWindow *busy, const QString &exportPath, const QString &reportPath,
                                     std::shared_ptr<ExportOutcome> outcome)
    : WorkerThread(ReceiverOf(busy)), m_exportPath(exportPath), m_reportPath(reportPath),
      m_outcome(outcome ? std::move(outcome) : std::make_shared<ExportOutcome>()) {}

void BuildReportThread::Execute() {
    try {
        ExportReport(m_reportPath, m_exportPath);
        // Success also needs a non-empty report path: an empty one leaves succeeded false even
        // when ExportReport returns normally.
        m_outcome->succeeded = !m_reportPath.isEmpty();
    } catch (...) {
        m_outcome->errorText = ErrorReason(std::current_exception());
        throw;
    }
}
