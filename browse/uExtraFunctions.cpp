/*
 * Supplies the text, image and order of a record for both views. FileListText and NodeImageIndex
 * catch std::exception and answer "Error" or -1, so a view callback never throws. CompareRecords
 * orders two records by one column and serves as the file-list sort key.
 */
#include "browse/uExtraFunctions.h"

#include <exception>

QStringList FileListCaptions() {
    return {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Create"),
            QStringLiteral("Update"), QStringLiteral("Access"), QStringLiteral("Type")};
}

QString SizeText(qint64 bytes) { return QString::number(SizeInKb(bytes)) + QStringLiteral(" KB"); }

QString FileListText(const TDirectoryList *record, int column) {
    // Built once, not on every failed read.
    static const QString error = QStringLiteral("Error");
    if (!record)
        return error;
    // The select-all row heads a page: it has a name and nothing else.
    if (record->id == kSelectAllId && column != 0)
        return QString();
    try {
        switch (column) {
        case 0: return record->Name().toString();
        case 1: return SizeText(record->size);
        case 2: return DateTimeText(record->f_create);
        case 3: return DateTimeText(record->f_update);
        case 4: return DateTimeText(record->f_access);
        // Each call asks TypeNameOf, which remembers its answer per extension.
        case 5: return record->isFolder ? QStringLiteral("folder") : TypeNameOf(ExtensionOf(record->Name()));
        default: return QString();
        }
    } catch (const std::exception &) {
        return error; // a tree callback never raises
    }
}

QString FolderTreeText(const TDirectoryList *record) {
    return record ? record->Name().toString() : QStringLiteral("Error");
}

int NodeImageIndex(TDirectoryList *record, int column, ImageList &itemImages) {
    if (!record || column != 0)
        return -1;
    try {
        return record->ImageIndex(itemImages);
    } catch (const std::exception &) {
        return -1;
    }
}

// For example, 45000.25 becomes "45000.25". The date columns are compared through this text.
QString DayNumberSortText(double day) { return QString::number(day, 'g', 15); }

namespace {
// Compares instead of subtracting, so sizes far apart cannot overflow an int result.
template <typename T> int Sign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }
} // namespace

int CompareRecords(const TDirectoryList *a, const TDirectoryList *b, int column) {
    // Null records compare equal, so a stable sort leaves them where they were.
    if (!a || !b)
        return 0;
    switch (column) {
    case 0: return CompareNames(a->Name(), b->Name());
    case 1: return Sign(a->size, b->size);
    case 2: return CompareNames(DayNumberSortText(a->f_create), DayNumberSortText(b->f_create));
    case 3: return CompareNames(DayNumberSortText(a->f_update), DayNumberSortText(b->f_update));
    case 4: return CompareNames(DayNumberSortText(a->f_access), DayNumberSortText(b->f_access));
    case 5:
        // In ascending Type order, folders come after files, and two folders compare equal.
        if (a->isFolder || b->isFolder)
            return a->isFolder == b->isFolder ? 0 : (a->isFolder ? 1 : -1);
        return CompareNames(TypeNameOf(ExtensionOf(a->Name())), TypeNameOf(ExtensionOf(b->Name())));
    default: return 0;
    }
}
