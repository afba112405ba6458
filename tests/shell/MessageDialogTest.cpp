/*
 * Drives the modal message dialog through ShowMessageDialog. RunDialog queues a poll that runs
 * inside the dialog's own loop, finds the active TMessageForm and hands it to a test action. The
 * action closes the form by a button, a key, the close box or a queued key. Each test then checks
 * the returned result and what the action read from the form: caption, buttons, icon and layout. A
 * hook set with SetMessageDialogHook answers instead of any dialog until the previous hook is put
 * back.
 */
#include "ShellTestApp.h"

#include "platform/MessageDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the dialog modally and acts on it once it is the active modal widget.
int RunDialog(const QString &text, MsgDlgKind kind, MsgDlgButtons buttons, int defaultIndex,
              const std::function<void(TMessageForm *)> &act)
{
    // poll re-arms itself every 10 ms, up to 200 times, until a visible modal TMessageForm exists.
    // It captures itself and tries by reference.
    std::function<void()> poll;
    int tries = 0;
    poll = [&] {
        auto *form = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
        if (form && form->isVisible()) {
            act(form);
            return;
        }
        if (++tries < 200)
            QTimer::singleShot(10, poll);
    };
    // A zero timer fires only once an event loop runs, so the first try happens inside the modal
    // loop that the next call starts.
    QTimer::singleShot(0, poll);
    return ShowMessageDialog(text, kind, buttons, defaultIndex);
}

void PressKey(TMessageForm *form, int key)
{
    // Keys go to the focused widget, or to the form when nothing has focus. Press and release are
    // both posted, queued rather than sent, so handlers on either one see the key after the action
    // returns.
    QWidget *target = form->focusWidget() ? form->focusWidget() : form;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

// Returns null when no button has that caption.
QPushButton *Button(TMessageForm *form, const QString &caption)
{
    for (QPushButton *b : form->Buttons())
        if (b->text() == caption)
            return b;
    return nullptr;
}

} // namespace

// The error kind gives the caption "Ошибка" and an icon label named Image. With mbOK there is a
// single OK button, whose click returns mrOk.
TEST(MessageDialog, ErrorWithOkShowsItsCaptionIconAndOneButton)
{
    QString caption;
    QStringList captions;
    bool hasIcon = false;
    const int result = RunDialog(QStringLiteral("Невозможно открыть файл с отчетом!"), mtError, mbOK, 0,
                                 [&](TMessageForm *f) {
        caption = f->windowTitle();
        for (QPushButton *b : f->Buttons())
            captions << b->text();
        hasIcon = f->findChild<QLabel *>(QStringLiteral("Image")) != nullptr;
        f->Buttons().first()->click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(captions, QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(hasIcon);
}

// Esc gives mrOk with only OK, mrNo with Yes/No, and mrCancel when Cancel exists. Enter presses
// the button at defaultIndex, and the close box gives mrCancel even without a Cancel button.
TEST(MessageDialog, KeysButtonsAndCloseBoxGiveTheirResults)
{
    struct Case {
        const char *what;
        MsgDlgButtons buttons;
        int defaultIndex;
        std::function<void(TMessageForm *)> act;
        int expected;
    };
    const auto key = [](int k) { return [k](TMessageForm *f) { PressKey(f, k); }; };
    const auto click = [](const char *caption) {
        return [caption](TMessageForm *f) { Button(f, QString::fromUtf8(caption))->click(); };
    };
    const auto closeBox = [](TMessageForm *f) {
        QCloseEvent e;
        QCoreApplication::sendEvent(f, &e);
    };
    const Case cases[] = {
        {"OK, Esc", mbOK, 0, key(Qt::Key_Escape), mrOk},
        {"OK, Enter", mbOK, 0, key(Qt::Key_Return), mrOk},
        {"Yes/No, Да", mbYes | mbNo, 0, click("&Да"), mrYes},
        {"Yes/No, Нет", mbYes | mbNo, 0, click("&Нет"), mrNo},
        {"Yes/No, Esc", mbYes | mbNo, 0, key(Qt::Key_Escape), mrNo},
        {"Yes/No, Enter on the default", mbYes | mbNo, 0, key(Qt::Key_Return), mrYes},
        {"Yes/No, Enter on default index 1", mbYes | mbNo, 1, key(Qt::Key_Return), mrNo},
        {"Yes/No, close box", mbYes | mbNo, 0, closeBox, mrCancel},
        {"Yes/No/Cancel, Esc", mbYes | mbNo | mbCancel, 0, key(Qt::Key_Escape), mrCancel},
        {"Retry/Ignore, Пов&торить", mbRetry | mbIgnore, 0, click("Пов&торить"), mrRetry},
    };
    for (const Case &c : cases) {
        const int result = RunDialog(QStringLiteral("Открыть содержащую папку?"), mtInformation, c.buttons,
                                     c.defaultIndex, c.act);
        EXPECT_EQ(result, c.expected) << c.what;
    }
}

TEST(MessageDialog, ButtonsKeepTheirOrderAndWidthAndCustomKindHasNoIcon)
{
    QStringList names;
    int widest = 0, narrowest = INT_MAX;
    bool hasIcon = true;
    int messageLeft = -1, firstTop = -1, lastTop = -2;
    QString caption;
    // Flags are passed in a mixed order, but the buttons come out as Yes, Cancel, YesToAll, Help,
    // all the same width on one row.
    RunDialog(QStringLiteral("Текст"), mtCustom, mbHelp | mbCancel | mbYesToAll | mbYes, 0, [&](TMessageForm *f) {
        caption = f->windowTitle();
        for (QPushButton *b : f->Buttons()) {
            names << b->objectName();
            widest = qMax(widest, b->width());
            narrowest = qMin(narrowest, b->width());
        }
        firstTop = f->Buttons().first()->y();
        lastTop = f->Buttons().last()->y();
        hasIcon = f->findChild<QLabel *>(QStringLiteral("Image")) != nullptr;
        messageLeft = f->MessageLabel()->x();
        // Help does not close the dialog, so Esc is queued to end it after the action returns.
        Button(f, QStringLiteral("&Справка"))->click(); // help does not close
        QTimer::singleShot(0, f, [f] { PressKey(f, Qt::Key_Escape); });
    });
    // mtCustom has the caption Kiln Viewer and no icon, so the message starts near the left
    // margin.
    EXPECT_EQ(caption, QStringLiteral("Kiln Viewer"));
    EXPECT_EQ(names, (QStringList{"mbYes", "mbCancel", "mbYesToAll", "mbHelp"}));
    EXPECT_EQ(widest, narrowest);
    EXPECT_EQ(firstTop, lastTop);
    EXPECT_FALSE(hasIcon);
    EXPECT_LT(messageLeft, 32); // starts at the margin, not after an icon
}

// A 120-word message wraps to a label wider than three quarters of half the screen width but no
// wider than half of it. The label is at least four lines high, which makes the dialog taller than
// one with a short text.
TEST(MessageDialog, LongMessageWrapsWithinHalfTheScreen)
{
    QString text;
    for (int i = 0; i < 120; ++i)
        text += QStringLiteral("слово ");
    text += QStringLiteral("\rпоследняя строка");
    int labelWidth = 0, labelHeight = 0, dialogHeight = 0, lineHeight = 0, shortHeight = 0;
    RunDialog(text, mtWarning, mbOK, 0, [&](TMessageForm *f) {
        labelWidth = f->MessageLabel()->width();
        labelHeight = f->MessageLabel()->height();
        dialogHeight = f->height();
        lineHeight = f->MessageLabel()->fontMetrics().height();
        f->Buttons().first()->click();
    });
    RunDialog(QStringLiteral("коротко"), mtWarning, mbOK, 0, [&](TMessageForm *f) {
        shortHeight = f->height();
        f->Buttons().first()->click();
    });
    const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    EXPECT_LE(labelWidth, half);
    EXPECT_GT(labelWidth, half * 3 / 4);
    EXPECT_GE(labelHeight, 4 * lineHeight);
    EXPECT_GT(dialogHeight, shortHeight);
}

// While a hook is set no dialog opens: the hook sees what would be shown and
// its answer is the result; clearing it shows dialogs again.
TEST(MessageDialog, HookAnswersInsteadOfTheDialog)
{
    QStringList seen;
    // The hook receives the caption chosen for the kind, here "Подтверждение" for mtConfirmation,
    // and its return value becomes the result.
    const MessageDialogHook previous = SetMessageDialogHook(
        [&](const QString &text, const QString &caption, MsgDlgKind kind, MsgDlgButtons buttons) {
            seen << text << caption << QString::number(kind) << QString::number(buttons);
            return int(mrNo);
        });
    EXPECT_EQ(ShowMessageDialog(QStringLiteral("Восстановить?"), mtConfirmation, mbYes | mbNo), mrNo);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Восстановить?"), QStringLiteral("Подтверждение"),
                                 QString::number(mtConfirmation), QString::number(mbYes | mbNo)}));
    // Putting the previous hook back lets the next call open a real dialog. seen keeps its four
    // entries.
    SetMessageDialogHook(previous);

    const int result =
        RunDialog(QStringLiteral("x"), mtWarning, mbOK, 0, [](TMessageForm *f) { f->Buttons()[0]->click(); });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(seen.size(), 4) << "the hook is gone";
}
