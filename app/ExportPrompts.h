#pragma once
// The questions of the export and the opening of its folder, with hooks so
// that tests can answer instead of a user and see what would be opened.
#include <QString>
#include <functional>

// Answers an information question with the buttons Yes and No: mrYes or mrNo.
using ExportQuestionHook = std::function<int(const QString &text)>;
ExportQuestionHook SetExportQuestionHook(ExportQuestionHook hook);
int AskExportQuestion(const QString &text);

using OpenFolderHook = std::function<void(const QString &folder)>;
OpenFolderHook SetOpenFolderHook(OpenFolderHook hook);
// Opens folder in the desktop's file manager.
void OpenExportFolder(const QString &folder);
