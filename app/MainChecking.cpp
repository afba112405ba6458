// Ticking in the two trees: which check-state changes come from the user,
// storing them, keeping the other tree in step, and the select-all row of a
// search page.
#include "app/Main.h"
#include "app/SearchController.h"
#include "app/Quietly.h"
#include "app/UserWork.h"
#include "platform/CheckTreeGuards.h"
#include "app/uLang_Constants.h"
#include "browse/uDirectoryList.h"
#include "browse/uShownMarks.h"
#include "marks/uMarkPropagation.h"
#include "marks/utCheckingThread.h"
#include "app/AppDialogs.h"
#include "report/ErrorReason.h"
#include "platform/CheckTreeView.h"
#include "platform/WorkerThread.h"
#include "platform/ufWaitForm.h"

#include "report/uCheckHelper.h"

#include <QLocale>
#include <QScopeGuard>
#include <QTimer>
#include <QThread>


void TMainForm::WireChecking() {
    // The gesture says which changes to hear: a handler is never replaced
    // while it runs.
    m_folderTree.OnChecking = [this](CheckNode *node, CheckState &state, bool &allowed) {
        if (!m_gesture.Mirroring())
            Quietly([&] { tv_FolderTreeChecking(node, state, allowed); });
    };
    m_folderTree.OnChecked = [this](CheckNode *node) {
        // It may refill the file list: main thread only.
        if (!m_gesture.Mirroring() && QThread::currentThread() == thread())
            Quietly([&] { tv_FolderTreeChecked(node); });
    };
    m_filesTree.OnChecking = [this](CheckNode *node, CheckState &state, bool &allowed) {
        if (!m_gesture.SelectAllCascading())
            Quietly([&] { tv_FilesTreeChecking(node, state, allowed); });
    };
    m_filesTree.OnChecked = [this](CheckNode *node) {
        // A change made on a worker's thread is no click: the window's
        // part of a checked event belongs to the main thread.
        if (QThread::currentThread() == thread())
            Quietly([&] { tv_FilesTreeChecked(node); });
    };
}

void TMainForm::tv_FolderTreeChecking(CheckNode *node, CheckState &newState, bool &allowed) {
    // Only the first event after a press or Space: the tree's own cascade
    // and the loaders' changes come with the flag clear.
    if (!m_gesture.Armed())
        return;
    auto cleanup = qScopeGuard([this] {
        m_changedIds.clear();
        // A failed application must not let the cascade apply item by item.
        m_gesture.Disarm();
    });
    const TDirectoryList *record = RecordOfNode(m_folderTree, node);
    if (!record)
        return;
    // What was not stored is not shown.
    if (!ApplyUserMark(newState, record->id, m_changedIds)) {
        allowed = false;
        return;
    }
    m_gesture.Disarm();
    m_gesture.RequestRefill();
    // Search results inside the folder show its new mark at once; so do the
    // rows of the file list, unless the focused folder is refilled anyway.
    if (m_search->Active())
        RefreshPageMarks(nullptr);
    else if (const TDirectoryList *shown = RecordOfNode(m_folderTree, m_folderTree.Focused());
             shown && !m_folderTree.IsInSubtree(m_folderTree.Focused(), node))
        RefreshLoadedBelow(m_session.Connection(), m_filesTree, nullptr, PassedOnMark(m_session.Connection(), shown->id));
}

void TMainForm::tv_FolderTreeChecked(CheckNode *node) {
    // Results on show stay: their marks were refreshed when the tick was stored.
    if (m_search->Active())
        m_gesture.RefillDone();
    if (!m_gesture.RefillRequested() || !node || node != m_folderTree.Focused())
        return;
    // The focused folder's mark changed: the file list shows it afresh.
    bool allowed = true;
    tv_FolderTreeFocusChanging(node, node, allowed);
}

void TMainForm::tv_FilesTreeChecking(CheckNode *node, CheckState &newState, bool &allowed) {
    m_gesture.NoteFileListChange(node);
    const TDirectoryList *record = RecordOfNode(m_filesTree, node);
    if (!record)
        return;

    if (m_search->Active()) {
        if (record->id == kSelectAllId) {
            // The user's click on the select-all row: the cascade onto the
            // results raises no events; the job marks them afterwards. In any
            // other case its state only follows its results.
            if (!IsPartly(newState) && node == m_gesture.Clicked())
                m_gesture.SelectAllClicked();
            return;
        }
        auto cleanup = qScopeGuard([this] { m_changedIds.clear(); });
        if (!ApplyUserMark(newState, record->id, m_changedIds)) {
            allowed = false;
            return;
        }
        m_gesture.Disarm();
        // The results and the folder tree show the table again: a result
        // may lie inside another, or inside a loaded folder.
        RefreshMarksAlongPath(m_changedIds, m_folderTree, m_session.Connection());
        RefreshPageMarks(node);
        return;
    }

    // Folder mode: every event comes from the user. The item's node in the
    // folder tree follows once the mark is stored; the tree's tracking only
    // repaints meanwhile.
    auto cleanup = qScopeGuard([this] { m_changedIds.clear(); });
    if (!ApplyUserMark(newState, record->id, m_changedIds)) {
        allowed = false;
        return;
    }
    m_gesture.RefillDone();
    if (CheckNode *folderNode = record->FolderNode(m_folderTree)) {
        m_gesture.MirrorStarts();
        auto mirrored = qScopeGuard([this] { m_gesture.MirrorEnds(); });
        m_folderTree.SetCheckState(folderNode, newState);
    }
}

void TMainForm::tv_FilesTreeChecked(CheckNode *node) {
    const TDirectoryList *record = RecordOfNode(m_filesTree, node);
    if (!record || record->id != kSelectAllId)
        return;
    if (IsPartly(m_filesTree.GetCheckState(node)) || node != m_gesture.Clicked())
        return;
    m_gesture.ForgetClicked();
    m_gesture.SelectAllChecked();
    try {
        RunSelectAllMarking(node, m_filesTree.GetCheckState(node));
    } catch (...) {
        m_gesture.SelectAllChecked();
    }
}

void TMainForm::RunSelectAllMarking(CheckNode *node, CheckState state) {
    // The page as it stands now; the worker touches no tree.
    QList<qint64> ids;
    for (CheckNode *result = m_filesTree.FirstChild(node); result; result = m_filesTree.NextSibling(result)) {
        if (const TDirectoryList *record = RecordOfNode(m_filesTree, result))
            ids.append(record->id);
    }
    if (!MarkingAllowed()) {
        RefreshShownMarks();
        return;
    }
    m_gesture.ForgetClicked();
    const std::optional<SelectAllOutcome> outcome = RunMarkingJob(ids, state);
    if (outcome)
        AfterWorkerMarks(outcome->applied, state, outcome->error);
    RefreshShownMarks();
}

std::optional<SelectAllOutcome> TMainForm::RunMarkingJob(const QList<qint64> &ids, CheckState state) {
    // What the job stores is taken back by one undo.
    PauseStatistics();
    if (!m_userWork->BeforeWorker())
        return std::nullopt;
    auto outcome = std::make_shared<SelectAllOutcome>();
    try {
        RunMarksWriter(Lang::WaitChecking, [&](TWaitForm *busy) {
            return new CheckingThread(busy, m_session.Connection(), ids, state, outcome);
        });
    } catch (...) {
        if (outcome->error.isEmpty() && outcome->applied.size() < ids.size())
            outcome->error = ErrorReason(std::current_exception());
    }
    return *outcome;
}

void TMainForm::RunMarksWriter(const QString &text, const std::function<QThread *(TWaitForm *)> &make) {
    TWaitForm *busy = nullptr;
    auto close = qScopeGuard([&busy] {
        if (busy)
            busy->RequestClose();
    });
    TreeUpdateBlock filesBlock(m_filesTree);
    TreeUpdateBlock folderBlock(m_folderTree);
    // The worker only counts; the main thread, waiting in the busy window's
    // loop, shows the count.
    const qint64 before = MarkRowsWritten();
    QTimer progress;
    busy = GetWaitForm(text);
    progress.setInterval(250);
    QObject::connect(&progress, &QTimer::timeout, busy, [busy, before, text] {
        busy->SetText(text + QLatin1Char('\r') +
                      Lang::WaitMarksWritten.arg(QLocale(QLocale::Russian).toString(MarkRowsWritten() - before)));
    });
    progress.start();
    RunJob(busy, make(busy));
}
