#include "marks/uMarkPropagation.h"

#include "report/uCheckHelper.h"

#include <QSet>

namespace {

// The parent's state once a child was stored with state; the first rule that
// holds decides. Children without a row count as ticked when the parent is
// ticked as a whole.
CheckState DecideParentState(const TCheck_Helper &helper, CheckState state, qint64 parent) {
    if (CheckStateToMark(state) == 2)
        return CheckState::PartlyTicked;
    if (helper.HasPartlyTickedChild(parent))
        return CheckState::PartlyTicked;
    const bool ticked = helper.HasTickedChild(parent);
    const bool unticked = helper.HasUntickedChild(parent);
    const bool whole = helper.IsTickedAsWhole(parent);
    if (ticked && unticked)
        return CheckState::PartlyTicked;
    if (ticked && whole)
        return CheckState::Ticked;
    if (ticked)
        return helper.HasChildWithoutMark(parent) ? CheckState::PartlyTicked : CheckState::Ticked;
    if (whole && helper.HasChildWithoutMark(parent))
        return CheckState::PartlyTicked;
    return CheckState::Unticked;
}

} // namespace

void ApplyMark(sqlite3 *db, CheckState state, TInt64List &changed, qint64 id) {
    TCheck_Helper &helper = SharedCheckHelper(db);
    // Broken parent links may lead back to an item of this walk; it stops there.
    QSet<qint64> walked;
    for (;;) {
        walked.insert(id);
        CheckState oldMark, oldWhole;
        helper.LookupMark(id, oldMark, oldWhole);
        helper.StoreMark(state, id);
        if (id == -1) {
            changed.append(-1);
            return;
        }
        if (CheckStateToMark(state) == CheckStateToMark(oldMark)) {
            // The path up from here; on a cycle it ends where it meets the walk.
            TInt64List path;
            CollectAncestorPath(db, path, id);
            for (qint64 item : path) {
                if (item != id && walked.contains(item))
                    break;
                changed.append(item);
            }
            return;
        }
        changed.append(id);
        qint64 parent = -1;
        if (!helper.FindParent(id, parent) || walked.contains(parent))
            return;
        state = DecideParentState(helper, state, parent);
        id = parent;
    }
}

bool GetEffectiveMark(sqlite3 *db, qint64 id, CheckState &mark, CheckState &tickedAsWhole) {
    const bool found = ReadMark(db, id, mark, tickedAsWhole);
    if (found || id == -1)
        return found;
    // Up to the nearest ancestor with a row; its checkForFolder decides.
    QSet<qint64> walked{id};
    qint64 item = GetParentId(db, id);
    while (!walked.contains(item)) {
        walked.insert(item);
        if (ReadMark(db, item, mark, tickedAsWhole) || item == -1)
            break;
        item = GetParentId(db, item);
    }
    if (tickedAsWhole == CheckState::Ticked) {
        mark = CheckState::Ticked;
        return true;
    }
    return false;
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
