#pragma once
// The preparation worker: adds the viewer's indexes and marks table to the
// report while the busy window counts up, then tells the busy window and the
// main window that it has ended.
#include "platform/WorkerThread.h"

#include <QString>

class TWaitForm;

class TLoadThread : public WorkerThread {
    Q_OBJECT
public:
    // Created suspended; frees itself once it has run.
    TLoadThread(TWaitForm *busy, const QString &path, QObject *mainWindow, quintptr opening = 0);

protected:
    void Execute() override;
    void AfterCloseRequest() override;

private:
    TWaitForm *m_waitForm;
    QString m_path;
    QObject *m_mainWindow;
    quintptr m_opening;
};
