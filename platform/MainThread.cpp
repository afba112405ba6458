/*
 * Stops the process at a broken main-thread rule, naming the caller's function, file and line,
 * when checks are on; otherwise it logs the same message and returns.
 */
#include "platform/MainThread.h"

#include <QtGlobal>

void MainThreadRuleBroken(const std::source_location &where) {
    bool fatal = qEnvironmentVariableIsSet("KILN_CHECKS");
#ifdef QT_DEBUG
    // Debug builds stop whatever the environment holds.
    fatal = true;
#endif
    if (fatal)
        qFatal("AssertMainThread: main-thread state touched by a worker in %s (%s:%u)", where.function_name(),
               where.file_name(), unsigned(where.line()));
    qWarning("AssertMainThread: main-thread state touched by a worker in %s (%s:%u)", where.function_name(),
             where.file_name(), unsigned(where.line()));
}
