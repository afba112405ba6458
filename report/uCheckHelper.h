#pragma once
// Marks and comments of the report: the mark statements of TCheck_Helper and
// the operations on check_and_comment_map. Identifiers are 64-bit throughout.
#include "report/SqliteHandles.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <functional>

// Stored marks: 0 unticked, 1 ticked, 2 partly ticked; any other stored
// value (NULL, a stray number) reads as unticked.
int StoredMark(int value);
// checked and checkForFolder in columns 0 and 1 of a row of kLookupMarkText,
// as StoredMark values: what the statements' "IS 1" and "= 2" find.
void ReadMarkColumns(sqlite3_stmt *row, int &mark, int &whole);

class TCheck_Helper {
public:
    explicit TCheck_Helper(sqlite3 *db);
    TCheck_Helper(const TCheck_Helper &) = delete;
    TCheck_Helper &operator=(const TCheck_Helper &) = delete;

    sqlite3 *connection() const { return m_db; }

    // Statements are compiled once and kept until the helper goes; every use
    // resets them, on every path, so none is left holding a read lock. A
    // statement whose step failed is compiled anew next time. Reads and
    // writes raise ESQLite3 when the database fails: a mark decided from a
    // failed read would be silently wrong.
    bool LookupMark(qint64 id, int &mark, int &whole) const;
    // Writes the item's row (one per item): checked and checkForFolder as
    // given; a new row takes the item's parent from the tree.
    void StoreRow(qint64 id, int mark, int whole);
    // A whole mark (ticked or unticked) for the item and every stored row
    // below it; a partly ticked item keeps its row's checkForFolder, or takes
    // inheritedWhole in a new row, so what it passes on does not change.
    // treeOnly as for PropagateDown.
    void StoreMark(int mark, qint64 id, int inheritedWhole = 0, bool treeOnly = false);
    // Gives a whole mark to every stored row below id, whether or not the
    // items in between have rows; the rows' checkForFolder follows. With
    // treeOnly the pass follows the tree's folders alone, which the caller
    // knows to reach the same rows (marks/uTreeOnlyPass.h).
    void PropagateDown(int mark, qint64 id, bool treeOnly = false);
    bool FindParent(qint64 id, qint64 &parent) const;
    qint64 ParentOf(qint64 id) const;
    bool HasUntickedChild(qint64 id) const;
    bool HasTickedChild(qint64 id) const;
    bool HasPartlyTickedChild(qint64 id) const;
    bool HasChildWithoutMark(qint64 id) const;
    bool IsTickedAsWhole(qint64 id) const;
    // The item's comment column (NULL reads as empty); false without a row,
    // and comment is then left as passed.
    bool LookupComment(qint64 id, QString &comment) const;
    // The mark and the comment column of the item's row in one read, as
    // LookupMark and LookupComment would give them; false without a row.
    bool LookupMarkAndComment(qint64 id, int &mark, int &whole, QString &comment) const;
    // Sets the comment of the item's existing row; false when it has none.
    bool StoreComment(qint64 id, const QString &comment);

    static constexpr const char *kUntickedChildText =
        "SELECT fileID FROM check_and_comment_map WHERE (id_parent = ? AND checked = 0) LIMIT 1;";
    static constexpr const char *kTickedChildText =
        "SELECT fileID FROM check_and_comment_map WHERE (id_parent = ? AND checked = 1) LIMIT 1;";
    static constexpr const char *kTickedAsWholeText =
        "SELECT checkForFolder FROM check_and_comment_map WHERE (fileID = ?) ;";
    static constexpr const char *kChildWithoutMarkText =
        "SELECT id_file                                    FROM struct_drive_table s"
        "                         WHERE (s.ID_PARENT = ? )"
        "                            AND NOT EXISTS (SELECT id_file"
        "                                    FROM check_and_comment_map c"
        "                      WHERE (c.fileID = s.ID_FILE) LIMIT 1) LIMIT 1;";
    static constexpr const char *kPartlyTickedChildText =
        "SELECT fileID FROM check_and_comment_map WHERE (id_parent = ? AND checked = 2 AND fileID <> -1) LIMIT 1;";
    static constexpr const char *kLookupMarkText =
        "SELECT checked, checkForFolder FROM check_and_comment_map WHERE (fileID = ?);";
    static constexpr const char *kUpdateMarkText =
        "UPDATE check_and_comment_map SET checked = ? , checkForFolder = ? WHERE (fileID = ?);";
    static constexpr const char *kInsertMarkText =
        "INSERT INTO check_and_comment_map(fileID, checked, checkForFolder, id_parent )VALUES (?, ?, ?, ?);";
    static constexpr const char *kParentText =
        "SELECT ID_PARENT FROM struct_drive_table WHERE( ID_FILE = ?);";
    // The root row is its own child by id_parent; asked about the root, the
    // unticked and ticked child questions leave it out.
    static constexpr const char *kRootUntickedChildText =
        "SELECT fileID FROM check_and_comment_map WHERE (id_parent = ? AND checked = 0 AND fileID <> -1) LIMIT 1;";
    static constexpr const char *kRootTickedChildText =
        "SELECT fileID FROM check_and_comment_map WHERE (id_parent = ? AND checked = 1 AND fileID <> -1) LIMIT 1;";

    static constexpr const char *kCommentText =
        "SELECT comment FROM check_and_comment_map WHERE (fileId = ? );";
    static constexpr const char *kMarkAndCommentText =
        "SELECT checked, checkForFolder, comment FROM check_and_comment_map WHERE (fileID = ?);";
    static constexpr const char *kStoreCommentText =
        "UPDATE check_and_comment_map SET comment = ? WHERE (fileID = ?);";
    // The downward pass: every row whose parent lies below the item, found
    // through the tree's folders and through rows whose parents have rows
    // (an item under a damaged link still has its row reached). A row's item
    // goes into below only when something hangs from it (a row, or a folder
    // of the tree): most rows are files, and each id in below costs a look
    // into the index for every row of the table. UNION keeps parent links
    // that form a cycle from looping. 1 = the mark, 2 = the item.
    // Rows that hold the mark already are left unwritten; each row written
    // is counted (kiln_row_written) for the busy window's progress.
    static constexpr const char *kDownwardUpdateText =
        "WITH RECURSIVE below(id) AS (SELECT ?2"
        " UNION SELECT s.ID_FILE FROM struct_drive_table s JOIN below b ON s.ID_PARENT = b.id"
        " WHERE s.IS_FOLDER = 1"
        " UNION SELECT c.fileID FROM check_and_comment_map c JOIN below b ON c.id_parent = b.id"
        " WHERE EXISTS (SELECT 1 FROM check_and_comment_map d WHERE d.id_parent = c.fileID)"
        " OR EXISTS (SELECT 1 FROM struct_drive_table t WHERE t.ID_PARENT = c.fileID AND t.IS_FOLDER = 1))"
        " UPDATE check_and_comment_map SET checked = ?1, checkForFolder = ?1"
        " WHERE id_parent IN below AND fileID <> ?2"
        " AND (checked IS NOT ?1 OR checkForFolder IS NOT ?1) AND kiln_row_written();";
    // The same pass where no marks row leads anywhere the folders do not.
    static constexpr const char *kTreeDownwardUpdateText =
        "WITH RECURSIVE below(id) AS (SELECT ?2"
        " UNION SELECT s.ID_FILE FROM struct_drive_table s JOIN below b ON s.ID_PARENT = b.id"
        " WHERE s.IS_FOLDER = 1)"
        " UPDATE check_and_comment_map SET checked = ?1, checkForFolder = ?1"
        " WHERE id_parent IN below AND fileID <> ?2"
        " AND (checked IS NOT ?1 OR checkForFolder IS NOT ?1) AND kiln_row_written();";
    // Everything lies below the root: one pass over the table.
    static constexpr const char *kRootDownwardUpdateText =
        "UPDATE check_and_comment_map SET checked = ?1, checkForFolder = ?1 WHERE fileID <> ?2"
        " AND (checked IS NOT ?1 OR checkForFolder IS NOT ?1) AND kiln_row_written();";
    // What the downward pass from ?1 reaches (folders and rows), counted up
    // to ?2 at most: reading stops there, so asking costs no more than that.
    static constexpr const char *kPassSizeText =
        "WITH RECURSIVE below(id) AS (SELECT ?1"
        " UNION SELECT s.ID_FILE FROM struct_drive_table s JOIN below b ON s.ID_PARENT = b.id"
        " WHERE s.IS_FOLDER = 1"
        " UNION SELECT c.fileID FROM check_and_comment_map c JOIN below b ON c.id_parent = b.id"
        " LIMIT ?2)"
        " SELECT count(*) FROM below;";
    static constexpr const char *kRootPassSizeText =
        "SELECT count(*) FROM (SELECT 1 FROM check_and_comment_map LIMIT ?2);";

    // How much a whole mark's downward pass from id reaches, counted up to
    // cap (the root: its marks rows). Raises ESQLite3.
    qint64 PassSize(qint64 id, qint64 cap) const;

private:
    enum Text : std::size_t {
        UntickedChild,
        TickedChild,
        RootUntickedChild,
        RootTickedChild,
        TickedAsWhole,
        ChildWithoutMark,
        PartlyTickedChild,
        LookupMarkRow,
        UpdateMark,
        InsertMark,
        Parent,
        CommentRow,
        MarkAndCommentRow,
        StoreCommentRow,
        DownwardUpdate,
        TreeDownwardUpdate,
        RootDownwardUpdate,
        PassReach,
        RootPassReach,
        TextCount
    };

    // The kept statement of the text, compiled when it is not yet; raises
    // ESQLite3 when it does not compile.
    SqliteStatement &Compiled(Text text) const;
    bool HasRow(Text text, qint64 id) const;
    // Steps a bound write to its end; raises ESQLite3.
    void RunWrite(Text text, const std::function<void(sqlite3_stmt *)> &bind);

    sqlite3 *m_db;
    mutable std::array<SqliteStatement, TextCount> m_kept;
};

// Rows the downward passes have written on any connection since the
// program started; a busy window shows the growth while a pass runs.
qint64 MarkRowsWritten();
// Lets the viewer's statements on db count their rows (kiln_row_written()).
void CountMarkRowsWritten(sqlite3 *db);

// The one helper of the open report: created on first use, re-created when
// asked for another connection, destroyed by FreeCheckHelper.
TCheck_Helper &SharedCheckHelper(sqlite3 *db);
void FreeCheckHelper();

// The item's stored mark; false when it has no row or the read failed.
bool ReadStoredMark(sqlite3 *db, qint64 id, int &mark, int &whole);
// ID_PARENT of the item, -1 when struct_drive_table does not hold it.
qint64 GetParentId(sqlite3 *db, qint64 id);

// Sets comment from the item's row; true when it holds more than blanks.
// Without a row the comment is left as passed and the answer is false.
bool ReadComment(sqlite3 *db, qint64 id, QString &comment);
// ReadStoredMark and the answer of ReadComment in one read (the loaders ask
// both of every child); false without a row or when the read failed.
bool ReadStoredMarkAndComment(sqlite3 *db, qint64 id, int &mark, int &whole, bool &hasComment);

// Appends every folder below folderId, depth-first pre-order.
void CollectSubFolders(sqlite3 *db, QList<qint64> &list, qint64 folderId);
// The same with every file below folderId that holds items of its own (a
// damaged report's), and what lies below it.
void CollectParentsBelow(sqlite3 *db, QList<qint64> &list, qint64 folderId);
// F_CHILDREN_SIZE of the item, 0 when struct_drive_table does not hold it.
qint64 GetChildrenSize(sqlite3 *db, qint64 id);
