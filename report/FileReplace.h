#pragma once
// Durable replacement of a user's file: write a sibling, flush it to disk,
// rename it over the target in one step, then make the rename durable.
#include <QString>

class QFileDevice;

// Flushes Qt's buffer and the system's cache of the file to the disk.
bool SyncToDisk(QFileDevice &file);

// Makes a new name or a rename in folder durable; a failure here loses
// nothing, so it says nothing.
void SyncFolder(const QString &folder);

// Renames from over to (both in one folder) and syncs that folder; on failure
// to is untouched and error (when given) says why. On Windows a program that
// holds either file open without sharing its deletion (an editor, Explorer's
// preview, a virus scanner looking at the new file) keeps it from being
// replaced: that is waited out for about two seconds, then it fails with
// *inUse (when given) set.
bool ReplaceFile(const QString &from, const QString &to, QString *error = nullptr, bool *inUse = nullptr);
