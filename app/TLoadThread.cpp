#include "app/TLoadThread.h"

#include "platform/WindowMessages.h"
#include "platform/ufWaitForm.h"
#include "report/utLoadThread.h"

TLoadThread::TLoadThread(TWaitForm *busy, const QString &path, QObject *mainWindow, quintptr opening)
    : WorkerThread(busy), m_waitForm(busy), m_path(path), m_mainWindow(mainWindow), m_opening(opening) {}

void TLoadThread::Execute() {
    TWaitForm *busy = m_waitForm;
    // A failed preparation is silent: the report opens with what it holds.
    PrepareReport(m_path, [busy](const QString &text) {
        if (busy)
            busy->SetText(text);
    });
}

void TLoadThread::AfterCloseRequest() {
    // After the busy window's close request: the main window finishes the opening.
    if (m_mainWindow)
        PostMessage(m_mainWindow, Msg::ReportPrepared, m_opening);
}
