// Closing the report and shutting down.
#include "app/AppDialogs.h"
#include "app/Main.h"
#include "app/FileColumns.h"
#include "app/SearchController.h"
#include "app/TLoadThread.h"
#include "app/uLang_Constants.h"
#include "marks/uRecoveryLog.h"
#include "marks/uWorkTransaction.h"
#include "platform/CheckTreeGuards.h"
#include "browse/uDirectoryList.h"
#include "browse/utFreeMemThread.h"
#include "platform/CheckTreeView.h"
#include "platform/uRegEdit.h"
#include "platform/ufWaitForm.h"
#include "report/uCheckHelper.h"
#include "report/uSQLiteFunc.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>

bool TMainForm::CommitMainConnection() {
    if (!m_session.Connection())
        return true;
    QString reason;
    if (SaveUserWork(nullptr, &reason))
        return true;
    // What the transaction held goes with the connection; the recovery log
    // keeps it for the next opening, when it can be written.
    QString text = Lang::MsgCloseNotSaved + QLatin1Char('\r') + reason;
    QString logError;
    if (!UnsavedOperations().isEmpty())
        text += QLatin1Char('\r') + (FlushRecoveryLog(&logError) ? Lang::MsgCloseLogKept : Lang::MsgCloseLogLost + logError);
    ShowAppMessage(text, AppMsgKind::Error);
    return false;
}

void TMainForm::CloseReport() {
    // Before anything lets go of the item the box was filled for.
    StoreTypedComment();
    StatisticsReportClosing();
    ForgetSearch();
    if (m_search)
        m_search->ReportClosing();
    const bool committed = CommitMainConnection();
    m_userWork->Close(committed);
    TreeUpdateBlock folderBlock(m_folderTree);
    TreeUpdateBlock filesBlock(m_filesTree);
    RunGuarded([this] {
        if (m_freeMem)
            m_freeMem->ForgetAll();
        m_info->Forget();
        if (m_folderTree.FirstChild(nullptr)) {
            m_filesTree.Clear();
            m_folderTree.Clear();
            m_session.DropRoot();
        }
        tv_FolderTree->SetImageList(nullptr);
        tv_FilesTree->SetImageList(nullptr);
        il_IconsImList.reset();
        SaveLayout();
        m_session.Disconnect();
        tb_Next->setEnabled(false);
        tb_Prev->setEnabled(false);
    });
    UpdateReportCommands();
}

void TMainForm::SaveLayout() {
    const bool maximized = isMaximized();
    // The stored bounds are always those of the normal state.
    const QPoint frameOffset = geometry().topLeft() - pos();
    const QRect normal = maximized ? normalGeometry() : geometry();
    // Where the window was stepped aside from another viewer's is not the user's choice.
    const QPoint topLeft = PositionToStore(m_place, maximized ? normal.topLeft() - frameOffset : pos());
    WriteLayout(normal.width(), normal.height(), topLeft.y(), topLeft.x(), gb_InfoGroupBox->height(),
                gb_FoldersTree->width(), maximized);
    if (m_columns)
        m_columns->Save();
}

void TMainForm::FormClose() { CloseReport(); }

void TMainForm::closeEvent(QCloseEvent *e) {
    if (!m_closed) {
        m_closed = true;
        RunGuarded([this] { FormClose(); });
    }
    e->accept();
}

TMainForm::~TMainForm() {
    // Hidden while the panel still lives: the comment box then loses the
    // focus (and stores what was typed) now, not from the widget's teardown.
    hide();
    // A window destroyed without being closed still keeps the user's marks.
    if (!m_closed) {
        m_closed = true;
        RunGuarded([this] { CloseReport(); });
    }
    if (m_freeMem) {
        m_freeMem->Stop();
        delete m_freeMem;
        m_freeMem = nullptr;
    }
    m_waitHost.reset();
    tv_FolderTree->SetTree(nullptr);
    tv_FilesTree->SetTree(nullptr);
}
