#pragma once
// The node record behind every node of both views, and the owned tree of
// loaded records (the directory list) whose root stands for the report.
#include "browse/uReportDate.h"
#include "browse/uTextHelpers.h"
#include "report/SqliteHandles.h"
#include "report/TreeRow.h"

#include <QAnyStringView>
#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <memory>
#include <new>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct CheckNode;
class CheckTree;
class ImageList;

// The synthetic folder that stands for the whole report.
constexpr qint64 kReportRootId = -1;
// The pseudo record heading a page of search results (FFFFEFFF, high half zero).
constexpr qint64 kSelectAllId = 4294963199LL;

// A damaged report's row with the root's identifier would be the whole
// report: its mark is the root's and its children are the top level. Such
// rows are left out of every list.
constexpr bool IsReservedRowId(qint64 id) { return id == kReportRootId; }

class TDirectoryList;
using TDirectoryChildren = std::vector<std::unique_ptr<TDirectoryList>>;

// Packed to 4 bytes: a record and its name then take 76 bytes for a
// typical file, where 8-byte alignment would round it up to 80. Its 8-byte
// fields may sit at a 4-byte address, so they are read by value: declared
// packed, the compiler copies a field bound to a const reference, refuses
// any other reference and, by the pragma, any code that sees the record
// taking a field's address.
#pragma GCC diagnostic error "-Waddress-of-packed-member"
class __attribute__((packed, aligned(4))) TDirectoryList {
public:
    // A record with its name right behind it, in one block: a large folder
    // holds a million records. A name whose characters all fit in a byte
    // (most names on a drive) keeps a byte per character. Resolves
    // hasComment at once with a comment probe on db; without a connection
    // the record has no comment.
    static std::unique_ptr<TDirectoryList> Make(sqlite3 *db, QStringView name, qint64 id, qint64 id_parent,
                                                qint64 size, bool isFolder, bool isDeleted, qint32 f_attr,
                                                double f_create, double f_update, double f_access);
    ~TDirectoryList();
    TDirectoryList(const TDirectoryList &) = delete;
    TDirectoryList &operator=(const TDirectoryList &) = delete;
    // The block came from Make, sized by the record's name.
    static void operator delete(TDirectoryList *record, std::destroying_delete_t);

    // Valid while the record lives; Name().toString() for a copy. Latin-1
    // or UTF-16, as stored.
    QAnyStringView Name() const;

    // The loaded children; an empty list is created when there is none.
    TDirectoryChildren &Children();
    // Destroys the children and drops the list; the next Children() is empty.
    void ReleaseChildren();
    bool HasChildrenList() const { return ChildrenList() != ReleasedMark(); }

    bool HasComment() const { return hasComment == 1; }
    void SetHasComment(bool flag) { hasComment = flag ? 1 : 0; }

    // The node that shows the record in folderTree; null for none (search
    // results have none).
    CheckNode *FolderNode(const CheckTree &folderTree) const;
    bool HasFolderNode() const { return m_folderNode != 0; }
    void SetFolderNode(CheckNode *node);

    // im_ind, determined on first need: 1 for a folder, else the icon cached
    // for the name's extension (main thread: it may add an image).
    int ImageIndex(ImageList &itemImages);

    // Records alive in the process (for leak checks and memory figures).
    static int LiveCount();

    // Laid out widest first, 60 bytes before the name.
    qint64 id;
    qint64 id_parent;
    qint64 size;
    double f_create;
    double f_update;
    double f_access;

private:
    // The folder-tree node by its 4-byte name in that tree; 0 for none.
    quint32 m_folderNode = 0;

public:
    qint32 f_attr;
    // -1 until determined; an icon past the range is looked up each time.
    qint16 im_ind;
    qint8 hasComment;
    // Set once when made, so that no thread writes the byte they share.
    bool isFolder : 1;
    bool isDeleted : 1;

private:
    TDirectoryList(sqlite3 *db, qint64 id, qint64 id_parent, qint64 size, bool isFolder, bool isDeleted,
                   qint32 f_attr, double f_create, double f_update, double f_access);
    static TDirectoryChildren *ReleasedMark();
    // The children's list: null until asked for, ReleasedMark() once
    // dropped. A folder keeps it right behind the record; a file, which
    // almost never has children, keeps it in a table beside the records.
    TDirectoryChildren *ChildrenList() const;
    void SetChildrenList(TDirectoryChildren *list);
    void ForgetFileChildren();
    // Behind the record (and a folder's list): the name's length in units,
    // times two, plus one when the units are UTF-16, as a base-128 number;
    // then the units, UTF-16 ones at an even address.
    const unsigned char *NameBytes() const;
    // What Make allocated for the record.
    size_t BlockBytes() const;
};

// The record a node refers to; null for no node.
TDirectoryList *RecordOfNode(const CheckTree &tree, CheckNode *node);

// A last child of parentNode (top level when null) with a tri-state check box
// and the record reference. folderNode is left alone.
CheckNode *AddNode(CheckTree &tree, CheckNode *parentNode, TDirectoryList *record);

// Whether the folder has a subfolder (the expand-button probe).
bool HasSubFolder(sqlite3 *db, qint64 id);

// The same probe compiled once for a loader's many folders.
class SubFolderProbe {
public:
    explicit SubFolderProbe(sqlite3 *db);
    bool Has(qint64 id);

private:
    SqliteStatement m_statement; // empty when it did not compile: no subfolder
};

// Hands record to parentRecord's children and gives it its folder-tree node:
// a folder visible with an expand button when it has subfolders, a file
// hidden. Returns the node. A loader passes its compiled probe.
CheckNode *AttachChild(TDirectoryList &parentRecord, sqlite3 *db, CheckTree &folderTree,
                       std::unique_ptr<TDirectoryList> record, CheckNode *parentNode,
                       SubFolderProbe *probe = nullptr);

// A record from the current row of a statement that selects the columns of
// select (report/TreeRow.h); a folder's size is its F_CHILDREN_SIZE. Null
// when the row has fewer columns or is the reserved root row.
std::unique_ptr<TDirectoryList> RecordFromRow(sqlite3 *db, sqlite3_stmt *row,
                                              TreeSelect select = TreeSelect::Folder);

// The report root named after the last part of the path (split at "/" and
// "\"), id -1, parent 0, times now; its comment probed on db.
std::unique_ptr<TDirectoryList> MakeReportRoot(sqlite3 *db, const QString &reportPath);

// Top-level node for the root, with its stored mark written directly.
CheckNode *AddReportRootNode(sqlite3 *db, CheckTree &folderTree, TDirectoryList &root);

// Re-reads the marks shown by the loaded folder-tree nodes along path
// (innermost first, -1 for the root) and below its innermost item; folders
// not in memory end the walk.
void RefreshMarksAlongPath(const QList<qint64> &path, CheckTree &folderTree, sqlite3 *db);
