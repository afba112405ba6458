// The window's side of the information panel: its handlers forward to the
// panel, which owns what it shows.
#include "app/InfoPanel.h"
#include "app/Main.h"
#include "app/UserWork.h"
#include "platform/CheckTreeView.h"

#include <QPlainTextEdit>

// The null check lets this run from CloseReport even before MakeInfoPanel has made the panel; the
// handlers below call the panel without one, so they need MakeInfoPanel to have run first.
void TMainForm::StoreTypedComment() {
    if (m_info)
        m_info->StoreTypedComment();
}

void TMainForm::mem_CommentsEnter() { m_info->CommentBoxEntered(); }
void TMainForm::mem_CommentsExit() { m_info->CommentBoxLeft(); }
void TMainForm::lbl_DevelopInfoClick(QObject *sender) { m_info->DeveloperLinkClicked(sender); }
TDirectoryList *TMainForm::CurrentItem() const { return m_info->Item(); }

// Only schedules a repaint of the two viewports, so check boxes changed in place show up without
// either tree being rebuilt; the panel reaches it through its repaintTrees callback.
void TMainForm::RepaintTrees() {
    tv_FolderTree->viewport()->update();
    tv_FilesTree->viewport()->update();
}

void TMainForm::MakeInfoPanel() {
    InfoPanel::Parts parts;
    parts.controls = {.sizeCaption = lbl_TxtSize,
                      .size = lbl_sizeLabel,
                      .sizeUnit = lbl_KByte,
                      .folderPath = lbl_FolderPath,
                      .comments = mem_Comments,
                      .deletedMark = sb_Panel0,
                      .developerLink = lbl_DevelopInfo};
    // The panel gets callbacks, not the window: each lambda reads the session or the user work
    // when it is called, so the panel always sees the current connection and read-only state
    // rather than those at construction.
    parts.connection = [this] { return m_session.Connection(); };
    parts.folderPath = [this](qint64 id) { return ItemFolderPath(id); };
    // Comments can be written only while a report is shown and the user work is not read-only.
    parts.writable = [this] { return m_session.Shown() && !m_userWork->ReadOnly(); };
    parts.storeComment = [this](const QString &text, qint64 id) { return WriteUserComment(text, id); };
    parts.repaintTrees = [this] { RepaintTrees(); };
    parts.jobRunning = [this] { return JobRunning(); };
    m_info = std::make_unique<InfoPanel>(std::move(parts));
}
