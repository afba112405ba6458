// The usual desktop keys for the commands of the tool bars.
#include "app/Main.h"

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
}
