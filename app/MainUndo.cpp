// Undo and redo of marks and comments: the commands, and the views following
// the table after one.
#include "app/AppDialogs.h"
#include "app/Main.h"
#include "app/UserWork.h"
#include "app/uLang_Constants.h"
#include "browse/uDirectoryList.h"
#include "platform/CheckTreeView.h"
#include "platform/WorkerThread.h"
#include "platform/ufWaitForm.h"
#include "report/uCheckHelper.h"

#include <QAction>
#include <QSet>

#include <exception>
#include <memory>

void TMainForm::WireUndo() {
    connect(mi_Undo, &QAction::triggered, this, [this] { RunGuarded([this] { UndoClick(); }); });
    connect(mi_Redo, &QAction::triggered, this, [this] { RunGuarded([this] { RedoClick(); }); });
}

void TMainForm::UndoClick() { TakeBackOrRedo(false); }
void TMainForm::RedoClick() { TakeBackOrRedo(true); }

void TMainForm::TakeBackOrRedo(bool redo) {
    if (JobRunning() || !MarkingAllowed())
        return;
    // A comment being typed is the latest operation: it is stored first, so
    // that an undo takes back that one.
    StoreTypedComment();
    PauseStatistics();
    // One that writes as many rows as a long mark runs on a worker behind the
    // busy window, as the mark did.
    UserWork::StatementRunner runner;
    if (m_userWork->StepTakesLong(redo)) {
        runner = [this, redo](const std::function<void()> &statements) {
            auto error = std::make_shared<std::exception_ptr>();
            RunMarksWriter(redo ? Lang::WaitRedo : Lang::WaitUndo,
                           [&](TWaitForm *busy) { return new CallThread(busy, statements, error); });
            if (*error)
                std::rethrow_exception(*error);
        };
    }
    QList<qint64> commented;
    const bool done = redo ? m_userWork->Redo(&commented, runner) : m_userWork->Undo(&commented, runner);
    if (!done)
        return;
    RefreshShownMarks();
    RefreshCommentFlags(commented);
    if (m_info->Item())
        m_info->ShowComment();
    StatisticsMarksChanged();
}

void TMainForm::RefreshCommentFlags(const QList<qint64> &ids) {
    if (ids.isEmpty() || !m_session.Connection())
        return;
    const QSet<qint64> wanted(ids.cbegin(), ids.cend());
    for (CheckTree *tree : {&m_folderTree, &m_filesTree}) {
        for (CheckNode *n = tree->GetNext(nullptr); n; n = tree->GetNext(n)) {
            TDirectoryList *record = RecordOfNode(*tree, n);
            if (!record || !wanted.contains(record->id))
                continue;
            QString comment;
            record->SetHasComment(ReadComment(m_session.Connection(), record->id, comment));
        }
    }
    RepaintTrees();
}

void TMainForm::UpdateUndoCommands() {
    if (!mi_Undo || !m_userWork)
        return;
    mi_Undo->setEnabled(m_userWork->CanUndo());
    mi_Redo->setEnabled(m_userWork->CanRedo());
}
