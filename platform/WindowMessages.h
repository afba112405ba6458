#pragma once
// Private messages between workers and windows. A message is a QEvent whose
// type is the message number; posting order is delivery order.
#include <QEvent>
#include <QtGlobal>

class QObject;

// <windows.h> maps these names to its own functions; ours are meant here.
#ifdef PostMessage
#undef PostMessage
#endif
#ifdef SendMessage
#undef SendMessage
#endif

namespace Msg {
constexpr int WM_USER = 1024;
constexpr int CloseRequest = WM_USER + 2;   // 1026: to a busy window; to the main window: report prepared
constexpr int ReportPrepared = WM_USER + 2; // 1026 at the main window
constexpr int RefreshRequest = WM_USER + 3; // 1027
constexpr int TickedResult = WM_USER + 4;   // 1028
constexpr int UntickedResult = WM_USER + 5; // 1029
constexpr int NoMoreResults = WM_USER + 6;  // 1030
constexpr int InflateFailed = WM_USER + 7;  // 1031
constexpr int GiveBusyWindow = WM_USER + 9; // 1033, sent
constexpr int ShowBusyWindow = WM_USER + 10; // 1034
} // namespace Msg

class KilnMessage : public QEvent {
public:
    KilnMessage(int message, quintptr wParam = 0, qintptr lParam = 0)
        : QEvent(static_cast<QEvent::Type>(message)), WParam(wParam), LParam(lParam) {}
    int Message() const { return static_cast<int>(type()); }
    quintptr WParam;
    qintptr LParam;
};

// Queues the message for the receiver's thread; safe from any thread. From
// another thread the message is made on the receiver's thread, so nothing but
// a handed-over call crosses between the two.
void PostMessage(QObject *receiver, int message, quintptr wParam = 0, qintptr lParam = 0);
// Delivers the message on the receiver's thread and waits until it was handled.
// On the receiver's own thread the message is delivered at once. A worker whose
// thread is asked to stop (QThread::requestInterruption) while its message still
// waits in the queue gives up and the message is never delivered, so a window
// that waits for its worker at shutdown cannot deadlock with it; the same
// happens when the receiver is destroyed before it handled the message.
// Returns whether the message was handled.
bool SendMessage(QObject *receiver, int message, quintptr wParam = 0, qintptr lParam = 0);
