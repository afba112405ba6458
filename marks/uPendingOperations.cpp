#include "marks/uPendingOperations.h"

#include "marks/uComments.h"
#include "marks/uMarkPropagation.h"

MarkOperation MarkOperation::Mark(qint64 id, CheckState state) {
    MarkOperation op;
    op.kind = Kind::Mark;
    op.id = id;
    op.state = state;
    return op;
}

MarkOperation MarkOperation::Comment(qint64 id, const QString &text) {
    MarkOperation op;
    op.kind = Kind::Comment;
    op.id = id;
    op.comment = text;
    return op;
}

bool MarkOperation::operator==(const MarkOperation &other) const {
    if (kind != other.kind || id != other.id)
        return false;
    return kind == Kind::Mark ? state == other.state : comment == other.comment;
}

void ApplyOperation(sqlite3 *db, const MarkOperation &op, QList<qint64> *changed) {
    if (op.kind == MarkOperation::Kind::Comment) {
        WriteComment(db, op.comment, op.id);
        return;
    }
    TInt64List ids;
    ApplyMark(db, op.state, ids, op.id);
    if (changed)
        *changed += ids;
}
