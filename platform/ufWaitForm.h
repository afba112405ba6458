#pragma once
// The busy window: a frameless modal window with a spinner and one to three
// lines of text inside a raised frame, shown centred over its owner while a
// worker runs a job.
#include "platform/BusyWindow.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class QEvent;
class QEventLoop;
class QFrame;
class QLabel;
class NamedMutex;
class WaitSpinner;

class TWaitForm : public QDialog, public BusyWindow {
    Q_OBJECT
public:
    static constexpr int MinWidth = 345;
    static constexpr int MinHeight = 54;
    static constexpr int LabelLeft = 75;
    // Wider texts are cut in the middle of the line, so the window stays
    // readable beside its owner (a long report path keeps both ends).
    static constexpr int MaxWidth = 640;
    static constexpr int TextMargin = 8; // between the text and the frame
    static constexpr int TextLockWaitMs = 3000;

    TWaitForm(QWidget *owner, const QString &text);
    ~TWaitForm() override;

    QObject *Receiver() override { return this; }
    void SetText(const QString &text) override; // any thread
    void LayoutText();                 // any thread
    QString Text() const;
    int LabelTop() const;     // the label's top as last laid out
    QString LabelText() const; // the label's caption as last laid out (carriage returns kept)
    bool ClosePermission() const;

    // Shows the window modally until a close request arrives. Refused (returns
    // Rejected at once) while the window is already in a modal phase.
    int ShowModal();
    // Asks the window to close; refused while a job shows it.
    void RequestClose();

    // True from ShowModal until the close request has ended the phase.
    bool InModalPhase() const;
    // For a worker: waits until the window is in a modal phase, at most timeoutMs.
    bool WaitForModalPhase(int timeoutMs) override;
    bool WaitForReleasePhase(int timeoutMs) override;
    // ShowModal for a release pass: only this phase lets the pass run.
    int ShowModalForRelease();

    NamedMutex &BusyLock();
    NamedMutex &TextLock();

    QLabel *StateLabel() const { return m_stateLabel; }

signals:
    // After ShowModal's loop has returned.
    void ModalPhaseFinished();
    // A close request was handled; endedPhase is false when no modal phase ran.
    void CloseRequestHandled(bool endedPhase);

public slots:
    void reject() override;
    void done(int r) override;

protected:
    void customEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void HandleCloseRequest();
    void EndPhase(int result);
    void ApplyLabel(); // main thread: puts the laid-out caption into the widgets
    void SetPhase(bool on);
    void CentreOverOwner();

    QFrame *m_mainPanel = nullptr;
    WaitSpinner *m_image = nullptr;
    QLabel *m_stateLabel = nullptr;
    bool m_closePermission = false;
    std::unique_ptr<NamedMutex> m_textLock;
    std::unique_ptr<NamedMutex> m_busyLock;

    mutable std::mutex m_stateGuard; // guards the three fields below
    QString m_text;
    QString m_caption;
    int m_top = 20;

    QEventLoop *m_loop = nullptr;
    std::mutex m_phaseGuard;
    std::condition_variable m_phaseChanged;
    std::atomic<bool> m_inPhase{false};
    std::atomic<bool> m_releasePhase{false};
};

// Holds the one shared busy window of the main window.
//
// The node release worker asks for the window with GiveBusyWindow (sent) and
// then has it shown with ShowBusyWindow (posted), on a timer of its own, so
// its request can meet another job's modal phase. The host keeps the two apart:
// - AnswerGiveBusyWindow answers no window while a job shows it or while an
//   earlier release pass still holds it; the worker skips that pass and asks
//   again later. The other job's phase is neither touched nor ended.
// - Once answered, the window is reserved for the release pass: a job that asks
//   for the window (GetWaitForm) before ShowBusyWindow arrived first serves the
//   reserved pass, so the pass's close request can only end the pass's own phase.
// - ShowForReleasePass shows the reserved window; it is ignored when nothing is
//   reserved (the pass was served already), and waits for the end of a running
//   phase instead of showing the window twice.
// A worker that was answered must post ShowBusyWindow and, on every path, the
// close request; it may call WaitForModalPhase before it touches the trees.
class WaitFormHost {
public:
    explicit WaitFormHost(QWidget *owner);
    ~WaitFormHost();
    // Creates the window or sets its text, then waits up to 10 s on its busy lock.
    TWaitForm *GetWaitForm(const QString &text);
    TWaitForm *Current() const;

    // Reaction to GiveBusyWindow: the window handed out for a release pass, or none.
    // A close request that reaches the reserved window before it was shown
    // cancels the reservation (the pass gave up), so no later job waits for it.
    TWaitForm *AnswerGiveBusyWindow(const QString &releaseText);
    // Reaction to ShowBusyWindow: shows the window reserved for a release pass modally.
    void ShowForReleasePass();
    // Handles GiveBusyWindow (writes the answer into the TWaitForm* variable whose
    // address the first parameter carries) and ShowBusyWindow; false for other events.
    bool HandleReleaseMessage(QEvent *e, const QString &releaseText);
    bool ReleasePassReserved() const { return m_releaseReserved; }

    static constexpr int BusyLockWaitMs = 10000;

private:
    QWidget *m_owner;
    QPointer<TWaitForm> m_form;
    bool m_releaseReserved = false;
    bool m_showDeferred = false;
};
