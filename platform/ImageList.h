/*
 * Keeps small pixmaps in the order they were added, each scaled to one fixed size with its aspect
 * ratio kept, and hands back their indexes; At returns a null pixmap for any index out of range,
 * so -1 works as "no image".
 */
#pragma once
// A growable list of small images addressed by index, shared by both views.
#include <QList>
#include <QPixmap>

class ImageList {
public:
    explicit ImageList(QSize size = QSize(16, 16)) : m_size(size) {}
    // A null image is stored as a null entry so that indexes stay in step; the new entry's index
    // is returned.
    int Add(const QPixmap &image) {
        m_images.append(image.isNull() ? QPixmap() : image.scaled(m_size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        return static_cast<int>(m_images.size()) - 1;
    }
    QPixmap At(int index) const {
        return index >= 0 && index < m_images.size() ? m_images.at(index) : QPixmap();
    }
    int Count() const { return static_cast<int>(m_images.size()); }
    // Every index handed out before this call stops being valid.
    void Clear() { m_images.clear(); }
    QSize Size() const { return m_size; }

private:
    QSize m_size;
    QList<QPixmap> m_images;
};
