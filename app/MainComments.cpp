// The window's side of the information panel: its handlers forward to the
// panel, which owns what it shows.
#include "app/InfoPanel.h"
#include "app/Main.h"
#include "app/UserWork.h"
#include "platform/CheckTreeView.h"

#include <QPlainTextEdit>

void TMainForm::ShowItemSize(TDirectoryList *record) { m_info->ShowSize(record); }
void TMainForm::ShowItemComment(TDirectoryList *record) { m_info->ShowComment(record); }
void TMainForm::ShowDeletedMark(TDirectoryList *record) { m_info->ShowDeletedMark(record); }

void TMainForm::SetCurrentItem(TDirectoryList *record) {
    m_currentItem = record;
    UpdateCommentBox();
}

void TMainForm::UpdateCommentBox() {
    // Typing with nothing to store it for would be lost without a word.
    mem_Comments->setReadOnly(!m_session.Shown() || m_userWork->ReadOnly() || !m_currentItem);
}

void TMainForm::ForgetCurrentItem() {
    SetCurrentItem(nullptr);
    m_info->Clear();
}
void TMainForm::StoreTypedComment() {
    if (m_info)
        m_info->StoreTypedComment();
}

void TMainForm::mem_CommentsEnter() { m_info->CommentBoxEntered(); }
void TMainForm::mem_CommentsExit() { m_info->CommentBoxLeft(); }
void TMainForm::pc_InformationChange(int index) { m_info->TabChanged(index); }
void TMainForm::lbl_DevelopInfoClick(QObject *sender) { m_info->DeveloperLinkClicked(sender); }

void TMainForm::RepaintTrees() {
    tv_FolderTree->viewport()->update();
    tv_FilesTree->viewport()->update();
}

void TMainForm::MakeInfoPanel() {
    InfoPanel::Parts parts;
    parts.ui = this;
    parts.connection = [this] { return m_session.Connection(); };
    parts.folderPath = [this](qint64 id) { return ItemFolderPath(id); };
    parts.currentItem = [this] { return m_currentItem; };
    parts.storeComment = [this](const QString &text, qint64 id) { return WriteUserComment(text, id); };
    parts.repaintTrees = [this] { RepaintTrees(); };
    parts.jobRunning = [this] { return JobRunning(); };
    m_info = std::make_unique<InfoPanel>(std::move(parts));
}
