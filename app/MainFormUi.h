#pragma once
// The controls of the main window, named as the rest of the program refers
// to them; BuildMainFormUi creates them with their initial sizes.
#include <QLabel>

class CheckTreeView;
class QAction;
class QGroupBox;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class StatisticsPanel;

// The owner-drawn first panel of the status bar: it shows the deleted mark.
class DeletedMarkPanel : public QLabel {
public:
    explicit DeletedMarkPanel(QWidget *parent = nullptr);
    void SetMark(bool deleted);
    bool Mark() const { return m_deleted; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    bool m_deleted = false;
};

struct TMainFormUi {
    QToolBar *tbar_MainToolBar = nullptr;
    QToolButton *tb_OpenBase = nullptr;
    QToolButton *tb_SaveButton = nullptr;
    QToolButton *tb_ExportBase = nullptr;
    QToolButton *tb_Undo = nullptr;
    QToolButton *tb_Redo = nullptr;
    QAction *ToolButton5 = nullptr;
    QAction *ToolButton1 = nullptr;
    QAction *ToolButton4 = nullptr;
    QToolBar *tbar_OpenFolder = nullptr;
    QToolButton *tb_ExportFileName = nullptr;

    QWidget *p_MainPanel = nullptr;
    QGroupBox *gb_FoldersTree = nullptr;
    CheckTreeView *tv_FolderTree = nullptr;
    QSplitter *Splitter2 = nullptr;
    QGroupBox *gb_ViewFiles = nullptr;

    QToolBar *tbar_FolderToolBar = nullptr;
    QToolButton *tb_Prev = nullptr;
    QToolButton *tb_Next = nullptr;
    QToolButton *tb_Up = nullptr;
    QAction *ToolButton2 = nullptr;
    QAction *ToolButton3 = nullptr;
    QLineEdit *edit_Search = nullptr;
    QToolButton *tb_FastSearch = nullptr;
    QToolButton *tb_FullSearch = nullptr;

    CheckTreeView *tv_FilesTree = nullptr;
    QGroupBox *gb_MoreResults = nullptr;
    QLabel *lbl_Founded = nullptr;
    QLabel *lbl_FoundedCount = nullptr;
    QLabel *lbl_Shown = nullptr;
    QLabel *lbl_ShownCount = nullptr;
    QPushButton *btn_MoreResults = nullptr;
    QLabel *lbl_NothingFound = nullptr; // over the file list when a search found nothing

    QSplitter *Splitter1 = nullptr;
    QWidget *gb_InfoGroupBox = nullptr;
    QTabWidget *pc_Information = nullptr;
    QWidget *ts_Information = nullptr;
    QWidget *ts_Statistic = nullptr;
    StatisticsPanel *statisticsPanel = nullptr; // fills ts_Statistic
    QWidget *ts_About = nullptr;
    QPlainTextEdit *mem_Comments = nullptr;
    QLabel *lbl_TxtSize = nullptr;
    QLabel *lbl_sizeLabel = nullptr;
    QLabel *lbl_KByte = nullptr;
    QLabel *lbl_FolderPath = nullptr; // the folders above the item in focus
    QLabel *lbl_Prod = nullptr;
    QLabel *lbl_ProdInfo = nullptr;
    QLabel *lbl_Ver = nullptr;
    QLabel *lbl_VerInfo = nullptr;
    QLabel *lbl_Holder = nullptr;
    QLabel *lbl_HolderInfo = nullptr;
    QLabel *lbl_Develop = nullptr;
    QLabel *lbl_DevelopInfo = nullptr;
    QLabel *im_Logo = nullptr;
    QPlainTextEdit *mem_AdditionalInfo = nullptr;

    QStatusBar *sb_InfoStatusBar = nullptr;
    DeletedMarkPanel *sb_Panel0 = nullptr;
    QLabel *sb_Panel1 = nullptr;
    QLabel *sb_Panel2 = nullptr;
    QProgressBar *mainProgressBar = nullptr;

    QMenu *pm_FilesTreePopupMenu = nullptr;
    QAction *mi_MoreResults = nullptr;
    QAction *mi_GoToFolder = nullptr;
    // Undo and redo: the tool-bar buttons, the list's menu and the keys.
    QAction *mi_Undo = nullptr;
    QAction *mi_Redo = nullptr;
};

// Creates every control inside window with its initial size (1430 x 815 at
// (97, 104) for the window itself). Pictures and texts set at run time are
// left to the start-up of the main window.
void BuildMainFormUi(QMainWindow *window, TMainFormUi &ui);
