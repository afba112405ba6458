// Construction of the main window and the set-up of its controls.
#include "app/AboutInfo.h"
#include "app/AppDialogs.h"
#include "app/AppVersion.h"
#include "app/LayoutBounds.h"
#include "app/WindowPlace.h"
#include "app/Main.h"
#include "app/FileColumns.h"
#include "app/SearchController.h"
#include "app/TLoadThread.h"
#include "app/uLang_Constants.h"
#include "app/udImg.h"
#include "browse/uDirectoryList.h"
#include "browse/uIconCache.h"
#include "browse/utFreeMemThread.h"
#include "marks/uRecoveryLog.h"
#include "marks/uWorkTransaction.h"
#include "platform/CheckTreeView.h"
#include "platform/WindowMessages.h"
#include "platform/WorkerThread.h"
#include "platform/uRegEdit.h"
#include "platform/ufWaitForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QToolButton>

// The order matters. The widgets must exist before the busy-window host, the icons and the
// handlers use them. StartUp comes last because it uses the search controller and the information
// panel, which must already be made.
TMainForm::TMainForm(const QString &reportArgument, QWidget *parent) : QMainWindow(parent) {
    BuildMainFormUi(this, *this);
    m_waitHost = std::make_unique<WaitFormHost>(this);
    InitNavigationImages();
    WireHandlers();
    StartUp(reportArgument);
}

void TMainForm::StartUp(const QString &reportArgument) {
    mem_AdditionalInfo->setVisible(false);
    im_Logo->setVisible(false);

    // The window stays hidden while the stored size and place are applied, so that ApplyLayout can
    // settle the layout at once.
    setVisible(false);
    RestoreLayout();
    setVisible(true);

    m_search->ResetPageLimit();
    // A failure to write the association must not keep the viewer from starting.
    try {
        RegisterFileType(QCoreApplication::applicationFilePath());
    } catch (...) {
    }

    // The release worker gets both trees. Its OnReleased handler is set before the thread starts,
    // so that every release it reports reaches ForgetReleased.
    m_freeMem = new TFreeMemThread(&m_folderTree, this, &m_filesTree);
    m_freeMem->OnReleased = [this](const TReleasedItems &gone) { ForgetReleased(gone); };
    m_freeMem->start();

    // The texts first: a refusal of the report is told over a window that
    // already has its captions.
    RunGuarded([this] {
        InitCaptions();
        InitHints();
    });

    // A report named on the command line is checked first. A refused one sets rejected, so no
    // preparation job and no busy window are made for it. An accepted one becomes the remembered
    // report.
    bool rejected = false;
    m_session.SetPath(reportArgument);
    try {
        if (QString path = m_session.Path(); !path.isEmpty()) {
            if (CheckReportFile(path))
                WriteBaseName(path);
            else
                rejected = true;
        }
    } catch (...) {
    }

    pc_Information->setCurrentWidget(ts_Information);

    TWaitForm *busy = nullptr;
    TLoadThread *worker = nullptr;
    // The busy window and the worker are made outside the guard, so the worker can still be
    // deleted below if the guarded block fails before starting it.
    if (!rejected) {
        busy = GetWaitForm(Lang::WaitStartUp);
        const quintptr opening = m_session.BeginOpening();
        worker = new TLoadThread(busy, m_session.Path(), this, opening, m_session.Preparation());
    }
    RunGuarded([&] {
        ArrangeInfoLabels();
        InitTrees();
        if (rejected)
            return;
        // With no report, or with a named file that no longer exists, no job runs. ReportPrepared
        // is posted with the last opening instead, so its handler still completes the opening and
        // then returns early when the path is empty.
        if (!m_session.Path().isEmpty() && QFileInfo::exists(m_session.Path())) {
            // The pointer is cleared before RunJob takes the worker, so the delete after the block
            // only frees a worker that was never started.
            TLoadThread *started = worker;
            worker = nullptr;
            RunJob(busy, started);
        } else {
            PostMessage(this, Msg::ReportPrepared, m_session.LastOpening());
        }
    });
    delete worker; // never started
    UpdateReportCommands();
    if (busy)
        busy->RequestClose();
}

// The column widths are fitted once the event loop has shown the window. Without a stored layout,
// the built-in size is fitted to the screen. A window stored as maximized is not stepped aside.
void TMainForm::RestoreLayout() {
    m_columns = new FileColumns(tv_FilesTree);
    m_columns->Restore();
    // The list has its width once the window shows.
    QTimer::singleShot(0, this, [this] { FitFileColumns(); });
    std::optional<LayoutRecord> record = ReadLayout();
    if (!record) {
        FitFirstSize();
        StepAside();
        return;
    }
    StoredLayout stored;
    stored.width = record->Width;
    stored.height = record->Height;
    stored.top = record->Top;
    stored.left = record->Left;
    stored.infoHeight = record->InfoPanelHeight;
    stored.splitterLeft = record->SplitterLeft;
    stored.fullScreen = record->Maximized;
    ApplyLayout(stored);
    if (!stored.fullScreen)
        StepAside();
}

// m_place.number chooses the offset that PlacedBounds applies within the screen's available area,
// and the frame counts the title bar and borders. The positions before and after the step are kept
// in own and stepped.
void TMainForm::StepAside() {
    // Another window of the viewer opened at the same stored place would
    // hide this one exactly.
    m_place = TakeWindowPlace();
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The step must keep the title bar and borders on the screen too.
    const QMargins margins = FrameOrUsual(windowHandle() ? windowHandle()->frameMargins() : QMargins());
    const QRect frame(pos(), size().grownBy(margins));
    const QRect placed = PlacedBounds(frame, m_place.number, screen ? screen->availableGeometry() : QRect());
    m_place.own = pos();
    move(placed.topLeft());
    m_place.stepped = pos();
}

void TMainForm::FitFirstSize() {
    // The built-in bounds may not fit a small screen; a window that sticks
    // out would also be stored too wide and come back at the fallback size.
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Without any screen, the window keeps its size and place.
    if (!screen)
        return;
    const QRect bounds = FitFirstBounds(QRect(pos(), size()), screen->availableGeometry());
    resize(bounds.size());
    move(bounds.topLeft());
}

// Both layouts are activated first, so the list has its current width before Fit measures.
void TMainForm::FitFileColumns() {
    // Until the user sizes a column, the columns fit their contents within
    // the list, measured on the first rows it shows.
    if (!m_columns || m_columns->Fitted())
        return;
    if (layout())
        layout()->activate();
    if (p_MainPanel->layout())
        p_MainPanel->layout()->activate();
    m_columns->Fit();
}

void TMainForm::ApplyLayout(const StoredLayout &stored) {
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The 1920 by 1080 size is used only when no screen is found.
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1920, 1080);
    const AppliedLayout a = BoundLayout(stored, screenSize);
    resize(a.width, a.height);
    move(a.left, a.top);
    // The window is hidden here, so its layout can be settled at once and the
    // panes get exact sizes.
    if (layout())
        layout()->activate();
    if (p_MainPanel->layout())
        p_MainPanel->layout()->activate();
    // Each splitter gives the stored size to one pane and the rest to the other, never less than
    // zero. A splitter 700 high, with a 5 pixel handle and an information height of 150, gives the
    // main pane 545.
    const int mainHeight = std::max(0, Splitter1->height() - a.infoHeight - Splitter1->handleWidth());
    Splitter1->setSizes({mainHeight, a.infoHeight});
    const int viewWidth = std::max(0, Splitter2->width() - a.folderWidth - Splitter2->handleWidth());
    Splitter2->setSizes({a.folderWidth, viewWidth});
    if (a.maximize && !isMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
}

// The size label fills the gap between its caption and the unit. A caption at x 10 that is 60
// wide, with the unit at x 150, gives a label at x 70 that is 80 wide. Overlapping labels give it
// zero width. Each count sits one pixel to the right of its caption.
void TMainForm::ArrangeInfoLabels() {
    lbl_TxtSize->adjustSize();
    lbl_KByte->adjustSize();
    const int left = lbl_TxtSize->x() + lbl_TxtSize->width();
    lbl_sizeLabel->setGeometry(left, lbl_TxtSize->y(), std::max(0, lbl_KByte->x() - left),
                               lbl_TxtSize->height());
    lbl_Founded->adjustSize();
    lbl_Shown->adjustSize();
    lbl_FoundedCount->move(lbl_Founded->x() + lbl_Founded->width() + 1, lbl_Founded->y());
    lbl_ShownCount->move(lbl_Shown->x() + lbl_Shown->width() + 1, lbl_Shown->y());
}

void TMainForm::InitTrees() {
    // Every call makes a new image list, hands it to both trees and fills it through the icon
    // cache.
    il_IconsImList = std::make_unique<ImageList>(QSize(16, 16));
    tv_FolderTree->SetImageList(il_IconsImList.get());
    tv_FilesTree->SetImageList(il_IconsImList.get());
    BuildIconCache(*il_IconsImList);
}

void TMainForm::InitCaptions() {
    lbl_TxtSize->setText(Lang::TxtSize);
    lbl_KByte->setText(Lang::KByte);
    lbl_Founded->setText(Lang::Founded);
    lbl_Shown->setText(Lang::Shown);
    // The button is sized to its caption's width plus 10 pixels and kept 3 pixels from the right
    // edge of its group box.
    btn_MoreResults->setText(Lang::MoreResultsButton);
    btn_MoreResults->setFixedWidth(QFontMetrics(font()).horizontalAdvance(Lang::MoreResultsButton) + 10);
    btn_MoreResults->move(gb_MoreResults->width() - btn_MoreResults->width() - 3, btn_MoreResults->y());
    pc_Information->setTabText(0, Lang::TabInformation);
    pc_Information->setTabText(1, Lang::TabStatistic);
    pc_Information->setTabText(2, Lang::TabAbout);
    m_info->ShowComment();
    lbl_Prod->setText(Lang::Prod);
    lbl_Ver->setText(Lang::Ver);
    lbl_VerInfo->setText(ProductVersion());
    lbl_Holder->setText(Lang::Holder);
    lbl_HolderInfo->setText(RightsHolderLine(QDate::currentDate()));
    lbl_Develop->setText(Lang::Develop);
    lbl_DevelopInfo->setText(DeveloperLinkHtml());
    lbl_DevelopInfo->setToolTip(DeveloperAddress());
    lbl_DevelopInfo->setCursor(Qt::PointingHandCursor);
    lbl_DevelopInfo->setOpenExternalLinks(true);
    for (QLabel *l : {lbl_Prod, lbl_ProdInfo, lbl_Ver, lbl_VerInfo, lbl_Holder, lbl_HolderInfo, lbl_Develop,
                      lbl_DevelopInfo})
        l->adjustSize();
    ArrangeInfoLabels();
}

void TMainForm::InitHints() {
    tb_FastSearch->setToolTip(Lang::HintFastSearch);
    tb_FullSearch->setToolTip(Lang::HintFullSearch);
    edit_Search->setToolTip(Lang::HintEditSearch);
    tb_Up->setToolTip(Lang::HintUp);
    tb_Next->setToolTip(Lang::HintNext);
    tb_Prev->setToolTip(Lang::HintPrev);
    tb_OpenBase->setToolTip(Lang::HintOpenBase);
    tb_SaveButton->setToolTip(Lang::HintSaveButton);
    tb_ExportBase->setToolTip(Lang::HintExportBase);
    mi_Undo->setToolTip(Lang::HintUndo);
    mi_Redo->setToolTip(Lang::HintRedo);
    // A tool tip breaks lines at "\n"; the hint text keeps its carriage return.
    mem_Comments->setToolTip(QString(Lang::HintComments).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    // The hint property keeps the language text unchanged, with its carriage return.
    mem_Comments->setProperty("hint", Lang::HintComments);
}

void TMainForm::InitNavigationImages() {
    struct Slot {
        int index;
        const char *file;
    };
    // The slots must run in ascending index, because empty pixmaps pad the list up to each index.
    // So the first slot adds 9 blanks and then prev at 9, next lands at 10 at once, and search
    // goes to 14 after blanks at 11 to 13. The buttons below read the images back by these same
    // indices.
    const Slot places[] = {{9, "prev"},    {10, "next"},   {14, "search"}, {18, "up"},
                          {20, "export"}, {22, "open"},   {23, "save"},   {26, "fullsearch"},
                          {27, "undo"},   {28, "redo"}};
    il_NavigationImList.Clear();
    for (const Slot &s : places) {
        while (il_NavigationImList.Count() < s.index)
            il_NavigationImList.Add(QPixmap());
        il_NavigationImList.Add(
            QIcon(QStringLiteral(":/app/icons/%1.svg").arg(QLatin1String(s.file))).pixmap(QSize(24, 24)));
    }
    auto icon = [this](int index) { return QIcon(il_NavigationImList.At(index)); };
    tb_OpenBase->setIcon(icon(22));
    tb_SaveButton->setIcon(icon(23));
    tb_ExportBase->setIcon(icon(20));
    tb_Prev->setIcon(icon(9));
    tb_Next->setIcon(icon(10));
    tb_Up->setIcon(icon(18));
    tb_FastSearch->setIcon(icon(14));
    tb_FullSearch->setIcon(icon(26));
    mi_Undo->setIcon(icon(27));
    mi_Redo->setIcon(icon(28));
    tb_FullSearch->setText(Lang::FullSearchCaption);
    // Every tool button shows its icon at 24 by 24, the size the pixmaps were made at.
    for (QToolButton *b : {tb_OpenBase, tb_SaveButton, tb_ExportBase, tb_Undo, tb_Redo, tb_Prev, tb_Next, tb_Up,
                           tb_FastSearch, tb_FullSearch})
        b->setIconSize(QSize(24, 24));
}
