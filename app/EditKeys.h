#pragma once
// The editing keys shared by the search box and the comment box: Ctrl+A
// selects all, Ctrl+Backspace and Ctrl+Delete remove a word.
#include <QString>

class QKeyEvent;
class QWidget;

// The characters that end a word for the word-deleting keys.
bool IsWordSeparator(QChar c);

// The range [start, end) that a word deletion removes from text with the
// caret after `caret` characters; start == end when nothing goes. The caret
// ends at start in both directions.
struct WordDeletion {
    int start = 0;
    int end = 0;
};
WordDeletion DeleteWordBackward(const QString &text, int caret);
WordDeletion DeleteWordForward(const QString &text, int caret);

// Handles the three keys for a QLineEdit or a QPlainTextEdit; true when the
// key was one of them (it is then consumed). Other keys are left alone.
bool HandleEditKey(QWidget *edit, QKeyEvent *event);

// Makes edit (a QLineEdit or a QPlainTextEdit) answer the three keys.
void InstallEditKeys(QWidget *edit);
