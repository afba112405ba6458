#pragma once
// The busy window: a frameless modal window with a spinner and one to three
// lines of text, shown while a worker runs a job.
#include <QDialog>
#include <QString>

class QLabel;
class NamedMutex;

class TWaitForm : public QDialog {
    Q_OBJECT
public:
    TWaitForm(QWidget *owner, const QString &text);
    ~TWaitForm() override;

    void SetText(const QString &text); // any thread
    void LayoutText();                 // any thread
    QString Text() const;
    int LabelTop() const;
    QString LabelText() const;
    bool ClosePermission() const;

    // Shows the window modally until a close request arrives.
    int ShowModal();
    // Asks the window to close; refused while a job shows it.
    void RequestClose();

    NamedMutex &BusyLock();
    NamedMutex &TextLock();

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
};

// Holds the one shared busy window of the main window.
class WaitFormHost {
public:
    explicit WaitFormHost(QWidget *owner);
    ~WaitFormHost();
    // Creates the window or sets its text, then waits up to 10 s on its busy lock.
    TWaitForm *GetWaitForm(const QString &text);
    TWaitForm *Current() const;
};
