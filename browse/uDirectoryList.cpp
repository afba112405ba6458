/*
 * Builds each tree record as one variable-size block: the fixed record, then for a folder a slot
 * holding its children list, then a 7-bit-per-byte header (name length times two, plus one for
 * UTF-16) and the name as Latin-1 bytes or UTF-16 units. Make sizes and fills the block, and Name
 * and BlockBytes read the header back. The destroying delete frees exactly BlockBytes. Files have
 * no slot, so a file given children keeps its list in a shared, mutex-guarded map.
 */
#include "browse/uDirectoryList.h"

#include "browse/uIconCache.h"
#include "browse/uRecordMemory.h"
#include "platform/CheckTree.h"
#include "report/uCheckHelper.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {
// Raised in each constructor and lowered in each destructor; LiveCount returns it.
std::atomic<int> g_liveRecords{0};

// The name's header: its length in units, times two, plus one for UTF-16.
size_t NameHeaderSize(quint64 value) {
    // Seven bits per byte: a header of 100 takes one byte, and 300 (a 150-unit Latin-1 name) takes
    // two, since 300 >> 7 is 2.
    size_t bytes = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++bytes;
    }
    return bytes;
}

// A folder's list pointer sits right behind its record.
constexpr size_t kListBytes = sizeof(TDirectoryChildren *);

// The lists of files that were given children: a broken parent link in a
// damaged report can point at a file.
struct FileChildLists {
    std::mutex mutex;
    std::unordered_map<const TDirectoryList *, TDirectoryChildren *> lists;
    // Mirrors lists.size() after each change, so ChildrenList and ForgetFileChildren skip the
    // mutex while no file has a list.
    std::atomic<size_t> count{0};
};

FileChildLists &FileChildren() {
    static FileChildLists *lists = new FileChildLists; // records may outlive the statics
    return *lists;
}

// One unit above 0xff makes the whole name UTF-16; otherwise each unit is kept as one byte.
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
    // The low bit flags UTF-16: "abc" gives 6, and a two-unit name with a unit above 0xff gives 5.
    const quint64 header = length * 2 + (wide ? 1 : 0);
    const size_t list = isFolder ? kListBytes : 0;
    size_t offset = NameHeaderSize(header);
    // Pads the UTF-16 units to an even offset from the start of the name area: a one-byte header
    // gives offset 2, a three-byte one 4.
    if (wide)
        offset += offset % 2;
    const size_t bytes = sizeof(TDirectoryList) + list + offset + size_t(length) * (wide ? sizeof(char16_t) : 1);
    void *memory = AllocateRecordMemory(bytes);
    if (list) {
        TDirectoryChildren *none = nullptr;
        // The slot behind a 60-byte record with alignment 4 need not be pointer-aligned, so it is
        // written and read with memcpy; it starts null.
        std::memcpy(static_cast<unsigned char *>(memory) + sizeof(TDirectoryList), &none, kListBytes);
    }
    // The constructor catches what its probe throws, so it cannot leak the block.
    auto *record = new (memory)
        TDirectoryList(db, id, id_parent, size, isFolder, isDeleted, f_attr, f_create, f_update, f_access);
    auto *out = reinterpret_cast<unsigned char *>(record + 1) + list;
    // Low seven bits first, with the high bit set on every byte but the last; ReadNameHeader
    // undoes this.
    for (quint64 value = header;; value >>= 7) {
        *out++ = static_cast<unsigned char>((value & 0x7f) | (value >= 0x80 ? 0x80 : 0));
        if (value < 0x80)
            break;
    }
    out = reinterpret_cast<unsigned char *>(record + 1) + list + offset;
    if (wide) {
        std::memcpy(out, name.utf16(), size_t(length) * sizeof(char16_t));
    } else {
        for (const QChar c : name)
            *out++ = static_cast<unsigned char>(c.unicode());
    }
    return std::unique_ptr<TDirectoryList>(record);
}

void TDirectoryList::operator delete(TDirectoryList *record, std::destroying_delete_t) {
    // The block's size is read from the name header while the record is still alive, and that same
    // size goes to FreeRecordMemory.
    const size_t bytes = record->BlockBytes();
    record->~TDirectoryList();
    FreeRecordMemory(record, bytes);
}

TDirectoryList::TDirectoryList(sqlite3 *db, qint64 id_, qint64 id_parent_, qint64 size_, bool isFolder_,
                               bool isDeleted_, qint32 f_attr_, double f_create_, double f_update_,
                               double f_access_)
    : id(id_), id_parent(id_parent_), size(size_), f_create(f_create_), f_update(f_update_), f_access(f_access_),
      f_attr(f_attr_), im_ind(id_ == kReportRootId || id_ == kSelectAllId ? 0 : -1),
      hasComment(-1), isFolder(isFolder_), isDeleted(isDeleted_) {
    ++g_liveRecords;
    QString comment;
    try {
        hasComment = (db && ReadComment(db, id, comment)) ? 1 : 0;
    } catch (...) {
        hasComment = 0; // a failed probe reads as no comment
    }
}

namespace {
// The name's header at in: its value and the offset of the first unit.
quint64 ReadNameHeader(const unsigned char *in, size_t &offset) {
    quint64 header = 0;
    offset = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char byte = in[offset++];
        header |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            break;
    }
    // Same padding rule as Make, keyed on the header's UTF-16 bit.
    if (header & 1)
        offset += offset % 2;
    return header;
}
} // namespace

const unsigned char *TDirectoryList::NameBytes() const {
    return reinterpret_cast<const unsigned char *>(this + 1) + (isFolder ? kListBytes : 0);
}

size_t TDirectoryList::BlockBytes() const {
    size_t offset = 0;
    const quint64 header = ReadNameHeader(NameBytes(), offset);
    // Recomputes Make's size: a Latin-1 file named "abc" has header 6, offset 1 and 3 units, so
    // sizeof(TDirectoryList) + 4.
    const size_t units = size_t(header >> 1) * ((header & 1) ? sizeof(char16_t) : 1);
    return sizeof(TDirectoryList) + (isFolder ? kListBytes : 0) + offset + units;
}

QAnyStringView TDirectoryList::Name() const {
    const unsigned char *in = NameBytes();
    size_t offset = 0;
    const quint64 header = ReadNameHeader(in, offset);
    const auto length = static_cast<qsizetype>(header >> 1);
    // Both views point into the block, so the name lives only as long as the record.
    if (header & 1)
        return QStringView(reinterpret_cast<const char16_t *>(in + offset), length);
    return QLatin1StringView(reinterpret_cast<const char *>(in + offset), length);
}

TDirectoryList::~TDirectoryList() {
    // Releasing a file's list stores the sentinel in the shared map, so the file's entry is erased
    // after it.
    ReleaseChildren();
    if (!isFolder)
        ForgetFileChildren();
    --g_liveRecords;
}

TDirectoryChildren *TDirectoryList::ChildrenList() const {
    if (isFolder) {
        TDirectoryChildren *list = nullptr;
        std::memcpy(&list, reinterpret_cast<const unsigned char *>(this + 1), kListBytes);
        return list;
    }
    FileChildLists &files = FileChildren();
    // An empty map means no file has a list, so the mutex is not taken.
    if (files.count.load() == 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(files.mutex);
    const auto found = files.lists.find(this);
    return found == files.lists.end() ? nullptr : found->second;
}

void TDirectoryList::SetChildrenList(TDirectoryChildren *list) {
    if (isFolder) {
        std::memcpy(reinterpret_cast<unsigned char *>(this + 1), &list, kListBytes);
        return;
    }
    FileChildLists &files = FileChildren();
    std::lock_guard<std::mutex> lock(files.mutex);
    files.lists[this] = list;
    files.count.store(files.lists.size());
}

void TDirectoryList::ForgetFileChildren() {
    FileChildLists &files = FileChildren();
    if (files.count.load() == 0)
        return;
    std::lock_guard<std::mutex> lock(files.mutex);
    files.lists.erase(this);
    files.count.store(files.lists.size());
}

CheckNode *TDirectoryList::FolderNode(const CheckTree &folderTree) const {
    return folderTree.NodeAt(m_folderNode);
}

void TDirectoryList::SetFolderNode(CheckNode *node) { m_folderNode = CheckTree::LinkOf(node); }

// A shared static object whose address marks a released list, telling it apart from a list never
// made (null); it is never deleted.
TDirectoryChildren *TDirectoryList::ReleasedMark() {
    static TDirectoryChildren mark;
    return &mark;
}

TDirectoryChildren &TDirectoryList::Children() {
    TDirectoryChildren *list = ChildrenList();
    // Made on first use, and made anew after a release.
    if (!list || list == ReleasedMark()) {
        list = new TDirectoryChildren();
        SetChildrenList(list);
    }
    return *list;
}

void TDirectoryList::ReleaseChildren() {
    TDirectoryChildren *list = ChildrenList();
    // A file that never had a list gets no entry in the table.
    if (!list && !isFolder)
        return;
    // The sentinel goes in before the delete, so the record no longer points at the list while it
    // is freed.
    SetChildrenList(ReleasedMark());
    // Children first, then the list, as the owner of the records.
    if (list && list != ReleasedMark())
        delete list;
}

int TDirectoryList::ImageIndex(ImageList &itemImages) {
    if (im_ind != -1)
        return im_ind;
    const int index = isFolder ? kFolderImage : IconOfExtension(ExtensionOf(Name()), itemImages);
    // im_ind is a qint16 where -1 means not yet known, so only indexes 0 to 32767 are cached;
    // others are recomputed on each call.
    if (index >= 0 && index <= std::numeric_limits<qint16>::max())
        im_ind = static_cast<qint16>(index);
    return index;
}

int TDirectoryList::LiveCount() { return g_liveRecords.load(); }

// Make and BlockBytes place the slot and name right after these 60 bytes.
static_assert(sizeof(TDirectoryList) == 60 && alignof(TDirectoryList) == 4, "a record grew");
