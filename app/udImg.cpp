#include "app/udImg.h"

#include <QIcon>
#include <QPainter>

void InitAppResources() {
    // The resources live in a static library, so they must be named once.
    static const bool done = [] {
        Q_INIT_RESOURCE(app);
        return true;
    }();
    (void)done;
}

namespace {
// Fills list up to index - 1 with empty slots, then adds the picture at index.
void PlaceAt(ImageList &list, int index, const QString &resource) {
    while (list.Count() < index)
        list.Add(QPixmap());
    list.Add(QIcon(resource).pixmap(list.Size()));
}
} // namespace

TdmImg::TdmImg() {
    InitAppResources();
    PlaceAt(ilObjType, kDeletedImage, QStringLiteral(":/app/icons/deleted.svg"));
    PlaceAt(ilFantom, kCommentImage, QStringLiteral(":/app/icons/comment.svg"));
}

void TdmImg::DrawOverlay(QPainter &painter, int x, int y, int index) const {
    if (index < 0)
        return;
    const QPixmap image = ilFantom.At(index);
    if (!image.isNull())
        painter.drawPixmap(x - 2, y - 7, image);
}

TdmImg &dmImg() {
    static TdmImg instance;
    return instance;
}
