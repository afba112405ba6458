#pragma once
// One mark or comment of the user, as kept until it is saved, and its run
// through the marks engine. Replaying a list of them in order onto what the
// report held at the last save gives the table the window showed: each one
// sets a whole subtree or one comment, so the outcome depends only on the
// order, and replaying onto a table that already holds some of them changes
// nothing further. Undo and redo are kept in the list too, and take back or
// make again the user's last operation (marks joined to the one before them,
// as a select-all's, count as one operation with it).
#include "platform/CheckState.h"

#include <QList>
#include <QString>
#include <QtGlobal>

struct sqlite3;

struct MarkOperation {
    enum class Kind : quint8 { Mark = 1, Comment = 2, Undo = 3, Redo = 4 };
    Kind kind = Kind::Mark;
    qint64 id = 0;
    CheckState state = CheckState::Unticked; // a mark's new state
    QString comment;                         // a comment's text
    // Part of the same user operation as the one before it: undone with it.
    bool joined = false;

    static MarkOperation Mark(qint64 id, CheckState state, bool joined = false);
    static MarkOperation Comment(qint64 id, const QString &text);
    static MarkOperation Undo();
    static MarkOperation Redo();
    bool Changes() const { return kind == Kind::Mark || kind == Kind::Comment; }
    bool operator==(const MarkOperation &other) const;
};

using MarkOperations = QList<MarkOperation>;

// Runs one mark or comment through ApplyMark or WriteComment (undo and redo
// need the history: WorkTransaction runs them); raises ESQLite3. A mark's
// changed list (the item and its ancestors) goes to changed when given.
void ApplyOperation(sqlite3 *db, const MarkOperation &op, QList<qint64> *changed = nullptr);
