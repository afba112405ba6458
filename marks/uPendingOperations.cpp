/*
 * Builds the four kinds of MarkOperation through factories that fill only the fields their kind
 * uses, compares operations, and hands a mark or a comment to the marks engine. Undo and redo pass
 * through ApplyOperation without effect.
 */
#include "marks/uPendingOperations.h"

#include "marks/uComments.h"
#include "marks/uMarkPropagation.h"

MarkOperation MarkOperation::Mark(qint64 id, CheckState state, bool joined) {
    MarkOperation op;
    op.kind = Kind::Mark;
    op.id = id;
    op.state = state;
    op.joined = joined;
    return op;
}

MarkOperation MarkOperation::Comment(qint64 id, const QString &text) {
    MarkOperation op;
    op.kind = Kind::Comment;
    op.id = id;
    op.comment = text;
    return op;
}

MarkOperation MarkOperation::Undo() {
    MarkOperation op;
    op.kind = Kind::Undo;
    return op;
}

MarkOperation MarkOperation::Redo() {
    MarkOperation op;
    op.kind = Kind::Redo;
    return op;
}

// For undo and redo only kind, id and joined are compared; their state and comment are never
// looked at.
bool MarkOperation::operator==(const MarkOperation &other) const {
    if (kind != other.kind || id != other.id || joined != other.joined)
        return false;
    switch (kind) {
    case Kind::Mark:
        return state == other.state;
    case Kind::Comment:
        return comment == other.comment;
    default:
        return true;
    }
}

void ApplyOperation(sqlite3 *db, const MarkOperation &op, QList<qint64> *changed) {
    if (!op.Changes())
        return;
    if (op.kind == MarkOperation::Kind::Comment) {
        WriteComment(db, op.comment, op.id);
        return;
    }
    TInt64List ids;
    // ApplyMark fills ids with what it changed, and these are appended to changed, so a caller
    // that gathers over several operations keeps every id, repeats included.
    ApplyMark(db, op.state, ids, op.id);
    if (changed)
        *changed += ids;
}
