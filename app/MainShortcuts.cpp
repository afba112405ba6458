// The usual desktop keys for the commands of the tool bars.
#include "app/AppDialogs.h"
#include "app/Main.h"
#include "platform/CheckTreeView.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

void TMainForm::WireShortcuts() {
    tb_OpenBase->setShortcut(QKeySequence::Open);
    tb_SaveButton->setShortcut(QKeySequence::Save);
    tb_Prev->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    tb_Next->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    tb_Up->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        edit_Search->setFocus(Qt::ShortcutFocusReason);
        edit_Search->selectAll();
    });
    // Down from the search box goes on to the list, to the first result.
    auto *intoList = new QShortcut(QKeySequence(Qt::Key_Down), edit_Search, nullptr, nullptr, Qt::WidgetShortcut);
    connect(intoList, &QShortcut::activated, this, [this] { RunGuarded([this] { FocusFirstListItem(); }); });
    // Backspace in either tree goes up a folder, as in a file manager.
    for (QWidget *tree : {static_cast<QWidget *>(tv_FolderTree), static_cast<QWidget *>(tv_FilesTree)}) {
        auto *up = new QShortcut(QKeySequence(Qt::Key_Backspace), tree, nullptr, nullptr, Qt::WidgetShortcut);
        connect(up, &QShortcut::activated, this, [this] {
            if (tb_Up->isEnabled())
                RunGuarded([this] { tb_UpClick(); });
        });
    }
}

void TMainForm::FocusFirstListItem() {
    tv_FilesTree->setFocus(Qt::ShortcutFocusReason);
    if (m_filesTree.Focused())
        return;
    // Under the select-all row of a result page, else the list's first row.
    CheckNode *first = m_filesTree.FirstChild(nullptr);
    if (first && SearchMode())
        first = m_filesTree.FirstChild(first);
    if (first)
        m_filesTree.SetFocused(first);
}
