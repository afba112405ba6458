#pragma once
// Suites without widgets that still need an event loop (queued hand-backs of
// workers) share one QCoreApplication for the whole test program.
#include <QCoreApplication>

inline QCoreApplication &CoreApp() {
    static int argc = 1;
    static char name[] = "kiln_tests";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives as long as the test program
    return *QCoreApplication::instance();
}
