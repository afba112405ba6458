#pragma once
// Keys typed while a busy window shows are meant for the window it covers
// (which would drop them, being blocked): they are kept, and replayed there
// in their order once no job shows the busy window any more, as if typed then
// (shortcuts included). Esc stays with the busy window, where it stops a job
// that can be stopped. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>

class QWidget;
class TWaitForm;

class TypeAhead : public QObject {
public:
    // Watches busy's keys; owned by busy.
    explicit TypeAhead(TWaitForm *busy);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Key {
        int type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
        ushort count;
    };
    void Schedule(int delayMs);
    void Deliver();

    TWaitForm *m_busy;
    std::deque<Key> m_keys;
    bool m_delivering = false;
    bool m_scheduled = false;
    int m_waits = 0;
};
