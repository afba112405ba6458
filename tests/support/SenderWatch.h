#pragma once
// Tells a test when another thread has begun SendMessage to an object, without
// serving the object's queue: the sender first connects to the receiver's
// destroyed(), so that it never waits for a receiver that is gone. The object
// forwards its connectNotify here.
#include <QCoreApplication>
#include <QMetaMethod>
#include <QObject>
#include <QSemaphore>
#include <QThread>

class SenderWatch {
public:
    void Notice(const QMetaMethod &signal) {
        if (signal == QMetaMethod::fromSignal(&QObject::destroyed) &&
            QThread::currentThread() != QCoreApplication::instance()->thread())
            m_sending.release();
    }
    // True once a sender waits for its answer (or is about to); false after timeoutMs.
    bool WaitForSender(int timeoutMs = 10000) { return m_sending.tryAcquire(1, timeoutMs); }

private:
    QSemaphore m_sending;
};
