// Marks a report with seeded operations as the viewer does: each through the
// work transaction, each written to the recovery log, the log synced when
// due and, every saveEvery operations, a save that drops it. Tells the parent
// on stdout, unbuffered, after each step: "done N", "flushed N", "saving N",
// "saved N". Runs until it is killed.
//
//   kiln-marking-child REPORT LOG SEED SAVE_EVERY
//
// Or stands for another running viewer: takes the lock beside the report,
// says "held" and waits to be killed.
//
//   kiln-marking-child --hold REPORT
#include "crash/CrashTree.h"
#include "marks/uRecoveryLog.h"
#include "marks/uWorkTransaction.h"
#include "platform/ReportLockFile.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// One write per line, so that a kill never leaves half a line for the parent
// to misread; Windows would also turn "\n" into "\r\n" in text mode.
void Say(const char *what, int n) {
    char line[64];
    const int size = std::snprintf(line, sizeof line, "%s %d\n", what, n);
#ifdef _WIN32
    if (::_write(1, line, static_cast<unsigned>(size)) != size)
#else
    if (::write(STDOUT_FILENO, line, static_cast<size_t>(size)) != size)
#endif
        std::_Exit(3);
}

} // namespace

int main(int argc, char **argv) {
#ifdef _WIN32
    ::_setmode(1, _O_BINARY);
#endif
    if (argc == 3 && QByteArray(argv[1]) == "--hold") {
        const ReportLockFile::Attempt lock = ReportLockFile::Take(QString::fromLocal8Bit(argv[2]));
        if (!lock.lock)
            return 7;
        Say("held", 1);
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (argc != 5)
        return 2;
    const QString report = QString::fromLocal8Bit(argv[1]);
    const QString logPath = QString::fromLocal8Bit(argv[2]);
    const unsigned seed = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    const int saveEvery = std::atoi(argv[4]);

    const ModelTree tree = CrashTree();
    const MarkOperations ops = SeededOperations(tree, seed, kCrashOperations);
    SqliteConnection db = OpenConnection(report);
    WorkTransaction work(db.get());
    RecoveryLog log(logPath, RecoveryKeyOf(report));
    try {
        work.Begin();
        for (int i = 0; i < ops.size(); ++i) {
            work.Apply(ops[i]);
            log.Append(ops[i]);
            if (!log.Write())
                return 4;
            Say("done", i + 1);
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (log.FlushDue(now)) {
                if (!log.Flush(now))
                    return 4;
                Say("flushed", i + 1);
            }
            if (saveEvery > 0 && (i + 1) % saveEvery == 0) {
                Say("saving", i + 1);
                if (!work.Commit().committed)
                    return 5;
                log.Drop();
                Say("saved", i + 1);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    } catch (...) {
        return 6;
    }
    return 0;
}
