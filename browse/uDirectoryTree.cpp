// How records become nodes of the two trees, and the report root.
#include "browse/uDirectoryList.h"

#include "platform/CheckTree.h"
#include "report/SqliteHandles.h"
#include "report/TextConvert.h"
#include "browse/uShownMarks.h"
#include "report/uCheckHelper.h"

#include <QDateTime>
#include <QDir>
#include <sqlite3.h>

// Turns report records into folder-tree nodes and keeps their shown marks current. RecordFromRow
// builds a record from a query row. AttachChild moves the record into its parent's children, adds
// a tri-state node for it and links the two both ways: RecordOfNode reads the record from a node,
// and FolderNode reads the node from a record. MakeReportRoot and AddReportRootNode create the
// synthetic top folder. RefreshMarksAlongPath starts at the first top-level node, which it takes
// to be that root, and walks down the loaded records. Each node's mark is read with the state its
// parent passes on.
TDirectoryList *RecordOfNode(const CheckTree &tree, CheckNode *node) {
    return node ? static_cast<TDirectoryList *>(tree.Record(node)) : nullptr;
}

CheckNode *AddNode(CheckTree &tree, CheckNode *parentNode, TDirectoryList *record) {
    CheckNode *node = tree.AddChild(parentNode, record);
    tree.SetCheckType(node, CheckType::TriState);
    return node;
}

// Compiles the statement for a single answer; a loader asking about many folders keeps one
// SubFolderProbe instead.
bool HasSubFolder(sqlite3 *db, qint64 id) { return SubFolderProbe(db).Has(id); }

// Without a connection the statement stays empty, and Has answers false for every id.
SubFolderProbe::SubFolderProbe(sqlite3 *db)
    : m_statement(db ? Prepare(db, "SELECT rowid FROM struct_drive_table WHERE ((id_parent = ? ) and (is_folder = 1) )")
                     : SqliteStatement()) {}

bool SubFolderProbe::Has(qint64 id) {
    if (!m_statement)
        return false;
    // Binding replaces the previous id. The reset after the step lets the same statement run again
    // for the next folder.
    sqlite3_bind_int64(m_statement.get(), 1, id);
    // One row is enough to answer. SQLITE_DONE or any error counts as no subfolder.
    const bool found = sqlite3_step(m_statement.get()) == SQLITE_ROW;
    sqlite3_reset(m_statement.get());
    return found;
}

CheckNode *AttachChild(TDirectoryList &parentRecord, sqlite3 *db, CheckTree &folderTree,
                       std::unique_ptr<TDirectoryList> record, CheckNode *parentNode, SubFolderProbe *probe) {
    // A null record, such as the reserved root row skipped by RecordFromRow, adds nothing and
    // yields null.
    if (!record)
        return nullptr;
    // Taken before the move, because record is empty once the parent's children own it.
    TDirectoryList *child = record.get();
    parentRecord.Children().push_back(std::move(record));
    CheckNode *node = AddNode(folderTree, parentNode, child);
    child->SetFolderNode(node);
    if (child->isFolder) {
        if (probe ? probe->Has(child->id) : HasSubFolder(db, child->id))
            folderTree.SetHasChildren(node, true);
    } else {
        // Hidden, yet counted by the parent's tri-state tracking.
        folderTree.SetHidden(node, true);
    }
    return node;
}

std::unique_ptr<TDirectoryList> RecordFromRow(sqlite3 *db, sqlite3_stmt *row, TreeSelect select) {
    // The count check keeps every position from TreePosition inside the row.
    if (!row || sqlite3_column_count(row) < TreeColumnCount(select))
        return nullptr;
    const auto at = [select](TreeColumn column) { return TreePosition(select, column); };
    const qint64 id = sqlite3_column_int64(row, at(TreeColumn::Id));
    if (IsReservedRowId(id))
        return nullptr;
    const bool isFolder = sqlite3_column_int(row, at(TreeColumn::IsFolder)) == 1;
    auto record = TDirectoryList::Make(
        db, ColumnText(row, at(TreeColumn::Name)), id, sqlite3_column_int64(row, at(TreeColumn::Parent)),
        sqlite3_column_int64(row, at(TreeColumn::Size)), isFolder,
        sqlite3_column_int(row, at(TreeColumn::IsDeleted)) == 1, sqlite3_column_int(row, at(TreeColumn::Attr)),
        ColumnReportDate(row, at(TreeColumn::Created)), ColumnReportDate(row, at(TreeColumn::Updated)),
        ColumnReportDate(row, at(TreeColumn::Accessed)));
    // Replaces the Size column that Make received, so a folder shows its children's total.
    if (isFolder)
        record->size = sqlite3_column_int64(row, at(TreeColumn::ChildrenSize));
    return record;
}

std::unique_ptr<TDirectoryList> MakeReportRoot(sqlite3 *db, const QString &reportPath) {
    // Paths use the native separator; a Windows-style one is accepted too.
    QString separators = QStringLiteral("\\/");
    if (!separators.contains(QDir::separator()))
        separators.append(QDir::separator());
    // For example, "D:\\scans\\disk.db" splits into three parts, and the name is "disk.db".
    const QString name = SplitText(reportPath, separators).constLast();
    const double now = ToDayNumber(QDateTime::currentDateTime());
    return TDirectoryList::Make(db, name, kReportRootId, 0, 0, true, false, 0, now, now, now);
}

CheckNode *AddReportRootNode(sqlite3 *db, CheckTree &folderTree, TDirectoryList &root) {
    CheckNode *node = AddNode(folderTree, nullptr, &root);
    root.SetFolderNode(node);
    // The root has no parent: it is given unticked.
    folderTree.SetCheckStateDirect(node, ReadShownMark(db, root.id, CheckState::Unticked).shown);
    return node;
}

void RefreshMarksAlongPath(const QList<qint64> &path, CheckTree &folderTree, sqlite3 *db) {
    // Down from the root along the path, each node read with what its
    // parent passes on; the item's loaded subtree follows it.
    CheckNode *node = folderTree.FirstChild(nullptr);
    TDirectoryList *current = RecordOfNode(folderTree, node);
    if (!current)
        return;
    ShownMark mark = ReadShownMark(db, current->id, CheckState::Unticked);
    if (folderTree.GetCheckState(node) != mark.shown)
        folderTree.SetCheckStateDirect(node, mark.shown);
    // path is innermost first, so it is read from the end. For [42, 17, -1], the root entry is
    // skipped, then 17 is found among the root's children, then 42 among 17's.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const qint64 element = path.at(i);
        if (element == kReportRootId)
            continue;
        TDirectoryList *next = nullptr;
        for (const auto &child : current->Children()) {
            if (child->id == element) {
                next = child.get();
                break;
            }
        }
        // A folder that is not loaded or has no node stops the walk; nodes below it keep their
        // marks.
        if (!next || !next->HasFolderNode())
            return;
        current = next;
        node = next->FolderNode(folderTree);
        // Each step reads its mark with what the previous node passed on, so the order from the
        // root downward matters.
        mark = ReadShownMark(db, current->id, mark.passedOn);
        if (folderTree.GetCheckState(node) != mark.shown)
            folderTree.SetCheckStateDirect(node, mark.shown);
    }
    // After the loop, node is the innermost loaded item of the path.
    RefreshLoadedBelow(db, folderTree, node, mark.passedOn);
}
