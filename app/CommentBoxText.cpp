/*
 * Switches the comment box between real text and the grey placeholder. The flag stored as a
 * dynamic property on the box is the only record of which one is shown.
 */
#include "app/CommentBoxText.h"

#include "app/uLang_Constants.h"

#include <QApplication>
#include <QPlainTextEdit>

namespace {

constexpr char kPlaceholderProperty[] = "kilnShowsPlaceholder";

void SetTextColor(QPlainTextEdit *box, const QColor &color) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, color);
    box->setPalette(palette);
}

} // namespace

void ShowCommentText(QPlainTextEdit *box, const QString &text) {
    // The text colour goes back to the application palette's window-text colour, undoing the grey
    // of the placeholder.
    SetTextColor(box, QApplication::palette().color(QPalette::WindowText));
    box->setProperty(kPlaceholderProperty, false);
    box->setPlainText(text);
}

void ShowCommentPlaceholder(QPlainTextEdit *box) {
    SetTextColor(box, QColor(128, 128, 128));
    box->setProperty(kPlaceholderProperty, true);
    box->setPlainText(Lang::CommentPlaceholder);
}

// A box that never went through these functions has no such property, which reads as false.
bool ShowsCommentPlaceholder(const QPlainTextEdit *box) { return box->property(kPlaceholderProperty).toBool(); }

// Empty real text: the grey goes and the flag is cleared.
void ClearCommentPlaceholder(QPlainTextEdit *box) { ShowCommentText(box, QString()); }
