#pragma once
// A key press sent straight to a widget, as the keyboard would send it.
#include <QApplication>
#include <QKeyEvent>

inline void Key(QWidget *w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? " " : "");
    QApplication::sendEvent(w, &press);
}
