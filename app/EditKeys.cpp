/*
 * Makes Ctrl+A, Ctrl+Backspace and Ctrl+Delete select all or delete a word in a line box or a
 * plain-text box. The range functions take only the text and a caret and return the span to
 * remove. HandleEditKey reads the text and caret from the box, asks them for a span, and removes
 * it through the box's own selection. InstallEditKeys attaches a filter that keeps these keys from
 * window shortcuts and hands each press to HandleEditKey.
 */
#include "app/EditKeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QTextCursor>

bool IsWordSeparator(QChar c) {
    switch (c.unicode()) {
    case 32: case 33: case 35: case 36: case 37: case 38: case 40:
    case 41: case 44: case 45: case 46: case 59: case 64: case 94:
        return true;
    default:
        return false;
    }
}

// Example: text of length 10 whose only separator sits at index 4, caret 10. a starts at 9 and
// steps back while the character before it is no separator, stopping at 5. Any spaces before index
// 5 are then taken too, giving {head, 10}.
WordDeletion DeleteWordBackward(const QString &text, int caret) {
    const int p = qBound(0, caret, static_cast<int>(text.size()));
    if (p == 0)
        return {0, 0};
    // The character before the caret always goes; the search for the word's
    // start begins one further back.
    int a = p - 1;
    while (a >= 1 && !IsWordSeparator(text.at(a - 1)))
        --a;
    int head = std::max(a, 0);
    while (head > 0 && text.at(head - 1) == QLatin1Char(' '))
        --head;
    return {head, p};
}

// Example: length 10, only separator at index 6, caret 2. a rises from 3 to 7, where the character
// before it is that separator. Any spaces from 7 on are added, giving {2, 7 or more}. With no
// separator, a reaches the text's end.
WordDeletion DeleteWordForward(const QString &text, int caret) {
    const int length = static_cast<int>(text.size());
    const int p = qBound(0, caret, length);
    if (p >= length)
        return {p, p};
    // a counts from 1: the separator found goes with the word before it.
    int a = p + 1;
    while (a <= length - 1 && !IsWordSeparator(text.at(a - 1)))
        ++a;
    int end = a;
    while (end < length && text.at(end) == QLatin1Char(' '))
        ++end;
    return {p, std::min(end, length)};
}

namespace {

enum class EditKey { None, SelectAll, WordBack, WordForward };

EditKey KeyOf(const QKeyEvent *event) {
    // Only the presence of Ctrl is checked, so Ctrl+Shift with the same key also counts.
    if (!(event->modifiers() & Qt::ControlModifier))
        return EditKey::None;
    switch (event->key()) {
    case Qt::Key_A:
        return EditKey::SelectAll;
    case Qt::Key_Backspace:
        return EditKey::WordBack;
    case Qt::Key_Delete:
        return EditKey::WordForward;
    default:
        return EditKey::None;
    }
}

void DeleteRange(QLineEdit *line, const WordDeletion &range) {
    if (range.end <= range.start || line->isReadOnly())
        return;
    // Selecting the span and then deleting it removes exactly [start, end) and leaves the caret at
    // start.
    line->setSelection(range.start, range.end - range.start);
    line->del();
}

void DeleteRange(QPlainTextEdit *memo, const WordDeletion &range) {
    if (range.end <= range.start || memo->isReadOnly())
        return;
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(range.start);
    // The anchor stays at start while the position moves to end, selecting the span.
    cursor.setPosition(range.end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Without this the box would keep its old cursor and the removal would not show at the caret.
    memo->setTextCursor(cursor);
}

class EditKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            // The keys belong to the box, not to a window shortcut.
            if (KeyOf(static_cast<QKeyEvent *>(event)) != EditKey::None) {
                // Accepting the override makes Qt deliver the key as a normal key press to the
                // box.
                event->accept();
                return true;
            }
            return false;
        }
        if (event->type() == QEvent::KeyPress && watched->isWidgetType())
            return HandleEditKey(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event));
        return false;
    }
};

} // namespace

bool HandleEditKey(QWidget *edit, QKeyEvent *event) {
    if (!edit || !event)
        return false;
    const EditKey key = KeyOf(event);
    if (key == EditKey::None)
        return false;
    if (auto *line = qobject_cast<QLineEdit *>(edit)) {
        const QString text = line->text();
        const int caret = line->cursorPosition();
        if (key == EditKey::SelectAll)
            line->selectAll();
        else
            DeleteRange(line, key == EditKey::WordBack ? DeleteWordBackward(text, caret)
                                                       : DeleteWordForward(text, caret));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(edit)) {
        const QString text = memo->toPlainText();
        const int caret = memo->textCursor().position();
        if (key == EditKey::SelectAll)
            memo->selectAll();
        else
            DeleteRange(memo, key == EditKey::WordBack ? DeleteWordBackward(text, caret)
                                                       : DeleteWordForward(text, caret));
    } else {
        // Other widget types return false, so the key goes on to its usual handling.
        return false;
    }
    event->accept();
    return true;
}

void InstallEditKeys(QWidget *edit) {
    if (!edit)
        return;
    // The filter is parented to the box and is deleted together with it.
    edit->installEventFilter(new EditKeyFilter(edit));
}
