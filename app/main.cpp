/*
 * Parses the command line and, when it asks for something other than a run, writes the answer to
 * the console and exits; otherwise builds the application and the main window on the given report
 * and runs the event loop.
 */
#include "app/CommandLine.h"
#include "app/KilnApplication.h"
#include "app/Main.h"
#include "app/ScreenshotMode.h"
#include "app/udImg.h"
#include "platform/ProgramFile.h"

#include <cstdio>

int main(int argc, char **argv) {
    // Answered before the application object: --help needs no display.
    const CommandLine line = ParseCommandLine(ProgramArguments(argc, argv));
    if (line.action != CommandLine::Run) {
        WriteConsoleText(line.action == CommandLine::Error ? stderr : stdout, line.message);
        // An error exits with status 2 and its text on stderr; any other non-run action exits with
        // 0.
        return line.action == CommandLine::Error ? 2 : 0;
    }

    ChooseTextRendering();
    KilnApplication app(argc, argv);
    dmImg();
    TMainForm MainForm(line.report);
    StartScreenshotMode(MainForm);
    return app.exec();
}
