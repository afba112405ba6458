#pragma once
// The program's command line, read before any window exists: --help and
// --version answer on the console, an unknown option is an error, anything
// else names the report to open.
#include <QString>
#include <QStringList>

struct CommandLine {
    enum Action { Run, Help, Version, Error };
    Action action = Run;
    QString report;  // Run: the report to open; empty: none
    QString message; // Help, Version: the answer; Error: what went wrong
};

// args[0] is the program. "--" ends the options, so a report whose name
// starts with "-" can still be given.
CommandLine ParseCommandLine(const QStringList &args);
