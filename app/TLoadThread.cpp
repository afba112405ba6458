#include "app/TLoadThread.h"

#include "platform/WindowMessages.h"
#include "platform/ufWaitForm.h"

TLoadThread::TLoadThread(TWaitForm *busy, const QString &path, QObject *mainWindow, quintptr opening,
                         std::shared_ptr<PreparationOutcome> outcome)
    : WorkerThread(busy), m_waitForm(busy), m_path(path), m_mainWindow(mainWindow), m_opening(opening),
      m_outcome(std::move(outcome)) {}

void TLoadThread::Execute() {
    TWaitForm *busy = m_waitForm;
    PreparationFailure failure;
    WholeState unwatched;
    const bool prepared = PrepareReport(
        m_path,
        [busy](const QString &text) {
            if (busy)
                busy->SetText(text);
        },
        &failure, m_outcome ? &m_outcome->whole : &unwatched);
    // The main window reads this only after the end message below.
    if (m_outcome && !prepared)
        m_outcome->failure = failure;
}

void TLoadThread::AfterCloseRequest() {
    // After the busy window's close request: the main window finishes the opening.
    if (m_mainWindow)
        PostMessage(m_mainWindow, Msg::ReportPrepared, m_opening);
}
