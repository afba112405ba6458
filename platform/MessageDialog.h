#pragma once
// The program's own message dialog: a caption and an icon by kind, a row of
// buttons with Russian captions, and the result of the button pressed.
#include <QDialog>
#include <QString>
#include <QVector>

#include <functional>

class QLabel;
class QPushButton;

enum MsgDlgKind { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// A set of buttons; button i is bit i.
using MsgDlgButtons = quint16;
enum MsgDlgButton : quint16 {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};

// Results of the buttons; the close box gives mrCancel.
enum MsgDlgResult {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
    mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10,
};

QString MessageDialogCaption(MsgDlgKind kind);

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    // A carriage return in text separates lines.
    TMessageForm(QWidget *owner, const QString &text, MsgDlgKind kind, MsgDlgButtons buttons,
                 int defaultIndex, std::function<void()> helpHandler);

    QLabel *MessageLabel() const { return m_message; }
    const QVector<QPushButton *> &Buttons() const { return m_buttons; }
    QPushButton *CancelButton() const { return m_cancel; }
    QPushButton *DefaultButton() const;

public slots:
    void reject() override; // the close box

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    QLabel *m_message = nullptr;
    QVector<QPushButton *> m_buttons;
    QPushButton *m_cancel = nullptr;
    int m_defaultIndex = 0;
    std::function<void()> m_help;
};

// Replaces every message dialog while set: the hook gets what the dialog
// would show and returns the result of the button "pressed". Tests answer
// through it instead of a user; an empty hook shows dialogs again. Returns
// the previous hook. Main thread only, like the dialog.
using MessageDialogHook =
    std::function<int(const QString &text, const QString &caption, MsgDlgKind kind, MsgDlgButtons buttons)>;
MessageDialogHook SetMessageDialogHook(MessageDialogHook hook);

// Shows the dialog modally, centred over the active window, and returns the
// result of the button pressed. defaultIndex counts among the buttons shown.
int ShowMessageDialog(const QString &text, MsgDlgKind kind, MsgDlgButtons buttons, int defaultIndex = 0);
// The same at a position; a negative top or left keeps the computed one.
int ShowMessageDialogAt(const QString &text, MsgDlgKind kind, MsgDlgButtons buttons, int defaultIndex,
                        const std::function<void()> &helpHandler, int top, int left);
