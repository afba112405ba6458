// Which handler answers which control.
#include "app/AppDialogs.h"
#include "app/Main.h"
#include "platform/CheckTreeView.h"

#include <QMenu>
#include <QToolButton>

// Connects the open button, run through RunGuarded, and the file tree's context-menu request,
// which pops the menu at the click point mapped from the viewport to screen coordinates; the other
// controls are wired by the Wire calls below.
void TMainForm::WireHandlers() {
    connect(tb_OpenBase, &QToolButton::clicked, this, [this] { RunGuarded([this] { tb_OpenBaseClick(); }); });
    connect(tv_FilesTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        pm_FilesTreePopupMenu->popup(tv_FilesTree->viewport()->mapToGlobal(pos));
    });
    WireTreeCallbacks();
    WireExport();
    WireSearch();
    WireNavigationAndMarks();
    WireShortcuts();
    WireUndo();
}
