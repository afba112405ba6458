#pragma once
// Persisted settings (last report path, window layout) and the file
// association of report files. Each operation opens its own settings access.
#include <QString>

#include <climits>
#include <QList>
#include <optional>

struct LayoutRecord {
    // A stored value that cannot be read is UnreadableValue: it lies outside every
    // accepted range, so the caller's bounds check gives it the default.
    static constexpr int UnreadableValue = INT_MIN;
    int Width = UnreadableValue;           // "form_size_x"
    int Height = UnreadableValue;          // "form_size_y"
    int Top = UnreadableValue;             // "form_top"
    int Left = UnreadableValue;            // "form_left"
    int InfoPanelHeight = UnreadableValue; // "splitter1_top"
    int SplitterLeft = UnreadableValue;    // "splitter2_left"
    bool Maximized = false;                // "fullScreen"
};

void WriteBaseName(const QString &path);
QString ReadBaseName(); // empty when none is stored

void WriteLayout(int width, int height, int top, int left, int infoPanelHeight, int splitterLeft, bool maximized);
// Nothing when no "form_size_x" is stored.
std::optional<LayoutRecord> ReadLayout();

// The file list's column widths the user set, in column order; empty when
// none are stored or what is stored cannot be read.
void WriteColumnWidths(const QList<int> &widths);
QList<int> ReadColumnWidths();

// Associates "*.veskrep" with the program at programPath, the path quoted.
// Linux: a shared-mime-info package and a desktop entry under $XDG_DATA_HOME,
// then the MIME and desktop databases are updated in the background when their
// tools exist. Windows: the three keys under HKEY_CLASSES_ROOT, or under the
// user's own classes (HKEY_CURRENT_USER\Software\Classes) when the machine's
// refuse them; nothing is written when Explorer reads these values already.
// False when writing failed.
// Linux, when SystemProvidesFileType(programPath): writes nothing, and takes
// away the pair an earlier start wrote for this program or for one that is gone,
// so "Open with" shows the installed entry alone.
bool RegisterFileType(const QString &programPath);

// The desktop entry and MIME package the installed package puts under a system
// data folder ($XDG_DATA_DIRS), relative to that folder.
inline constexpr char InstalledDesktopEntry[] = "applications/org.example.kilnviewer.desktop";
inline constexpr char InstalledMimePackage[] = "mime/packages/org.example.kilnviewer.xml";

// True when a system data folder holds both installed files and the entry's
// program (TryExec, found on PATH when it is a bare name) is programPath itself.
// A viewer run from a build folder is not the installed one and still registers.
// Always false on Windows: the installer writes the same keys as the program.
bool SystemProvidesFileType(const QString &programPath);

// The quoted Exec= value of a desktop entry that opens one file with the program.
QString DesktopExecLine(const QString &programPath);

// Gives memory the process no longer uses back to the system.
void TrimWorkingSet();
