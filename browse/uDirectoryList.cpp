#include "browse/uDirectoryList.h"

#include "browse/uIconCache.h"
#include "report/uCheckHelper.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
std::atomic<int> g_liveRecords{0};

QString BoolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

std::unique_ptr<TDirectoryList> TDirectoryList::Make(sqlite3 *db, QStringView name, qint64 id, qint64 id_parent,
                                                     qint64 size, bool isFolder, bool isDeleted, qint32 f_attr,
                                                     double f_create, double f_update, double f_access) {
    // A report's text is at most a billion bytes, so the length fits.
    const auto length = static_cast<quint32>(name.size());
    void *memory = std::malloc(sizeof(TDirectoryList) + size_t{length} * sizeof(char16_t));
    if (!memory)
        throw std::bad_alloc();
    // The constructor catches what its probe throws, so it cannot leak the block.
    auto *record = new (memory)
        TDirectoryList(db, length, id, id_parent, size, isFolder, isDeleted, f_attr, f_create, f_update, f_access);
    if (length)
        std::memcpy(record->NameUnits(), name.utf16(), size_t{length} * sizeof(char16_t));
    return std::unique_ptr<TDirectoryList>(record);
}

void TDirectoryList::operator delete(void *memory) { std::free(memory); }

TDirectoryList::TDirectoryList(sqlite3 *db, quint32 nameLength, qint64 id_, qint64 id_parent_, qint64 size_,
                               bool isFolder_, bool isDeleted_, qint32 f_attr_, double f_create_, double f_update_,
                               double f_access_)
    : id(id_), id_parent(id_parent_), size(size_), f_create(f_create_), f_update(f_update_), f_access(f_access_),
      folderNode(nullptr), im_ind(id_ == kReportRootId || id_ == kSelectAllId ? 0 : -1), f_attr(f_attr_),
      hasComment(-1), isFolder(isFolder_), isDeleted(isDeleted_), m_nameLength(nameLength) {
    ++g_liveRecords;
    QString comment;
    try {
        hasComment = (db && ReadComment(db, id, comment)) ? 1 : 0;
    } catch (...) {
        hasComment = 0; // a failed probe reads as no comment
    }
}

QStringView TDirectoryList::Name() const { return QStringView(NameUnits(), qsizetype{m_nameLength}); }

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
        im_ind = isFolder ? kFolderImage : IconOfExtension(ExtensionOf(Name()), itemImages);
    return im_ind;
}

QString TDirectoryList::PropertyText(const QString &componentName, const QString &prefix,
                                     const QString &suffix) const {
    if (!componentName.startsWith(prefix) || !componentName.endsWith(suffix) ||
        componentName.size() < prefix.size() + suffix.size())
        return QString();
    const QString key = componentName.mid(prefix.size(), componentName.size() - prefix.size() - suffix.size());
    if (key == u"name")
        return Name().toString();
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

static_assert(sizeof(void *) != 8 || sizeof(TDirectoryList) == 80, "a record grew");
