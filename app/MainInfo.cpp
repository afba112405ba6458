// The information panel and the status bar mark of the item in focus.
#include "app/CommentBoxText.h"
#include "app/Main.h"
#include "app/uLang_Constants.h"
#include "browse/uDirectoryList.h"
#include "report/uCheckHelper.h"

#include <QApplication>
#include <QPlainTextEdit>

void TMainForm::ShowItemSize(TDirectoryList *record) {
    if (!record)
        return;
    // The size row and the folder line appear with the first item in focus;
    // the select-all row and the report root lie in no folder.
    for (QLabel *l : {lbl_TxtSize, lbl_sizeLabel, lbl_KByte})
        l->show();
    const bool placed = record->id != kSelectAllId && record->id != -1;
    lbl_FolderPath->setText(placed ? Lang::FolderPath + ItemFolderPath(record->id) : QString());
    lbl_sizeLabel->setText(record->PropertyText(lbl_sizeLabel->objectName(), QStringLiteral("lbl_"),
                                                QStringLiteral("Label")));
    if (record->isFolder)
        lbl_sizeLabel->setText(QString::number(SizeInKb(GetChildrenSize(m_db.get(), record->id))));
}

void TMainForm::ShowItemComment(TDirectoryList *record) {
    QString comment;
    if (record && record->HasComment() && ReadComment(m_db.get(), record->id, comment))
        ShowCommentText(mem_Comments, comment);
    else
        ShowCommentPlaceholder(mem_Comments);
}

void TMainForm::ShowDeletedMark(TDirectoryList *record) {
    sb_Panel0->SetMark(record && record->isDeleted);
}
