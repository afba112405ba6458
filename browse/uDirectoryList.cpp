#include "browse/uDirectoryList.h"

#include "browse/uIconCache.h"
#include "report/uCheckHelper.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {
std::atomic<int> g_liveRecords{0};

QString BoolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The name's header: its length in units, times two, plus one for UTF-16.
size_t NameHeaderSize(quint64 value) {
    size_t bytes = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++bytes;
    }
    return bytes;
}

bool FitsLatin1(QStringView name) {
    for (const QChar c : name)
        if (c.unicode() > 0xff)
            return false;
    return true;
}
} // namespace

std::unique_ptr<TDirectoryList> TDirectoryList::Make(sqlite3 *db, QStringView name, qint64 id, qint64 id_parent,
                                                     qint64 size, bool isFolder, bool isDeleted, qint32 f_attr,
                                                     double f_create, double f_update, double f_access) {
    const auto length = static_cast<quint64>(name.size());
    const bool wide = !FitsLatin1(name);
    const quint64 header = length * 2 + (wide ? 1 : 0);
    size_t offset = NameHeaderSize(header);
    if (wide)
        offset += offset % 2;
    const size_t bytes = sizeof(TDirectoryList) + offset + size_t(length) * (wide ? sizeof(char16_t) : 1);
    void *memory = std::malloc(bytes);
    if (!memory)
        throw std::bad_alloc();
    // The constructor catches what its probe throws, so it cannot leak the block.
    auto *record = new (memory)
        TDirectoryList(db, id, id_parent, size, isFolder, isDeleted, f_attr, f_create, f_update, f_access);
    auto *out = reinterpret_cast<unsigned char *>(record + 1);
    for (quint64 value = header;; value >>= 7) {
        *out++ = static_cast<unsigned char>((value & 0x7f) | (value >= 0x80 ? 0x80 : 0));
        if (value < 0x80)
            break;
    }
    out = reinterpret_cast<unsigned char *>(record + 1) + offset;
    if (wide) {
        std::memcpy(out, name.utf16(), size_t(length) * sizeof(char16_t));
    } else {
        for (const QChar c : name)
            *out++ = static_cast<unsigned char>(c.unicode());
    }
    return std::unique_ptr<TDirectoryList>(record);
}

void TDirectoryList::operator delete(void *memory) { std::free(memory); }

TDirectoryList::TDirectoryList(sqlite3 *db, qint64 id_, qint64 id_parent_, qint64 size_, bool isFolder_,
                               bool isDeleted_, qint32 f_attr_, double f_create_, double f_update_,
                               double f_access_)
    : id(id_), id_parent(id_parent_), size(size_), f_create(f_create_), f_update(f_update_), f_access(f_access_),
      folderNode(nullptr), f_attr(f_attr_), im_ind(id_ == kReportRootId || id_ == kSelectAllId ? 0 : -1),
      hasComment(-1), isFolder(isFolder_), isDeleted(isDeleted_) {
    ++g_liveRecords;
    QString comment;
    try {
        hasComment = (db && ReadComment(db, id, comment)) ? 1 : 0;
    } catch (...) {
        hasComment = 0; // a failed probe reads as no comment
    }
}

QAnyStringView TDirectoryList::Name() const {
    const unsigned char *in = NameBytes();
    quint64 header = 0;
    size_t offset = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char byte = in[offset++];
        header |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            break;
    }
    const auto length = static_cast<qsizetype>(header >> 1);
    if (header & 1) {
        offset += offset % 2;
        return QStringView(reinterpret_cast<const char16_t *>(in + offset), length);
    }
    return QLatin1StringView(reinterpret_cast<const char *>(in + offset), length);
}

TDirectoryList::~TDirectoryList() {
    ReleaseChildren();
    --g_liveRecords;
}

TDirectoryChildren *TDirectoryList::ReleasedMark() {
    static TDirectoryChildren mark;
    return &mark;
}

TDirectoryChildren &TDirectoryList::Children() {
    if (!m_children || m_children == ReleasedMark())
        m_children = new TDirectoryChildren();
    return *m_children;
}

void TDirectoryList::ReleaseChildren() {
    TDirectoryChildren *list = m_children;
    m_children = ReleasedMark();
    // Children first, then the list, as the owner of the records.
    if (list && list != ReleasedMark())
        delete list;
}

int TDirectoryList::ImageIndex(ImageList &itemImages) {
    if (im_ind != -1)
        return im_ind;
    const int index = isFolder ? kFolderImage : IconOfExtension(ExtensionOf(Name()), itemImages);
    if (index >= 0 && index <= std::numeric_limits<qint16>::max())
        im_ind = static_cast<qint16>(index);
    return index;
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

static_assert(sizeof(void *) != 8 || sizeof(TDirectoryList) == 72, "a record grew");
