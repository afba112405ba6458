#pragma once
// What the comment box shows: the item's comment, or the grey placeholder.
// Whether it shows the placeholder is kept on the box itself, not guessed
// from its colour.
class QPlainTextEdit;
class QString;

void ShowCommentText(QPlainTextEdit *box, const QString &text);
void ShowCommentPlaceholder(QPlainTextEdit *box);
bool ShowsCommentPlaceholder(const QPlainTextEdit *box);
// The user starts typing: the placeholder goes, the text colour comes back.
void ClearCommentPlaceholder(QPlainTextEdit *box);
