#include "platform/TypeAhead.h"

#include "platform/MainThread.h"
#include "platform/ufWaitForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWindow>

QT_BEGIN_NAMESPACE
// Qt's entry for a key that the window system delivers to a window, exported
// for its test library: the key goes through shortcuts, focus and modality as
// a typed one does.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow *w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString &text = QString(), bool autorep = false, ushort count = 1);
QT_END_NAMESPACE

namespace {
// How long a replay waits for the covered window to take the keyboard back
// (a window manager may hand it on a little later), in steps of 10 ms.
constexpr int kActivationWaits = 30;
} // namespace

TypeAhead::TypeAhead(TWaitForm *busy) : QObject(busy), m_busy(busy) {
    busy->installEventFilter(this);
    connect(busy, &TWaitForm::ModalPhaseFinished, this, [this] { Schedule(0); });
}

bool TypeAhead::eventFilter(QObject *, QEvent *event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape || !m_busy->InModalPhase())
        return false;
    m_keys.push_back(Key{event->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                         static_cast<ushort>(qMax(1, key->count()))});
    return true;
}

void TypeAhead::Schedule(int delayMs) {
    if (m_keys.empty() || m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(delayMs, this, [this] {
        m_scheduled = false;
        Deliver();
    });
}

void TypeAhead::Deliver() {
    AssertMainThread();
    // A replay under way takes what was typed meanwhile behind what it holds;
    // a job that is showing the window hands the keys on when it ends.
    if (m_delivering || m_busy->InModalPhase())
        return;
    QPointer<QWidget> owner = m_busy->parentWidget() ? m_busy->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible() || !owner->windowHandle()) {
        m_keys.clear();
        return;
    }
    // Another modal window (a message after the job) has the keys first.
    if (QApplication::activeModalWidget()) {
        Schedule(50);
        return;
    }
    if (!owner->isActiveWindow() && m_waits < kActivationWaits) {
        ++m_waits;
        Schedule(10);
        return;
    }
    m_waits = 0;
    const QScopedValueRollback delivering(m_delivering, true);
    // A key may start a job (its keys queue behind these) or close the window.
    while (!m_keys.empty() && owner && owner->windowHandle() && !m_busy->InModalPhase() &&
           !QApplication::activeModalWidget()) {
        const Key k = m_keys.front();
        m_keys.pop_front();
        qt_handleKeyEvent(owner->windowHandle(), static_cast<QEvent::Type>(k.type), k.key, k.modifiers, k.text,
                          k.autoRepeat, k.count);
    }
    if (!owner)
        m_keys.clear();
    else if (!m_keys.empty())
        Schedule(50);
}
