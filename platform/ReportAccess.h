#pragma once
// Whether a report can be written where it lies: the file, the folder that
// must take SQLite's journal beside it, and the file system.
#include <QString>

enum class WriteBlock {
    None,
    ReadOnlyFile,   // the file refuses writing
    ReadOnlyFolder, // the folder refuses new files (SQLite's journal)
    ReadOnlyMount,  // the file system is mounted read-only
};

WriteBlock ReportWriteBlock(const QString &path);

// Whether the report's folder takes new files (the export beside it), the
// report itself writable or not.
bool ReportFolderTakesFiles(const QString &path);
