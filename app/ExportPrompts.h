#pragma once
// The questions of the export and the opening of its folder, with a hook so
// that tests see what would be opened.
#include <QString>
#include <functional>

// Asks an information question with the buttons Yes and No: mrYes or mrNo.
int AskExportQuestion(const QString &text);

// The export's error message: the fixed text, then on a line of its own the
// reason the failing step gave (when it gave one).
QString ExportFailedText(const QString &reason);

using OpenFolderHook = std::function<void(const QString &folder)>;
OpenFolderHook SetOpenFolderHook(OpenFolderHook hook);
// Opens folder in the desktop's file manager; where none opens it, a message
// (perhaps a moment later) tells the user where the folder is.
void OpenExportFolder(const QString &folder);
