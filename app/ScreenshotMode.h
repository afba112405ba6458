#pragma once
// A hidden mode for the project's screenshots: once the report is shown, the
// first folder is focused and the main window is grabbed into PNG files, then
// the program quits. Each picture is made only when its variable names a file:
// - the main window as it opens;
// - the busy window, shown with a folder load's text over the main window;
// - the "Статистика" tab with its figures, after a few items were ticked as
//   the user ticks them. Those marks go into the report's open transaction,
//   so that picture is only for a throwaway copy of a report.
#include <QPixmap>
#include <QString>

class TMainForm;

// Environment variables that name the PNG files.
inline constexpr char kScreenshotEnv[] = "KILN_SCREENSHOT";
inline constexpr char kScreenshotBusyEnv[] = "KILN_SCREENSHOT_BUSY";
inline constexpr char kScreenshotStatisticsEnv[] = "KILN_SCREENSHOT_STATISTICS";

// Starts the mode when one of the variables is set; returns whether it did.
bool StartScreenshotMode(TMainForm &window);

// Focuses the first folder below the report root (and the first entry of
// the file list); false when the report shows none.
bool FocusFirstFolder(TMainForm &window);

// Shows the shared busy window with text as a job does, takes a picture of
// the main window with the busy window on it, and closes it again.
QPixmap GrabWithBusyWindow(TMainForm &window, const QString &text);
