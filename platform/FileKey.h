#pragma once
// One name for a file however a path reaches it (relative, through a link,
// with "." parts): what the viewer's caches and locks are keyed by.
#include <QFileInfo>
#include <QString>

// The canonical path; the absolute one for a file that is not there (yet).
inline QString FileKeyPath(const QString &path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}
