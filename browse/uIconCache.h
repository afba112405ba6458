#pragma once
// Icons per file extension, cached per report, and type names of extensions.
// Main thread only for the icons (pixmaps); type names from any thread.
#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>

class ImageList;
class QLocale;

// The two fixed entries of every icon cache.
constexpr int kDriveImage = 0;
constexpr int kFolderImage = 1;

class TIconCache {
public:
    // Empties the image list and the cache, then adds "drive" and "folder".
    void Build(ImageList &itemImages);
    // The image of an extension (or whole dotless name), letter case
    // ignored; added with its cache entry on first use.
    int IconOfExtension(const QString &extension, ImageList &itemImages);
    int Count() const { return static_cast<int>(m_keys.size()); }
    QString KeyAt(int index) const { return m_keys.value(index); }

private:
    int Append(const QString &key, const QPixmap &image, ImageList &itemImages);

    QStringList m_keys; // position == image index
    QHash<QString, int> m_index; // case-folded key -> index
};

// The cache of the open report, rebuilt with its item image list.
TIconCache &SharedIconCache();
void BuildIconCache(ImageList &itemImages);
int IconOfExtension(const QString &extension, ImageList &itemImages);

// The project's own small pictures: "drive", "folder", "file", "comment".
QPixmap BuiltInPicture(const QString &name, int size = 16);

// The shell's type name of files with that extension (Windows), else the MIME
// type's comment; "file" when no
// type is known (an ".xyz" extension gives "XYZ file").
QString TypeNameOf(const QString &extension);

// The type name of an extension (without its dot, upper case; empty: none)
// that the system does not know, in the language of locale.
QString FallbackTypeName(const QString &extension, const QLocale &locale);
