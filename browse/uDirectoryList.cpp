#include "browse/uDirectoryList.h"

#include "browse/uIconCache.h"
#include "report/uCheckHelper.h"

#include <atomic>
#include <exception>

namespace {
std::atomic<int> g_liveRecords{0};

QString BoolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

TDirectoryList::TDirectoryList(sqlite3 *db, const QString &name_, qint64 id_, qint64 id_parent_,
                               qint64 size_, bool isFolder_, bool isDeleted_, qint32 f_attr_,
                               double f_create_, double f_update_, double f_access_)
    : name(name_), id(id_), id_parent(id_parent_), size(size_), f_create(f_create_), f_update(f_update_),
      f_access(f_access_), folderNode(nullptr), im_ind(id_ == kReportRootId || id_ == kSelectAllId ? 0 : -1),
      f_attr(f_attr_), hasComment(-1), isFolder(isFolder_), isDeleted(isDeleted_) {
    ++g_liveRecords;
    QString comment;
    try {
        hasComment = (db && ReadComment(db, id, comment)) ? 1 : 0;
    } catch (const std::exception &) {
        hasComment = 0; // a failed probe reads as no comment
    }
}

TDirectoryList::~TDirectoryList() {
    ReleaseChildren();
    --g_liveRecords;
}

TDirectoryChildren &TDirectoryList::Children() {
    m_released = false;
    if (!children)
        children = std::make_unique<TDirectoryChildren>();
    return *children;
}

void TDirectoryList::ReleaseChildren() {
    m_released = true;
    if (!children)
        return;
    // Children first, then the list, as the owner of the records.
    children->clear();
    children.reset();
}

int TDirectoryList::ImageIndex(ImageList &itemImages) {
    if (im_ind == -1)
        im_ind = isFolder ? kFolderImage : IconOfExtension(ExtensionOf(name), itemImages);
    return im_ind;
}

QString TDirectoryList::PropertyText(const QString &componentName, const QString &prefix,
                                     const QString &suffix) const {
    if (!componentName.startsWith(prefix) || !componentName.endsWith(suffix) ||
        componentName.size() < prefix.size() + suffix.size())
        return QString();
    const QString key = componentName.mid(prefix.size(), componentName.size() - prefix.size() - suffix.size());
    if (key == u"name")
        return name;
    if (key == u"id")
        return QString::number(id);
    if (key == u"id_parent")
        return QString::number(id_parent);
    if (key == u"size")
        return QString::number(SizeInKb(size));
    if (key == u"isFolder")
        return BoolText(isFolder);
    if (key == u"isDeleted")
        return BoolText(isDeleted);
    if (key == u"f_attr")
        return QString::number(f_attr);
    if (key == u"f_create")
        return DateTimeText(f_create);
    if (key == u"f_update")
        return DateTimeText(f_update);
    if (key == u"f_access")
        return DateTimeText(f_access);
    if (key == u"im_ind")
        return QString::number(im_ind);
    return QString();
}

int TDirectoryList::LiveCount() { return g_liveRecords.load(); }
