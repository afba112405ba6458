/*
 * Makes icon theme lookups find the system icon folders, and picks a theme and fallback only where
 * none resolves.
 */
#include "app/IconTheme.h"

#include <QIcon>
#include <QStandardPaths>

void UseSystemIconTheme() {
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList systemPaths = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    // Qt's own paths keep their place first. System folders are appended once each, so calling
    // this again adds no duplicates.
    for (const QString &path : systemPaths)
        if (!paths.contains(path))
            paths << path;
    QIcon::setThemeSearchPaths(paths);
    // A theme without the basic icons (none, or bare hicolor) gives way.
    if (!QIcon::hasThemeIcon(QStringLiteral("folder")))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    // A fallback theme that is already set is kept.
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
}
