#pragma once
// What the two trees show for a node record: column texts, images, order,
// plus the icon cache, the header-click sort and the item decorations.
#include "browse/uDirectoryList.h"
#include "browse/uFileListSort.h"
#include "browse/uIconCache.h"
#include "browse/uItemDecoration.h"
#include "browse/uTextHelpers.h"

#include <QStringList>

class ImageList;

// Header captions of the file list, columns 0 to 5.
QStringList FileListCaptions();

// Cell text of the file list; "Error" when the record cannot be read.
QString FileListText(const TDirectoryList *record, int column);
// Text of a folder-tree node: the name; "Error" when the record cannot be read.
QString FolderTreeText(const TDirectoryList *record);
// Image of a node; the file list asks with its column and gets one in
// column 0 only (the folder tree asks with column 0). -1: no image.
int NodeImageIndex(TDirectoryList *record, int column, ImageList &itemImages);

// Size column text: kilobytes rounded up with " KB".
QString SizeText(qint64 bytes);
// A date-time as the shortest decimal text of up to 15 significant digits.
QString DayNumberSortText(double day);

// Order of two records by file-list column: negative puts a first in
// ascending order. Unreadable records compare equal.
int CompareRecords(const TDirectoryList *a, const TDirectoryList *b, int column);
