/*
 * Maps file extensions to image indexes and type names. IconOfExtension builds the shared cache on
 * first use. Build adds drive at 0 and folder at 1. An extension is looked up by its case-folded
 * key; on a miss its image comes from the system icon, then the MIME type's theme icon, then the
 * built-in picture, and is appended. Append keeps each key's position equal to its image index.
 * TypeNameOf keeps its own mutex-guarded table, filled from the system name, the MIME comment or a
 * fallback text.
 */
#include "browse/uIconCache.h"

#include "platform/ImageList.h"
#include "platform/ShellFileInfo.h"

#include <QIcon>
#include <QLocale>
#include <QMimeDatabase>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this file-level function.
static void InitBrowseResources() { Q_INIT_RESOURCE(browse); }

namespace {

// Every entry of a report does not exist on disk: the type comes from the
// name alone.
QList<QMimeType> MimeTypesOf(const QString &extension) {
    // A static local, so the MIME database is set up only once.
    static const QMimeDatabase db;
    if (extension.isEmpty())
        return {};
    // An extension stands for any file that ends with it; a dotless key is a whole name.
    const QString probe = extension.startsWith(u'.') ? QStringLiteral("x") + extension : extension;
    return db.mimeTypesForFileName(probe);
}

QPixmap ThemePixmap(const QStringList &iconNames, int size) {
    // The first name with a usable pixmap wins. Empty names, such as a missing generic icon name,
    // are skipped.
    for (const QString &name : iconNames) {
        if (name.isEmpty())
            continue;
        const QIcon icon = QIcon::fromTheme(name);
        if (!icon.isNull()) {
            const QPixmap pixmap = icon.pixmap(size, size);
            if (!pixmap.isNull())
                return pixmap;
        }
    }
    return QPixmap();
}

} // namespace

QPixmap BuiltInPicture(const QString &name, int size) {
    // The static initialiser registers the resources once, even with several threads.
    static const bool loaded = (InitBrowseResources(), true);
    Q_UNUSED(loaded);
    QSvgRenderer renderer(QStringLiteral(":/browse/icons/%1.svg").arg(name));
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    // An unknown picture still gives a transparent pixmap of the asked size.
    if (!renderer.isValid())
        return pixmap;
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

int TIconCache::Append(const QString &key, const QPixmap &image, ImageList &itemImages) {
    const int index = itemImages.Add(image);
    // Keep the cache position equal to the image index even if the list
    // was handed over with images in it.
    while (m_keys.size() < index)
        m_keys.append(QString());
    m_keys.append(key);
    // Case-folded, so ".JPG" and ".jpg" share one image; m_keys keeps the key as it was given.
    m_index.insert(key.toCaseFolded(), index);
    return index;
}

void TIconCache::Build(ImageList &itemImages) {
    // Emptied first so that drive gets index 0 and folder index 1 (kDriveImage, kFolderImage).
    itemImages.Clear();
    m_keys.clear();
    m_index.clear();
    QPixmap drive = SystemDriveIcon();
    if (drive.isNull())
        drive = ThemePixmap({QStringLiteral("drive-harddisk")}, itemImages.Size().width());
    if (drive.isNull())
        drive = BuiltInPicture(QStringLiteral("drive"));
    Append(QStringLiteral("drive"), drive, itemImages);
    QPixmap folder = SystemFolderIcon();
    if (folder.isNull())
        folder = ThemePixmap({QStringLiteral("folder")}, itemImages.Size().width());
    if (folder.isNull())
        folder = BuiltInPicture(QStringLiteral("folder"));
    Append(QStringLiteral("folder"), folder, itemImages);
}

int TIconCache::IconOfExtension(const QString &extension, ImageList &itemImages) {
    // No keys means Build has not run yet for this image list.
    if (m_keys.isEmpty())
        Build(itemImages);
    const auto found = m_index.constFind(extension.toCaseFolded());
    if (found != m_index.constEnd())
        return found.value();
    QPixmap image = SystemFileIcon(extension);
    // The MIME database is consulted only when the system gives no icon.
    const QList<QMimeType> types = image.isNull() ? MimeTypesOf(extension) : QList<QMimeType>();
    if (!types.isEmpty())
        image = ThemePixmap({types.first().iconName(), types.first().genericIconName()},
                            itemImages.Size().width());
    if (image.isNull())
        image = BuiltInPicture(QStringLiteral("file"));
    // A failed lookup is cached with the built-in picture, so the extension is not looked up
    // again.
    return Append(extension, image, itemImages);
}

TIconCache &SharedIconCache() {
    static TIconCache cache;
    return cache;
}

void BuildIconCache(ImageList &itemImages) { SharedIconCache().Build(itemImages); }

int IconOfExtension(const QString &extension, ImageList &itemImages) {
    return SharedIconCache().IconOfExtension(extension, itemImages);
}

QString FallbackTypeName(const QString &extension, const QLocale &locale) {
    // As the system names a type it does not know, in the user's language.
    if (locale.language() == QLocale::Russian)
        return extension.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл «%1»").arg(extension);
    return extension.isEmpty() ? QStringLiteral("file") : extension + QStringLiteral(" file");
}

QString TypeNameOf(const QString &extension) {
    // Asked for every visible cell on every paint and by every comparison
    // of a Type sort: remember the answers.
    static QMutex mutex;
    static QHash<QString, QString> names;
    const QString key = extension.toCaseFolded();
    {
        QMutexLocker lock(&mutex);
        const auto found = names.constFind(key);
        if (found != names.constEnd())
            return found.value();
    }
    // Looked up outside the lock, so a slow system query does not hold up other threads. Two
    // threads may look up the same key, and the later insert stays.
    QString name = SystemTypeName(extension);
    const QList<QMimeType> types = name.isEmpty() ? MimeTypesOf(extension) : QList<QMimeType>();
    if (!types.isEmpty())
        name = types.first().comment();
    if (name.isEmpty()) {
        // ".xyz" becomes "XYZ" and so "XYZ file". An empty extension, "." alone or a dotless name
        // gives plain "file".
        const bool dotted = extension.startsWith(u'.') && extension.size() > 1;
        name = FallbackTypeName(dotted ? extension.mid(1).toUpper() : QString(), QLocale());
    }
    QMutexLocker lock(&mutex);
    names.insert(key, name);
    return name;
}
