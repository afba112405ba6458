#include "marks/uMarkPropagation.h"

#include "marks/uMarkHistory.h"
#include "marks/uMarkRule.h"
#include "marks/uMarkSavepoint.h"
#include "marks/uMarkStates.h"
#include "marks/uTreeOnlyPass.h"
#include "report/uCheckHelper.h"

#include <QSet>
#include <vector>

namespace {

// One item of the path from the marked item up to the root, as the table
// had it before the mark.
struct PathItem {
    qint64 id;
    bool hasRow;
    int mark;  // stored, when hasRow
    int whole; // stored checkForFolder, when hasRow
    // What the item passes on to children without a row: its own
    // checkForFolder, or what it inherits itself.
    int passesOn = 0;
    int Effective() const { return hasRow ? mark : passesOn; }
};

// The walk up on the marking's own reads, which raise ESQLite3.
class HelperReader : public MarkReader {
public:
    explicit HelperReader(const TCheck_Helper &helper) : m_helper(helper) {}
    std::optional<RowMark> Row(qint64 id) override {
        int mark = 0, whole = 0;
        return m_helper.LookupMark(id, mark, whole) ? std::optional(StoredRowMark(mark, whole)) : std::nullopt;
    }
    qint64 Parent(qint64 id) override { return m_helper.ParentOf(id); }

private:
    const TCheck_Helper &m_helper;
};

// The item, its ancestors nearest first and, when the links reach it, the
// root; read once, so the walk up costs in proportion to the depth. Only
// items the tree holds are on it: a parent that is no item (an orphan's)
// ends the path, and so does a cycle where it meets itself. Raises
// EMissingItem when the item itself is not in the tree.
std::vector<PathItem> ReadPath(const TCheck_Helper &helper, qint64 id) {
    std::vector<PathItem> path;
    QSet<qint64> seen;
    qint64 parent = -1;
    if (id != -1 && !helper.FindParent(id, parent))
        throw EMissingItem(id);
    for (;;) {
        seen.insert(id);
        int mark = 0, whole = 0;
        const bool hasRow = helper.LookupMark(id, mark, whole);
        path.push_back({id, hasRow, mark, whole});
        if (id == -1 || seen.contains(parent))
            break;
        qint64 grandParent = -1;
        if (parent != -1 && !helper.FindParent(parent, grandParent))
            break;
        id = parent;
        parent = grandParent;
    }
    // The top of the path inherits by the rule's walk up: nothing above the
    // root, the root's row above a parent that is no item, the row of a ring.
    HelperReader reader(helper);
    CheckState inherited = path.back().id == -1 ? CheckState::Unticked : PassedOnFromAbove(reader, path.back().id);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        inherited = ShownBelow(it->hasRow ? std::optional(StoredRowMark(it->mark, it->whole)) : std::nullopt, inherited).passedOn;
        it->passesOn = CheckStateToMark(inherited);
    }
    return path;
}

// A folder's state from its children's marks: its child rows, and children
// without a row, which take what the folder passes on.
int DecideFolderMark(const TCheck_Helper &helper, int childMark, const PathItem &folder) {
    if (childMark == 2 || helper.HasPartlyTickedChild(folder.id))
        return 2;
    bool ticked = helper.HasTickedChild(folder.id);
    bool unticked = helper.HasUntickedChild(folder.id);
    if (!(ticked && unticked) && helper.HasChildWithoutMark(folder.id))
        (folder.passesOn == 1 ? ticked : unticked) = true;
    if (ticked && unticked)
        return 2;
    return ticked ? 1 : 0;
}

} // namespace

EMissingItem::EMissingItem(qint64 id)
    : std::runtime_error(QStringLiteral("Элемента %1 нет в дереве отчета: отметка для него не хранится.")
                             .arg(id)
                             .toStdString()) {}

void ApplyMark(sqlite3 *db, CheckState state, TInt64List &changed, qint64 id) {
    TCheck_Helper &helper = SharedCheckHelper(db);
    MarkSavepoint operation(db);
    const std::vector<PathItem> path = ReadPath(helper, id);
    const bool reachesRoot = path.back().id == -1;
    // Where undo keeps copies, every row is copied before it is written.
    const bool copies = UndoCaptureInstalled(db);

    // The item and everything below it take the mark. Storing the item's own
    // row never changes which rows the pass from it reaches, so what is
    // known before holds for the pass.
    int mark = CheckStateToMark(state);
    const bool treeOnly = id != -1 && !IsPartly(state) && TreeOnlyPassIsExact(db);
    if (copies)
        CopyMarkRowsForUndo(db, id, StoredMark(mark), treeOnly);
    helper.StoreMark(mark, id, path.front().passesOn, treeOnly);
    std::size_t level = 0;
    bool changedHere = mark != path.front().Effective();

    // Each ancestor is decided from its children once the one below changed;
    // the walk ends at the first whose mark stays. An ancestor made whole
    // needs no pass below: every child already counts as that mark.
    while (changedHere && level + 1 < path.size()) {
        ++level;
        const PathItem &folder = path[level];
        mark = DecideFolderMark(helper, mark, folder);
        changedHere = mark != folder.Effective();
        if (changedHere) {
            if (copies)
                CopyMarkRowsForUndo(db, folder.id, -1);
            helper.StoreRow(folder.id, mark, mark == 2 ? (folder.hasRow ? folder.whole : folder.passesOn) : mark);
        }
    }
    operation.Done();

    // The views refresh the whole path; -1 ends it when the root changed.
    for (const PathItem &item : path) {
        if (item.id != -1)
            changed.append(item.id);
    }
    if (reachesRoot && (id == -1 || (changedHere && level + 1 == path.size())))
        changed.append(-1);
}

bool MarkTakesLong(sqlite3 *db, qint64 id, CheckState state) {
    // A partly ticked item keeps what lies below it.
    if (IsPartly(state))
        return false;
    return SharedCheckHelper(db).PassSize(id, kLongMarkReach) >= kLongMarkReach;
}

void EnsureMarkRow(sqlite3 *db, qint64 id) {
    TCheck_Helper &helper = SharedCheckHelper(db);
    const std::vector<PathItem> path = ReadPath(helper, id);
    // Without a row the item shows what it inherits, and so does everything
    // below it; its row keeps that for both.
    if (!path.front().hasRow)
        helper.StoreRow(id, path.front().passesOn, path.front().passesOn);
}

CheckState EffectiveMark(sqlite3 *db, qint64 id) {
    DisplayMarkReader reader(db);
    return ShownMarkOf(reader, id).shown;
}

CheckState PassedOnMark(sqlite3 *db, qint64 id) {
    DisplayMarkReader reader(db);
    return ShownMarkOf(reader, id).passedOn;
}

bool GetEffectiveMark(sqlite3 *db, qint64 id, CheckState &mark, CheckState &tickedAsWhole) {
    DisplayMarkReader reader(db);
    if (const std::optional<RowMark> row = reader.Row(id)) {
        mark = row->mark;
        tickedAsWhole = row->tickedAsWhole ? CheckState::Ticked : CheckState::Unticked;
        return true;
    }
    const std::optional<RowMark> above = NearestRowAbove(reader, id);
    tickedAsWhole = ShownBelow(above, CheckState::Unticked).passedOn;
    // Not ticked, mark keeps the nearest row's own mark, as it always has.
    mark = IsTicked(tickedAsWhole) ? CheckState::Ticked : above ? above->mark : CheckState::Unticked;
    return IsTicked(tickedAsWhole);
}

void CollectAncestorPath(sqlite3 *db, TInt64List &list, qint64 id) {
    TCheck_Helper &helper = SharedCheckHelper(db);
    QSet<qint64> walked;
    while (id != -1 && !walked.contains(id)) {
        walked.insert(id);
        list.append(id);
        id = helper.ParentOf(id);
    }
}
