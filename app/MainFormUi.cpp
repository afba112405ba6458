/*
 * Builds every control of the main window in code and keeps a pointer to each in a TMainFormUi,
 * which the rest of the window then uses field by field. BuildMainFormUi runs the builders in a
 * fixed order: main tool bar, the two side-by-side panes, the information panel, the vertical
 * splitter that stacks those two, the status bar and the file list's popup menu. The order matters
 * where one builder uses a field another sets: gb_ViewFiles must exist before the folder tool bar
 * and result bar are parented to it, and the popup menu reuses the undo and redo actions made with
 * the main tool bar. Widgets are parented at creation or taken over when added to a layout,
 * splitter or tab widget, so Qt deletes them with the window; positions and sizes are fixed pixel
 * values.
 */
#include "app/MainFormUi.h"
#include "app/StatisticsPanel.h"

#include "app/uLang_Constants.h"
#include "app/udImg.h"
#include "platform/CheckTreeView.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

DeletedMarkPanel::DeletedMarkPanel(QWidget *parent) : QLabel(parent) {}

// repaint() paints at once instead of queueing, so the mark changes together with the item in
// focus; clearing the tool tip means an unmarked item shows no hint.
void DeletedMarkPanel::SetMark(bool deleted) {
    m_deleted = deleted;
    setToolTip(deleted ? Lang::DeletedMarkHint : QString());
    repaint();
}

// The label's own painting runs first and the deleted image is drawn over it at (0, 2), at the
// left edge of the panel.
void DeletedMarkPanel::paintEvent(QPaintEvent *e) {
    QLabel::paintEvent(e);
    if (!m_deleted)
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 2, dmImg().ilObjType.At(TdmImg::kDeletedImage));
}

namespace {

// The result bar keeps its button at the right edge.
class ResultBar : public QGroupBox {
public:
    using QGroupBox::QGroupBox;
    // Null until BuildResultBar sets it; resizeEvent leaves it alone while null.
    QPushButton *button = nullptr;

protected:
    // Keeps the button 3 pixels inside the right edge at its current height: a bar 600 wide with a
    // 120-wide button puts it at x = 600 - 120 - 3 = 477.
    void resizeEvent(QResizeEvent *e) override {
        QGroupBox::resizeEvent(e);
        if (button)
            button->move(width() - button->width() - 3, button->y());
    }
};

// A tool bar outside the main window cannot open the menu of the buttons
// it hides, so it never hides any: it is never narrower than all of them.
class WholeToolBar : public QToolBar {
public:
    using QToolBar::QToolBar;
    // Reporting the full size hint as the minimum stops any layout from squeezing the bar below
    // the width of all its buttons.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// Creates a T from the given constructor arguments and sets its object name from name, so each
// control carries the same name as its field.
template <class T, class... A> T *Make(const char *name, A &&...args) {
    T *w = new T(std::forward<A>(args)...);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// spoken: what a screen reader says for the button (its tool tip; the
// caption of an image-only button is never read out).
QToolButton *ToolButton(const char *name, const QString &spoken, QToolBar *bar, QSize size = QSize()) {
    auto *b = Make<QToolButton>(name, bar);
    b->setAccessibleName(spoken);
    b->setAutoRaise(true); // flat
    // A default QSize is invalid, so callers that pass no size leave the button to size itself.
    if (size.isValid())
        b->setFixedSize(size);
    // Buttons and separators appear on the bar in the order these calls are made.
    bar->addWidget(b);
    return b;
}

// The button a tool bar shows when its buttons do not fit.
void NameExtensionButton(QToolBar *bar) {
    // Looks up the extension button among the bar's direct children by that object name; if it is
    // not found when this runs, nothing is set.
    if (auto *more =
            bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly)) {
        more->setAccessibleName(Lang::ToolBarMore);
        more->setToolTip(Lang::ToolBarMore);
    }
}

// The separator's action gets an object name like the other controls, so it can be stored in its
// field.
QAction *Separator(const char *name, QToolBar *bar) {
    QAction *a = bar->addSeparator();
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

void BuildMainToolBar(QMainWindow *window, TMainFormUi &ui) {
    ui.tbar_MainToolBar = Make<QToolBar>("tbar_MainToolBar", window);
    ui.tbar_MainToolBar->setMovable(false);
    ui.tbar_MainToolBar->setIconSize(QSize(24, 24));
    window->addToolBar(Qt::TopToolBarArea, ui.tbar_MainToolBar);
    NameExtensionButton(ui.tbar_MainToolBar);
    ui.tb_OpenBase = ToolButton("tb_OpenBase", Lang::HintOpenBase, ui.tbar_MainToolBar);
    ui.ToolButton1 = Separator("ToolButton1", ui.tbar_MainToolBar);
    ui.tb_SaveButton = ToolButton("tb_SaveButton", Lang::HintSaveButton, ui.tbar_MainToolBar);
    ui.tb_ExportBase = ToolButton("tb_ExportBase", Lang::HintExportBase, ui.tbar_MainToolBar);
    ui.ToolButton5 = Separator("ToolButton5", ui.tbar_MainToolBar);
    // The undo and redo actions belong to the window and are added to it, so their shortcuts work
    // wherever the focus is in the window, not only over the tool bar.
    ui.mi_Undo = Make<QAction>("mi_Undo", Lang::MiUndo, window);
    ui.mi_Undo->setShortcut(QKeySequence::Undo);
    ui.mi_Redo = Make<QAction>("mi_Redo", Lang::MiRedo, window);
    // Redo answers to two key combinations, Ctrl+Y and Ctrl+Shift+Z.
    ui.mi_Redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (QAction *a : {ui.mi_Undo, ui.mi_Redo}) {
        a->setEnabled(false); // nothing to take back yet
        window->addAction(a);
    }
    ui.tb_Undo = ToolButton("tb_Undo", Lang::MiUndo, ui.tbar_MainToolBar);
    // With a default action the button takes its enabled state and its click from mi_Undo, so
    // disabling the action also disables the button.
    ui.tb_Undo->setDefaultAction(ui.mi_Undo);
    ui.tb_Redo = ToolButton("tb_Redo", Lang::MiRedo, ui.tbar_MainToolBar);
    ui.tb_Redo->setDefaultAction(ui.mi_Redo);
    ui.ToolButton4 = Separator("ToolButton4", ui.tbar_MainToolBar);

    // A second tool bar nested in the main one as a widget; it holds only the export file name
    // button, which shows text instead of an icon.
    ui.tbar_OpenFolder = Make<QToolBar>("tbar_OpenFolder", ui.tbar_MainToolBar);
    ui.tbar_OpenFolder->setToolButtonStyle(Qt::ToolButtonTextOnly);
    NameExtensionButton(ui.tbar_OpenFolder);
    ui.tbar_MainToolBar->addWidget(ui.tbar_OpenFolder);
    ui.tb_ExportFileName = ToolButton("tb_ExportFileName", QString(), ui.tbar_OpenFolder);
    ui.tb_ExportFileName->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The last action is the one addWidget just made for tb_ExportFileName; hiding it together
    // with the button matches SetExportFileNameVisible, which always toggles both.
    ui.tbar_OpenFolder->actions().constLast()->setVisible(false);
    ui.tb_ExportFileName->setVisible(false);
}

void BuildFolderToolBar(TMainFormUi &ui) {
    // Parented to gb_ViewFiles, so BuildPanes must have made that group box before calling this.
    ui.tbar_FolderToolBar = Make<WholeToolBar>("tbar_FolderToolBar", ui.gb_ViewFiles);
    ui.tbar_FolderToolBar->setIconSize(QSize(24, 24));
    NameExtensionButton(ui.tbar_FolderToolBar);
    // One fixed size, 42 by 30 pixels, for all the navigation and search buttons.
    const QSize button(42, 30);
    ui.tb_Prev = ToolButton("tb_Prev", Lang::HintPrev, ui.tbar_FolderToolBar, button);
    ui.tb_Next = ToolButton("tb_Next", Lang::HintNext, ui.tbar_FolderToolBar, button);
    // Back and forward start disabled; CloseReport disables them again when a report closes.
    ui.tb_Prev->setEnabled(false);
    ui.tb_Next->setEnabled(false);
    ui.ToolButton2 = Separator("ToolButton2", ui.tbar_FolderToolBar);
    ui.tb_Up = ToolButton("tb_Up", Lang::HintUp, ui.tbar_FolderToolBar, button);
    ui.ToolButton3 = Separator("ToolButton3", ui.tbar_FolderToolBar);
    ui.edit_Search = Make<QLineEdit>("edit_Search", ui.tbar_FolderToolBar);
    ui.edit_Search->setFixedWidth(221);
    ui.edit_Search->setAccessibleName(Lang::SearchBoxName);
    ui.tbar_FolderToolBar->addWidget(ui.edit_Search);
    ui.tb_FastSearch = ToolButton("tb_FastSearch", Lang::HintFastSearch, ui.tbar_FolderToolBar, button);
    ui.tb_FullSearch = ToolButton("tb_FullSearch", Lang::HintFullSearch, ui.tbar_FolderToolBar, button);
}

void BuildResultBar(TMainFormUi &ui) {
    // The result bar is hidden until it is needed.
    auto *bar = Make<ResultBar>("gb_MoreResults", ui.gb_ViewFiles);
    ui.gb_MoreResults = bar;
    bar->setFixedHeight(44);
    ui.lbl_Founded = Make<QLabel>("lbl_Founded", bar);
    ui.lbl_FoundedCount = Make<QLabel>("lbl_FoundedCount", bar);
    ui.lbl_Shown = Make<QLabel>("lbl_Shown", bar);
    ui.lbl_ShownCount = Make<QLabel>("lbl_ShownCount", bar);
    // The labels inside the bar have no layout; they sit at fixed positions.
    ui.lbl_Founded->move(8, 18);
    ui.lbl_Shown->move(160, 18);
    ui.btn_MoreResults = Make<QPushButton>("btn_MoreResults", bar);
    // The x of 400 lasts only until the bar's first resize, which moves the button to the right
    // edge.
    ui.btn_MoreResults->setGeometry(400, 12, 120, 25);
    // Links the button so ResultBar::resizeEvent can move it.
    bar->button = ui.btn_MoreResults;
    bar->setVisible(false);
}

void BuildPanes(TMainFormUi &ui) {
    // Created without a parent; Splitter1 takes it over in BuildMainFormUi.
    ui.p_MainPanel = Make<QWidget>("p_MainPanel");
    auto *mainLayout = new QHBoxLayout(ui.p_MainPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    ui.Splitter2 = Make<QSplitter>("Splitter2", Qt::Horizontal, ui.p_MainPanel);
    // Neither pane can be dragged down to zero width.
    ui.Splitter2->setChildrenCollapsible(false);
    mainLayout->addWidget(ui.Splitter2);

    ui.gb_FoldersTree = Make<QGroupBox>("gb_FoldersTree");
    auto *folderLayout = new QVBoxLayout(ui.gb_FoldersTree);
    folderLayout->setContentsMargins(2, 2, 2, 2);
    ui.tv_FolderTree = Make<CheckTreeView>("tv_FolderTree", ui.gb_FoldersTree);
    ui.tv_FolderTree->Tag = 0;
    ui.tv_FolderTree->setAccessibleName(Lang::FolderTreeName);
    ui.tv_FolderTree->SetHeaderVisible(false);
    ui.tv_FolderTree->SetShowTreeLines(true);
    ui.tv_FolderTree->SetIndent(18);
    folderLayout->addWidget(ui.tv_FolderTree);

    ui.gb_ViewFiles = Make<QGroupBox>("gb_ViewFiles");
    auto *viewLayout = new QVBoxLayout(ui.gb_ViewFiles);
    viewLayout->setContentsMargins(2, 2, 2, 2);
    viewLayout->setSpacing(2);
    BuildFolderToolBar(ui);
    viewLayout->addWidget(ui.tbar_FolderToolBar);
    ui.tv_FilesTree = Make<CheckTreeView>("tv_FilesTree", ui.gb_ViewFiles);
    ui.tv_FilesTree->Tag = 1;
    ui.tv_FilesTree->setAccessibleName(Lang::FileListName);
    // Six column names with six matching widths: 300 for Name, 150 for each of the rest.
    ui.tv_FilesTree->SetColumns({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Create"),
                                 QStringLiteral("Update"), QStringLiteral("Access"), QStringLiteral("Type")},
                                {300, 150, 150, 150, 150, 150});
    ui.tv_FilesTree->SetHeaderVisible(true);
    ui.tv_FilesTree->SetShowTreeLines(false);
    ui.tv_FilesTree->SetIndent(0);
    ui.tv_FilesTree->SetFullRowSelect(true);
    ui.tv_FilesTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Stretch factor 1 gives all extra height to the file list; the tool bar and the result bar
    // keep theirs.
    viewLayout->addWidget(ui.tv_FilesTree, 1);
    // Inside the list, where the results would be.
    ui.lbl_NothingFound = Make<QLabel>("lbl_NothingFound", ui.tv_FilesTree->viewport());
    ui.lbl_NothingFound->setText(Lang::NothingFound);
    ui.lbl_NothingFound->move(8, 6);
    // No layout sizes this label, so adjustSize fits it to its text.
    ui.lbl_NothingFound->adjustSize();
    ui.lbl_NothingFound->hide();
    BuildResultBar(ui);
    viewLayout->addWidget(ui.gb_MoreResults);

    ui.Splitter2->addWidget(ui.gb_FoldersTree);
    ui.Splitter2->addWidget(ui.gb_ViewFiles);
    // When the window widens, only the file pane grows.
    ui.Splitter2->setStretchFactor(1, 1);
    // 361 + 1069 = 1430, the initial window width, so the folder pane starts 361 pixels wide.
    ui.Splitter2->setSizes({361, 1430 - 361});
}

void BuildInformationTab(TMainFormUi &ui) {
    ui.ts_Information = Make<QWidget>("ts_Information");
    ui.mem_Comments = Make<QPlainTextEdit>("mem_Comments", ui.ts_Information);
    // The information tab has no layout: every control in it sits at a fixed geometry.
    ui.mem_Comments->setGeometry(8, 6, 369, 97);
    ui.lbl_TxtSize = Make<QLabel>("lbl_TxtSize", ui.ts_Information);
    ui.lbl_TxtSize->move(392, 8);
    ui.lbl_sizeLabel = Make<QLabel>("lbl_sizeLabel", ui.ts_Information);
    ui.lbl_sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui.lbl_KByte = Make<QLabel>("lbl_KByte", ui.ts_Information);
    ui.lbl_KByte->move(560, 8);
    // No size row before an item is in focus.
    for (QLabel *l : {ui.lbl_TxtSize, ui.lbl_sizeLabel, ui.lbl_KByte})
        l->hide();
    ui.lbl_FolderPath = Make<QLabel>("lbl_FolderPath", ui.ts_Information);
    // Word wrap keeps a long path within the 560 by 40 box.
    ui.lbl_FolderPath->setGeometry(392, 32, 560, 40);
    ui.lbl_FolderPath->setWordWrap(true);
    // The path can be selected with the mouse, but not edited.
    ui.lbl_FolderPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

QLabel *AboutLabel(const char *name, QWidget *page, int x, int y) {
    auto *l = Make<QLabel>(name, page);
    l->move(x, y);
    return l;
}

void BuildAboutTab(TMainFormUi &ui) {
    ui.ts_About = Make<QWidget>("ts_About");
    QWidget *p = ui.ts_About;
    ui.lbl_Prod = AboutLabel("lbl_Prod", p, 16, 10);
    ui.lbl_ProdInfo = AboutLabel("lbl_ProdInfo", p, 140, 10);
    ui.lbl_ProdInfo->setText(Lang::AppTitle);
    ui.lbl_Ver = AboutLabel("lbl_Ver", p, 16, 32);
    ui.lbl_VerInfo = AboutLabel("lbl_VerInfo", p, 140, 32);
    ui.lbl_Holder = AboutLabel("lbl_Holder", p, 16, 54);
    ui.lbl_HolderInfo = AboutLabel("lbl_HolderInfo", p, 140, 54);
    ui.lbl_Develop = AboutLabel("lbl_Develop", p, 16, 76);
    ui.lbl_DevelopInfo = AboutLabel("lbl_DevelopInfo", p, 140, 76);
    ui.im_Logo = AboutLabel("im_Logo", p, 600, 10);
    ui.mem_AdditionalInfo = Make<QPlainTextEdit>("mem_AdditionalInfo", p);
    ui.mem_AdditionalInfo->setGeometry(660, 10, 300, 90);
}

void BuildInfoPanel(TMainFormUi &ui) {
    ui.gb_InfoGroupBox = Make<QWidget>("gb_InfoGroupBox");
    auto *layout = new QVBoxLayout(ui.gb_InfoGroupBox);
    layout->setContentsMargins(2, 2, 2, 2);
    ui.pc_Information = Make<QTabWidget>("pc_Information", ui.gb_InfoGroupBox);
    // Tabs sit below the pages.
    ui.pc_Information->setTabPosition(QTabWidget::South);
    BuildInformationTab(ui);
    ui.ts_Statistic = Make<QWidget>("ts_Statistic");
    auto *statisticsLayout = new QVBoxLayout(ui.ts_Statistic);
    statisticsLayout->setContentsMargins(0, 0, 0, 0);
    // Made directly, not through Make, so it gets no object name here.
    ui.statisticsPanel = new StatisticsPanel(ui.ts_Statistic);
    // It scrolls inside the tab; it never makes the information panel taller.
    ui.statisticsPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    statisticsLayout->addWidget(ui.statisticsPanel);
    BuildAboutTab(ui);
    // Tabs are added with empty captions in the order information, statistics, about, giving them
    // indices 0, 1 and 2.
    ui.pc_Information->addTab(ui.ts_Information, QString());
    ui.pc_Information->addTab(ui.ts_Statistic, QString());
    ui.pc_Information->addTab(ui.ts_About, QString());
    layout->addWidget(ui.pc_Information);
}

void BuildStatusBar(QMainWindow *window, TMainFormUi &ui) {
    ui.sb_InfoStatusBar = Make<QStatusBar>("sb_InfoStatusBar", window);
    ui.sb_InfoStatusBar->setSizeGripEnabled(false);
    window->setStatusBar(ui.sb_InfoStatusBar);
    ui.sb_Panel0 = Make<DeletedMarkPanel>("sb_Panel0", ui.sb_InfoStatusBar);
    ui.sb_Panel0->setFixedWidth(100);
    ui.sb_Panel1 = Make<QLabel>("sb_Panel1", ui.sb_InfoStatusBar);
    ui.sb_Panel1->setFixedWidth(50);
    ui.sb_Panel2 = Make<QLabel>("sb_Panel2", ui.sb_InfoStatusBar);
    ui.sb_Panel2->setMinimumWidth(100);
    ui.sb_Panel2->setMaximumWidth(1015);
    ui.sb_InfoStatusBar->addWidget(ui.sb_Panel0);
    ui.sb_InfoStatusBar->addWidget(ui.sb_Panel1);
    // Stretch 1 gives the third panel whatever width is left, between 100 and 1015 pixels.
    ui.sb_InfoStatusBar->addWidget(ui.sb_Panel2, 1);
    ui.mainProgressBar = Make<QProgressBar>("mainProgressBar", ui.sb_InfoStatusBar);
    ui.mainProgressBar->setRange(0, 100);
    ui.mainProgressBar->setValue(0);
    ui.mainProgressBar->setFixedWidth(200);
    ui.mainProgressBar->setTextVisible(false);
    // As a permanent widget the progress bar stays at the right end and is not hidden by temporary
    // status messages.
    ui.sb_InfoStatusBar->addPermanentWidget(ui.mainProgressBar);
    ui.mainProgressBar->hide(); // nothing runs yet
}

void BuildPopupMenu(QMainWindow *window, TMainFormUi &ui) {
    ui.pm_FilesTreePopupMenu = Make<QMenu>("pm_FilesTreePopupMenu", window);
    ui.mi_MoreResults = ui.pm_FilesTreePopupMenu->addAction(Lang::MiMoreResults);
    ui.mi_MoreResults->setObjectName(QStringLiteral("mi_MoreResults"));
    ui.mi_MoreResults->setEnabled(false);
    ui.mi_GoToFolder = ui.pm_FilesTreePopupMenu->addAction(Lang::MiGoToFolder);
    ui.mi_GoToFolder->setObjectName(QStringLiteral("mi_GoToFolder"));
    ui.pm_FilesTreePopupMenu->addSeparator();
    // The same action objects as the tool-bar buttons and the keys, so one enable or disable
    // updates all three.
    ui.pm_FilesTreePopupMenu->addAction(ui.mi_Undo);
    ui.pm_FilesTreePopupMenu->addAction(ui.mi_Redo);
}

} // namespace

void BuildMainFormUi(QMainWindow *window, TMainFormUi &ui) {
    // Runs before the window icon below is loaded from a resource path.
    InitAppResources();
    window->setObjectName(QStringLiteral("MainForm"));
    window->setWindowTitle(Lang::AppTitle);
    window->setWindowIcon(QIcon(QStringLiteral(":/app/icons/kiln.svg")));
    window->resize(1430, 815);
    window->move(97, 104);

    BuildMainToolBar(window, ui);
    BuildPanes(ui);
    BuildInfoPanel(ui);
    // The vertical splitter stacks the two panes above the information panel and becomes the
    // central widget.
    ui.Splitter1 = Make<QSplitter>("Splitter1", Qt::Vertical, window);
    ui.Splitter1->setChildrenCollapsible(false);
    ui.Splitter1->addWidget(ui.p_MainPanel);
    ui.Splitter1->addWidget(ui.gb_InfoGroupBox);
    ui.Splitter1->setStretchFactor(0, 1);
    // 642 + 173 = 815, the initial window height, so the information panel starts 173 pixels tall;
    // stretch factor 1 on the first part gives all extra height to the panes.
    ui.Splitter1->setSizes({815 - 173, 173});
    window->setCentralWidget(ui.Splitter1);
    BuildStatusBar(window, ui);
    // Last, because the menu reuses mi_Undo and mi_Redo from BuildMainToolBar.
    BuildPopupMenu(window, ui);
}
