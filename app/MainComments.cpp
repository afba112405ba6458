// The comment box of the information panel, its tabs and the developer link.
#include "app/CommentBoxText.h"
#include "app/Main.h"
#include "app/uLang_Constants.h"
#include "browse/uDirectoryList.h"
#include "browse/uTextHelpers.h"
#include "platform/CheckTreeView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QUrl>

void TMainForm::mem_CommentsEnter() {
    // A report open for reading keeps its placeholder: nothing can be typed.
    if (mem_Comments->isReadOnly())
        return;
    if (ShowsCommentPlaceholder(mem_Comments))
        ClearCommentPlaceholder(mem_Comments);
}

void TMainForm::mem_CommentsExit() {
    // The placeholder is never stored: the box may have been refilled for
    // another item while it had the focus.
    if (ShowsCommentPlaceholder(mem_Comments))
        return;
    const QString text = mem_Comments->toPlainText();
    if (m_currentItem && m_db) {
        if (WriteUserComment(text, m_currentItem->id))
            m_currentItem->SetHasComment(!text.isEmpty());
        RepaintTrees();
    }
    if (TrimBlanks(text).isEmpty())
        ShowCommentPlaceholder(mem_Comments);
}

void TMainForm::RepaintTrees() {
    tv_FolderTree->viewport()->update();
    tv_FilesTree->viewport()->update();
}

void TMainForm::pc_InformationChange(int index) {
    // The statistics tab is never shown: the tab that was active comes back.
    if (index == 1) {
        pc_Information->setCurrentIndex(m_lastTab);
        return;
    }
    m_lastTab = index;
}

void TMainForm::lbl_DevelopInfoClick(QObject *sender) {
    if (sender != lbl_DevelopInfo)
        return;
    QDesktopServices::openUrl(QUrl(lbl_DevelopInfo->toolTip()));
}
