#include "app/InfoPanel.h"

#include "app/CommentBoxText.h"
#include "app/MainFormUi.h"
#include "app/Quietly.h"
#include "app/uLang_Constants.h"
#include "browse/uDirectoryList.h"
#include "browse/uTextHelpers.h"
#include "platform/MainThread.h"
#include "report/uCheckHelper.h"

#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QUrl>

InfoPanel::InfoPanel(Parts parts) : m_parts(std::move(parts)) {
    m_typingPause.setSingleShot(true);
    m_typingPause.setInterval(kTypingPauseMs);
    QObject::connect(&m_typingPause, &QTimer::timeout, &m_typingPause, [this] {
        Quietly([this] {
            if (m_parts.jobRunning && m_parts.jobRunning())
                m_typingPause.start();
            else
                StoreTypedComment();
        });
    });
}

void InfoPanel::CommentTyped() {
    // Filling the box for an item changes its text too, but leaves it unmodified.
    const QPlainTextEdit *box = m_ui.comments;
    if (!box->isReadOnly() && box->document()->isModified())
        m_typingPause.start();
}

void InfoPanel::Show(TDirectoryList *record) {
    AssertMainThread();
    if (!record) {
        Forget();
        return;
    }
    m_item = record;
    WritabilityChanged();
    ShowSize();
    ShowComment();
    ShowDeletedMark();
}

void InfoPanel::WritabilityChanged() {
    // Typing with nothing to store it for would be lost without a word.
    m_ui.comments->setReadOnly(!m_item || !m_parts.writable());
}

void InfoPanel::ShowSize() {
    TDirectoryList *record = m_item;
    // The size row and the folder line appear with the first item in focus;
    // the select-all row and the report root lie in no folder.
    for (QLabel *l : {m_ui.sizeCaption, m_ui.size, m_ui.sizeUnit})
        l->show();
    const bool placed = record->id != kSelectAllId && record->id != -1;
    m_ui.folderPath->setText(placed ? Lang::FolderPath + m_parts.folderPath(record->id) : QString());
    const qint64 bytes = record->isFolder ? GetChildrenSize(m_parts.connection(), record->id) : record->size;
    m_ui.size->setText(QString::number(SizeInKb(bytes)));
}

void InfoPanel::ShowComment() {
    AssertMainThread();
    TDirectoryList *record = m_item;
    // Read from the report, not from the record's flag: the same item may
    // have been commented through another record of it (a search result)
    // since this one was loaded, and an empty box would be typed over.
    QString comment;
    const bool has = record && ReadComment(m_parts.connection(), record->id, comment);
    QPlainTextEdit *box = m_ui.comments;
    if (has)
        ShowCommentText(box, comment);
    else if (record && box->hasFocus() && !box->isReadOnly())
        ClearCommentPlaceholder(box); // the cursor is in the box: what is typed goes to this item
    else
        ShowCommentPlaceholder(box);
    if (record && record->HasComment() != has) {
        record->SetHasComment(has);
        m_parts.repaintTrees();
    }
}

void InfoPanel::ShowDeletedMark() { m_ui.deletedMark->SetMark(m_item && m_item->isDeleted); }

void InfoPanel::Forget() {
    AssertMainThread();
    m_item = nullptr;
    WritabilityChanged();
    Clear();
}

void InfoPanel::RecordsGoing(const std::function<bool(const TDirectoryList *)> &among) {
    if (m_item && among(m_item))
        Forget();
}

void InfoPanel::Clear() {
    for (QLabel *l : {m_ui.sizeCaption, m_ui.size, m_ui.sizeUnit})
        l->hide();
    m_ui.size->clear();
    m_ui.folderPath->clear();
    ShowCommentPlaceholder(m_ui.comments);
    ShowDeletedMark();
}

void InfoPanel::CommentBoxEntered() {
    QPlainTextEdit *box = m_ui.comments;
    // A report open for reading keeps its placeholder: nothing can be typed.
    if (box->isReadOnly())
        return;
    if (ShowsCommentPlaceholder(box))
        ClearCommentPlaceholder(box);
}

void InfoPanel::CommentBoxLeft() {
    QPlainTextEdit *box = m_ui.comments;
    // The placeholder is never stored: the box may have been refilled for
    // another item while it had the focus.
    if (ShowsCommentPlaceholder(box))
        return;
    const QString text = box->toPlainText();
    StoreBoxText(text);
    if (TrimBlanks(text).isEmpty())
        ShowCommentPlaceholder(box);
}

void InfoPanel::StoreTypedComment() {
    QPlainTextEdit *box = m_ui.comments;
    if (box->isReadOnly() || ShowsCommentPlaceholder(box) || !box->document()->isModified())
        return;
    StoreBoxText(box->toPlainText());
}

void InfoPanel::StoreBoxText(const QString &text) {
    TDirectoryList *item = m_item;
    if (item && m_parts.connection()) {
        if (m_parts.storeComment(text, item->id)) {
            item->SetHasComment(!text.isEmpty());
            // Stored: only what is typed from here on is new.
            m_ui.comments->document()->setModified(false);
        }
        m_parts.repaintTrees();
    }
}

void InfoPanel::DeveloperLinkClicked(QObject *sender) {
    QLabel *link = m_ui.developerLink;
    if (sender == link)
        QDesktopServices::openUrl(QUrl(link->toolTip()));
}
