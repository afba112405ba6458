#pragma once
// The main window: it owns the open report (main connection, report root,
// item images) and runs every job of the viewer behind the shared busy window.
#include "app/MainFormUi.h"
#include "app/InfoPanel.h"
#include "app/MarkingGesture.h"
#include "app/Navigator.h"
#include "app/ReportSession.h"
#include "app/SearchController.h"
#include "app/UserWork.h"
#include "app/WindowPlace.h"
#include "browse/uFileListSort.h"
#include "platform/CheckState.h"
#include "platform/CheckTree.h"
#include "platform/ImageList.h"
#include "report/ReportFile.h"
#include "report/SqliteHandles.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

class TDirectoryList;
class TFreeMemThread;
class TWaitForm;
class WaitFormHost;
struct StoredLayout;

class TMainForm : public QMainWindow, public TMainFormUi {
    Q_OBJECT
public:
    // Runs the whole start-up, including the opening of reportArgument
    // (empty: none), before it returns.
    explicit TMainForm(const QString &reportArgument, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Settings-free hooks for tests: the file chosen by the open command
    // (empty: cancelled); by default the open dialog asks the user.
    std::function<QString()> ChooseReportFile;

    // Open command and the opening of a report.
    void tb_OpenBaseClick();
    bool CheckReportFile(QString &path);
    void OpenMainConnection();
    void LoadRootFolder();
    void CloseReport();

    // Folder tree handlers.
    void tv_FolderTreeExpanding(CheckNode *node, bool &allowed);
    void tv_FolderTreeFocusChanging(CheckNode *oldNode, CheckNode *newNode, bool &allowed);
    void tv_FilesTreeFocusChanging(CheckNode *oldNode, CheckNode *newNode);

    // Busy window of the jobs.
    TWaitForm *GetWaitForm(const QString &text);
    // A job's worker is at work behind the busy window, or a release pass has it.
    bool JobRunning() const;

    // State, read by the tests and the other handlers.
    QString CurrentReportPath() const { return m_session.Path(); }
    sqlite3 *MainConnection() const { return m_session.Connection(); }
    TDirectoryList *ReportRoot() const { return m_session.Root(); }
    TDirectoryList *CurrentItem() const; // the item the information panel tells of
    CheckTree &FolderTree() { return m_folderTree; }
    CheckTree &FilesTree() { return m_filesTree; }
    ImageList *IconsImList() const { return il_IconsImList.get(); }
    int ResultPageLimit() const;
    bool SearchUsedNameIndex() const; // the last search's matches came from the name index
    bool InflationFailed() const { return m_session.InflationFailed(); }
    int SortColumn() const { return m_sort.SortColumn(); }
    bool SortAscending() const { return m_sort.Ascending(); }

    ImageList il_NavigationImList{QSize(24, 24)};
    std::unique_ptr<ImageList> il_IconsImList;

protected:
    void customEvent(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    // Start-up.
    void RestoreLayout();
    void ApplyLayout(const StoredLayout &stored);
    void FitFirstSize();
    void StepAside(); // from the place of the viewer's other open windows
    void FitFileColumns();
    void ArrangeInfoLabels();
    void InitTrees();
    void InitCaptions();
    void InitHints();
    void InitNavigationImages();
    void WireHandlers();
    void WireTreeCallbacks();
    void WireShortcuts();
    void StartUp(const QString &reportArgument);
    void PrepareReport(TWaitForm *busy); // runs the preparation job
    void FormClose();
    void SaveLayout();
    bool CommitMainConnection();

    // Compressed reports.
    InflateOutcome InflateBehindBusyWindow(const QString &path, const InflatedCheck &accept);

    // Column texts, icons, sorting, decoration.
    QString tv_FolderTreeGetText(CheckNode *node) const;
    QString tv_FilesTreeGetText(CheckNode *node, int column) const;
    int tv_FolderTreeGetImageIndex(CheckNode *node);
    int tv_FilesTreeGetImageIndex(CheckNode *node, int column);
    void tv_FilesTreeHeaderClick(int column, Qt::MouseButton button);
    void tv_FolderTreeAfterItemPaint(class CheckTreeView *view, QPainter &painter, const QRect &itemRect,
                                     CheckNode *node);

    CheckTree m_folderTree;
    CheckTree m_filesTree;
    ReportSession m_session;
    std::unique_ptr<WaitFormHost> m_waitHost;
    TFreeMemThread *m_freeMem = nullptr;
    // Which check-state changes come from the user.
    MarkingGesture m_gesture;
    bool m_closed = false;
    TFileListSort m_sort;

    // Navigation, information panel, comments and marking in the trees.
public:
    void tb_PrevClick();
    void tb_NextClick();
    void tb_UpClick();
    // The file list takes the keyboard with its first item (result) in focus.
    void FocusFirstListItem();
    // Makes the list's row of the item current and selected, when shown.
    void SetCurrentListRow(qint64 id);
    void tv_FolderTreeFocusChanged(CheckNode *node);
    void tv_FilesTreeDblClick();
    void tv_FolderTreeResize();
    void mem_CommentsEnter();
    void mem_CommentsExit();
    void lbl_DevelopInfoClick(QObject *sender);
    void tv_FolderTreeMouseDown(class QMouseEvent *event);
    void tv_FilesTreeMouseDown(class QMouseEvent *event);
    void tv_FolderTreeKeyDown(class QKeyEvent *event);
    void tv_FolderTreeChecking(CheckNode *node, CheckState &newState, bool &allowed);
    void tv_FolderTreeChecked(CheckNode *node);
    void tv_FilesTreeChecking(CheckNode *node, CheckState &newState, bool &allowed);
    void tv_FilesTreeChecked(CheckNode *node);
    void RunSelectAllMarking(CheckNode *node, CheckState state);
    // Stores the mark of each id in turn on the marking worker, behind the
    // busy window, which counts the rows written meanwhile; for any marking
    // that can take long. What it stores is one operation for undo. Both
    // trees wait in update blocks; the marks are neither recorded nor shown
    // yet: AfterWorkerMarks does that with the outcome, which is handed back.
    // None (already told) when the report cannot take the job.
    std::optional<struct SelectAllOutcome> RunMarkingJob(const QList<qint64> &ids, CheckState state);
    // Runs the worker make gives on the main connection behind the busy
    // window, which tells text and counts the marks rows written; both trees
    // wait in update blocks. Raises what showing the window raises.
    void RunMarksWriter(const QString &text, const std::function<class QThread *(TWaitForm *)> &make);
    // Both trees show the table's marks again (after a failed or replayed
    // write); the search page's results except one whose change is under way.
    void RefreshShownMarks();
    void RefreshPageMarks(CheckNode *except);
    // The one way marks and comments reach the report (main thread only).
    // False when nothing was stored: the caller shows the table again.
    bool MarkingAllowed() const;
    // The user's mark of one item: at once, or as a marking job when its
    // pass can take long (MarkTakesLong).
    bool ApplyUserMark(CheckState state, qint64 id, QList<qint64> &changed);
    bool WriteUserComment(const QString &text, qint64 id);
    // Stores one operation of the user's in the open transaction and the
    // recovery log; notStored heads the message when it fails.
    bool StoreUserOperation(const struct MarkOperation &op, QList<qint64> *changed, const QString &notStored);
    // After the select-all worker: the results it stored, in order, with the
    // mark, and the error that ended it early (empty when none).
    void AfterWorkerMarks(const QList<qint64> &applied, CheckState state, const QString &error);
    const class TNavigationHistory &NavigationHistory() const;
    CheckNode *ClickedNode() const { return m_gesture.Clicked(); }

private:
    void WireNavigationAndMarks();
    void WireChecking();
    // Forgets what a release pass deleted (history entries, current item).
    void ForgetReleased(const struct TReleasedItems &gone);
    void RepaintTrees();
    std::unique_ptr<class Navigator> m_navigator;
    void MakeInfoPanel();
    std::unique_ptr<class InfoPanel> m_info;
    QList<qint64> m_changedIds;

    // Search.
public:
    void tb_FastSearchClick();
    void mi_MoreResultsClick();
    void btn_MoreResultsClick() { mi_MoreResultsClick(); }
    void tb_FullSearchClick();
    void mi_GoToFolderClick();
    // Finalizes the pending search statement and frees the page on show
    // (clearing the file list when it shows the page); CloseReport runs it.
    void ForgetSearch();
    class TSearchForm *SearchForm() const;
    sqlite3_stmt *PendingSearchStatement() const;
    bool SearchMode() const;

private:
    void WireSearch();
    std::unique_ptr<class SearchController> m_search;
    // Search results: where each lies, the way from one to its folder, and
    // the word when a search found nothing.
public:
    // The folders above the item with this id, from the top level down.
    QString ItemFolderPath(qint64 id) const;
    // Focuses the folder that holds the item (intoFolder: the folder the item
    // is) and selects the item in the file list.
    void GoToSearchResult(qint64 id, bool intoFolder);
private:
    void ShowFolderContents(CheckNode *folder);

    // Save and export.
public:
    void tb_SaveButtonClick();
    void tb_ExportBaseClick();
    void tb_ExportFileNameClick();
    // The file that tb_ExportFileName names (kept when another report opens).
    QString LastExportPath() const { return m_lastExportPath; }
    bool ExportFileNameShown() const;

private:
    void WireExport();
    void ShowExportFileName(const QString &path);
    void SetExportFileNameVisible(bool visible);
    QString m_lastExportPath;

    // Unsaved work: the transaction and its operations, read-only reports,
    // the lock against other running viewers and the recovery log.
public:
    bool ReportReadOnly() const;
    QString ReadOnlyText() const;
    // The status bar's note on writing: read-only reports, an unwritten log.
    class QLabel *WriteStatusLabel();
    // Commits the work; on failure false with the user's message in *message
    // (the work is kept and, when SQLite ended the transaction, replayed).
    bool SaveUserWork(QString *message, QString *reason = nullptr);
    // The operations since the last save, in order.
    QList<struct MarkOperation> UnsavedOperations() const;
    // Writes the buffered recovery log now (tests; the timer does it otherwise).
    bool FlushRecoveryLog(QString *error = nullptr);

private:
    // The statistics tab: its worker shares the main connection.
    void WireStatistics();
    void PauseStatistics();
    void StatisticsReportOpened();
    void StatisticsReportClosing();
    void StatisticsMarksChanged();
    void StatisticsFolderFocused(const TDirectoryList *folder);

    void MakeUserWork();
    // Save, Export and the search follow the open report and its writability.
    void UpdateReportCommands();

    // Undo and redo of marks and comments, back to the last save.
public:
    void UndoClick();
    void RedoClick();

private:
    void WireUndo();
    void TakeBackOrRedo(bool redo);
    // Loaded nodes of these items show whether they have a comment afresh.
    void RefreshCommentFlags(const QList<qint64> &ids);
    // The commands are on while there is something to undo or redo.
    void UpdateUndoCommands();
    // What is typed in the comment box reaches the report before a save.
    void StoreTypedComment();
    std::unique_ptr<class UserWork> m_userWork;
    class QLabel *m_writeStatus = nullptr;
    WindowPlace m_place; // held while the window lives
    class FileColumns *m_columns = nullptr; // owned by the file list
    class QLabel *m_indexStatus = nullptr; // how far the name index is
};
