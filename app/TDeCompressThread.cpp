#include "app/TDeCompressThread.h"

#include "platform/WindowMessages.h"
#include "platform/ufWaitForm.h"

TDeCompressThread::TDeCompressThread(TWaitForm *busy, const QString &path, InflatedCheck accept,
                                     QObject *mainWindow)
    : m_busy(busy), m_path(path), m_accept(std::move(accept)), m_mainWindow(mainWindow) {}

void TDeCompressThread::run() {
    m_lifetime.Begin();
    try {
        m_outcome = InflateReportInPlace(m_path, m_accept);
    } catch (...) {
        m_outcome = InflateOutcome::WriteFailed;
    }
    // The failure is posted before the close request, so it has arrived when
    // the modal phase ends.
    if (m_outcome != InflateOutcome::Inflated && m_mainWindow)
        PostMessage(m_mainWindow, Msg::InflateFailed);
    if (m_busy)
        PostMessage(m_busy, Msg::CloseRequest);
    m_lifetime.End();
}
