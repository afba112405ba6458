// A second process for the Windows suite: another viewer that takes a
// report's lock or a window place, or another program that holds a file
// open. Says what happened on stdout, one line, then waits until its input
// is closed.
//
//   kiln-windows-child report-lock REPORT        the lock beside the report:
//                                                "taken" or "held" (exit 1) or "failed" (exit 2)
//   kiln-windows-child report-lock-spawn REPORT  as report-lock, then starts "sleep" as the viewer
//                                                starts programs (QProcess) and says "spawned PID"
//   kiln-windows-child lock LOCK_DIR KEY         a window place's lock: "taken", "held", "failed"
//   kiln-windows-child hold FILE SHARE           opens FILE for reading with the share flags:
//                                                "open", or "error CODE" (exit 3)
//   kiln-windows-child sleep                     sleeps for a minute
//   kiln-windows-child roundtrip REPORT COMMENT  opens the report as the viewer checks it,
//                                                writes item 2's comment, saves and exports:
//                                                "done ACP" (this process's code page), or
//                                                "failed WHY" (exit 6)
#include "windows/WindowsSupport.h"

#include "export/uExportDatabase.h"
#include "export/uExportPaths.h"
#include "platform/ReportAccess.h"
#include "platform/ReportLock.h"
#include "platform/ReportLockFile.h"
#include "report/ReportFile.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <string>
#include <windows.h>

namespace {

void Say(const QString &line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// The parent closes the pipe to end this process.
void WaitForEndOfInput() {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}

struct HandleCloser {
    HANDLE h;
    ~HandleCloser() {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The system's wide command line: names outside the ANSI code page survive.
    const QStringList args = QCoreApplication::arguments();
    const QString role = args.value(1);
    if (role == QLatin1String("lock") && args.size() == 4) {
        bool heldElsewhere = false;
        const auto lock = ReportLock::TryTake(args[2], args[3], &heldElsewhere);
        if (!lock) {
            Say(heldElsewhere ? QStringLiteral("held") : QStringLiteral("failed"));
            return heldElsewhere ? 1 : 2;
        }
        Say(QStringLiteral("taken"));
        WaitForEndOfInput();
        return 0;
    }
    if ((role == QLatin1String("report-lock") || role == QLatin1String("report-lock-spawn")) && args.size() == 3) {
        const ReportLockFile::Attempt lock = ReportLockFile::Take(args[2]);
        if (!lock.lock) {
            const bool held = lock.outcome == ReportLockFile::Outcome::HeldElsewhere;
            Say(held ? QStringLiteral("held") : QStringLiteral("failed"));
            return held ? 1 : 2;
        }
        if (role == QLatin1String("report-lock-spawn")) {
            // Started as QProcess starts every program: inheriting what can be
            // inherited. Its standard handles are its own, so that this
            // process's input stays this process's.
            QProcess sleeper;
            sleeper.setProgram(QCoreApplication::applicationFilePath());
            sleeper.setArguments({QStringLiteral("sleep")});
            sleeper.setStandardInputFile(QProcess::nullDevice());
            sleeper.setStandardOutputFile(QProcess::nullDevice());
            sleeper.setStandardErrorFile(QProcess::nullDevice());
            qint64 pid = 0;
            if (!sleeper.startDetached(&pid))
                return 4;
            Say(QStringLiteral("spawned %1").arg(pid));
        } else {
            Say(QStringLiteral("taken"));
        }
        WaitForEndOfInput();
        return 0;
    }
    if (role == QLatin1String("hold") && args.size() == 4) {
        const HandleCloser file{CreateFileW(reinterpret_cast<const wchar_t *>(args[2].utf16()), GENERIC_READ,
                                            args[3].toULong(), nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                            nullptr)};
        if (file.h == INVALID_HANDLE_VALUE) {
            Say(QStringLiteral("error %1").arg(GetLastError()));
            return 3;
        }
        Say(QStringLiteral("open"));
        WaitForEndOfInput();
        return 0;
    }
    if (role == QLatin1String("roundtrip") && args.size() == 4) {
        const QString report = args[2];
        if (EvaluateReportFile(report, {}, false) != ReportCheckOutcome::Accepted) {
            Say(QStringLiteral("failed: not accepted"));
            return 6;
        }
        if (ReportWriteBlock(report) != WriteBlock::None) {
            Say(QStringLiteral("failed: cannot be written"));
            return 6;
        }
        try {
            CommentAndSave(report, args[3]);
            ExportReport(report, ExportPathFor(report));
        } catch (const std::exception &e) {
            Say(QStringLiteral("failed: ") + QString::fromUtf8(e.what()));
            return 6;
        }
        Say(QStringLiteral("done %1").arg(GetACP()));
        return 0;
    }
    if (role == QLatin1String("sleep")) {
        Sleep(60000);
        return 0;
    }
    return 5;
}
