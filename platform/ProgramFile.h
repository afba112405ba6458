#pragma once
// The running program as the system sees it: its arguments, its version
// resource, and text written to the console it was started from.
#include <QString>
#include <QStringList>
#include <cstdio>

// The command line's arguments, the program first. On Windows they come from
// the wide command line, so names outside the system code page survive.
QStringList ProgramArguments(int argc, char **argv);

// The running program's own file, known before any application object.
QString RunningProgramPath();

// "StringFileInfo\041904E3\ProductVersion" of a file's version resource;
// empty when it has none. Windows only: empty elsewhere.
QString FileProductVersion(const QString &path);

// Writes text to stdout or stderr: a Windows window program first attaches
// to the console of the one who started it, and a console takes the text
// as UTF-16 whatever its code page.
void WriteConsoleText(std::FILE *stream, const QString &text);

// Before the application object: on Windows, Qt draws text through
// DirectWrite, which renders colour emoji and every script a report's names
// hold (Qt's older GDI engine reads fonts' names past their end on some
// systems and crashes). A platform the user names in QT_QPA_PLATFORM wins.
void ChooseTextRendering();
