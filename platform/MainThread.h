#pragma once
// State the window owns is touched on the main thread only; workers hand
// their results back. The assertion marks the entries of such state.
#include <QCoreApplication>
#include <QThread>

#include <source_location>

inline bool OnMainThread() {
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// A worker reached main-thread state. The process stops where the rule is
// checked: debug builds, and any run with KILN_CHECKS set (the test suites
// set it, so every test and sanitizer build checks it). A release build of
// the program logs it.
void MainThreadRuleBroken(const std::source_location &where);

inline void AssertMainThread(const std::source_location &where = std::source_location::current()) {
    if (!OnMainThread()) [[unlikely]]
        MainThreadRuleBroken(where);
}
