#pragma once
// What the system's shell shows for a file that need not exist: its small
// icon and its type name. Windows asks the shell; elsewhere the answers are
// empty and the caller takes its own pictures and names.
#include <QPixmap>
#include <QString>

// The small icon of files with that extension (".txt", or a whole dotless name).
QPixmap SystemFileIcon(const QString &extension);
// The small icon of folders (the system folder's) and of a drive.
QPixmap SystemFolderIcon();
QPixmap SystemDriveIcon();
// The shell's type name of that extension, at most 80 characters.
QString SystemTypeName(const QString &extension);
