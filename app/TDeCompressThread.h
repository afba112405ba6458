#pragma once
// The inflation worker: inflates a compressed report in place behind a busy
// window of its own.
#include "platform/ThreadHandover.h"
#include "report/ReportFile.h"

#include <QThread>

class TWaitForm;

class TDeCompressThread : public QThread {
public:
    // Created suspended. The caller waits for it and frees it, since it reads
    // the outcome afterwards.
    TDeCompressThread(TWaitForm *busy, const QString &path, InflatedCheck accept, QObject *mainWindow);

    InflateOutcome Outcome() const { return m_outcome; } // after Join()
    void Start() { m_lifetime.Start(*this); }
    void Join() { m_lifetime.Join(*this); }

protected:
    void run() override;

private:
    TWaitForm *m_busy;
    QString m_path;
    InflatedCheck m_accept;
    QObject *m_mainWindow;
    InflateOutcome m_outcome = InflateOutcome::CannotOpen;
    ThreadLifetime m_lifetime;
};
