#pragma once
// State the window owns is touched on the main thread only; workers hand
// their results back. The assertion marks the entries of such state.
#include <QCoreApplication>
#include <QThread>

inline bool OnMainThread() {
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

inline void AssertMainThread() { Q_ASSERT_X(OnMainThread(), "AssertMainThread", "main-thread state touched by a worker"); }
