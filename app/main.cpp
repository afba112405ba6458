#include "app/CommandLine.h"
#include "app/KilnApplication.h"
#include "app/Main.h"
#include "app/ScreenshotMode.h"
#include "app/udImg.h"

#include <cstdio>

int main(int argc, char **argv) {
    // Answered before the application object: --help needs no display.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = ParseCommandLine(args);
    if (line.action != CommandLine::Run) {
        std::FILE *out = line.action == CommandLine::Error ? stderr : stdout;
        std::fputs(line.message.toLocal8Bit().constData(), out);
        return line.action == CommandLine::Error ? 2 : 0;
    }

    KilnApplication app(argc, argv);
    dmImg();
    TMainForm MainForm(line.report);
    StartScreenshotMode(MainForm);
    return app.exec();
}
