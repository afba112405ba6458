#pragma once
// A hidden mode for the project's screenshot: once the report is shown, the
// first folder is focused, the main window is grabbed into a PNG file and
// the program quits.
#include <QString>

class TMainForm;

// Environment variable that names the PNG file.
inline constexpr char kScreenshotEnv[] = "KILN_SCREENSHOT";

// Starts the mode when the variable is set; returns whether it did.
bool StartScreenshotMode(TMainForm &window);

// Focuses the first folder below the report root (and the first entry of
// the file list); false when the report shows none.
bool FocusFirstFolder(TMainForm &window);
