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
#include <QTabWidget>
#include <QUrl>

InfoPanel::InfoPanel(Parts parts) : m_parts(std::move(parts)) {
    m_lastTab = m_parts.ui->pc_Information->currentIndex();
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
    const QPlainTextEdit *box = m_parts.ui->mem_Comments;
    if (!box->isReadOnly() && box->document()->isModified())
        m_typingPause.start();
}

void InfoPanel::ShowSize(TDirectoryList *record) {
    AssertMainThread();
    if (!record)
        return;
    const TMainFormUi &ui = *m_parts.ui;
    // The size row and the folder line appear with the first item in focus;
    // the select-all row and the report root lie in no folder.
    for (QLabel *l : {ui.lbl_TxtSize, ui.lbl_sizeLabel, ui.lbl_KByte})
        l->show();
    const bool placed = record->id != kSelectAllId && record->id != -1;
    ui.lbl_FolderPath->setText(placed ? Lang::FolderPath + m_parts.folderPath(record->id) : QString());
    const qint64 bytes = record->isFolder ? GetChildrenSize(m_parts.connection(), record->id) : record->size;
    ui.lbl_sizeLabel->setText(QString::number(SizeInKb(bytes)));
}

void InfoPanel::ShowComment(TDirectoryList *record) {
    AssertMainThread();
    // Read from the report, not from the record's flag: the same item may
    // have been commented through another record of it (a search result)
    // since this one was loaded, and an empty box would be typed over.
    QString comment;
    const bool has = record && ReadComment(m_parts.connection(), record->id, comment);
    QPlainTextEdit *box = m_parts.ui->mem_Comments;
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

void InfoPanel::ShowDeletedMark(TDirectoryList *record) { m_parts.ui->sb_Panel0->SetMark(record && record->isDeleted); }

void InfoPanel::Clear() {
    AssertMainThread();
    const TMainFormUi &ui = *m_parts.ui;
    for (QLabel *l : {ui.lbl_TxtSize, ui.lbl_sizeLabel, ui.lbl_KByte})
        l->hide();
    ui.lbl_sizeLabel->clear();
    ui.lbl_FolderPath->clear();
    ShowCommentPlaceholder(ui.mem_Comments);
    ShowDeletedMark(nullptr);
}

void InfoPanel::CommentBoxEntered() {
    QPlainTextEdit *box = m_parts.ui->mem_Comments;
    // A report open for reading keeps its placeholder: nothing can be typed.
    if (box->isReadOnly())
        return;
    if (ShowsCommentPlaceholder(box))
        ClearCommentPlaceholder(box);
}

void InfoPanel::CommentBoxLeft() {
    QPlainTextEdit *box = m_parts.ui->mem_Comments;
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
    QPlainTextEdit *box = m_parts.ui->mem_Comments;
    if (box->isReadOnly() || ShowsCommentPlaceholder(box) || !box->document()->isModified())
        return;
    StoreBoxText(box->toPlainText());
}

void InfoPanel::StoreBoxText(const QString &text) {
    TDirectoryList *item = m_parts.currentItem();
    if (item && m_parts.connection()) {
        if (m_parts.storeComment(text, item->id)) {
            item->SetHasComment(!text.isEmpty());
            // Stored: only what is typed from here on is new.
            m_parts.ui->mem_Comments->document()->setModified(false);
        }
        m_parts.repaintTrees();
    }
}

void InfoPanel::TabChanged(int index) { m_lastTab = index; }

void InfoPanel::DeveloperLinkClicked(QObject *sender) {
    QLabel *link = m_parts.ui->lbl_DevelopInfo;
    if (sender == link)
        QDesktopServices::openUrl(QUrl(link->toolTip()));
}
