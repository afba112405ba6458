#pragma once
// What a job's worker needs of the busy window: a place for its messages
// (the close request, refresh requests), its text, and the start of the modal
// phase. Workers know this much and not the widget behind it.
#include <QString>

class QObject;

class BusyWindow {
public:
    virtual ~BusyWindow() = default;
    // Receives the job's posted messages; lives on the main thread.
    virtual QObject *Receiver() = 0;
    virtual void SetText(const QString &text) = 0; // any thread
    // Waits until the window is in a modal phase, at most timeoutMs.
    virtual bool WaitForModalPhase(int timeoutMs) = 0;
    // Waits until the window is shown for a release pass, at most timeoutMs.
    // A job's phase does not count: the pass must not run beside a job.
    virtual bool WaitForReleasePhase(int timeoutMs) = 0;
};

// The receiver of busy, or none.
inline QObject *ReceiverOf(BusyWindow *busy) { return busy ? busy->Receiver() : nullptr; }
