/*
 * Builds a fixed-size message dialog laid out by hand, without layouts, in dialog units taken from
 * its font. The button table ties each bit of the button set to an object name, a caption and a
 * result. The constructor measures the text, places the icon and the label, then the button row,
 * and records the default and Escape buttons. Clicks end the dialog through done() with the
 * button's result. ShowMessageDialogAt either answers through the test hook or runs the form
 * modally.
 */
#include "platform/MessageDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// The name becomes the button's object name, the caption its text (UTF-8, & before the accelerator
// letter), and the result is what done() returns.
struct ButtonInfo {
    const char *name;
    const char *caption;
    int result;
};

// Place in the row, name, caption and result of each button bit.
const ButtonInfo kButtons[] = {
    {"mbYes", "&Да", mrYes},
    {"mbNo", "&Нет", mrNo},
    {"mbOK", "OK", mrOk},
    {"mbCancel", "Отмена", mrCancel},
    {"mbAbort", "&Прервать", mrAbort},
    {"mbRetry", "Пов&торить", mrRetry},
    {"mbIgnore", "&Игнорировать", mrIgnore},
    {"mbAll", "&Все", mrAll},
    {"mbNoToAll", "&Нет для всех", mrNoToAll},
    {"mbYesToAll", "&Да для всех", mrYesToAll},
    {"mbHelp", "&Справка", mrNone},
};
// Index of the help entry in kButtons, equal to mbHelp's bit; that button calls the help handler
// and leaves the dialog open.
constexpr int kHelpBit = 10;

// Computed in double so a*b cannot overflow int, then rounded; a zero divisor gives 0. Example:
// MulDiv(50, 7, 4) = 87.5, rounded to 88.
int MulDiv(int a, int b, int c) { return c == 0 ? 0 : qRound(double(a) * b / c); }

QStyle::StandardPixmap IconOf(MsgDlgKind kind, bool *has)
{
    *has = true;
    switch (kind) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    case mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    // mtCustom and unknown kinds get no icon; the returned pixmap id is then not used.
    default: *has = false; return QStyle::SP_CustomBase;
    }
}

// "&&" stands for a literal &, so it is parked as \x01 while the single marks go. Example: "A&&B"
// gives "A&B", "&Все" gives "Все". Used only to measure caption widths.
QString WithoutAccelMarks(QString caption)
{
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QChar('&'));
    caption.replace(QChar(1), QChar('&'));
    return caption;
}

MessageDialogHook &Hook()
{
    // Function-local static, built on first use and shared by SetMessageDialogHook and
    // ShowMessageDialogAt.
    static MessageDialogHook hook;
    return hook;
}

} // namespace

MessageDialogHook SetMessageDialogHook(MessageDialogHook hook)
{
    MessageDialogHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

QString MessageDialogCaption(MsgDlgKind kind)
{
    switch (kind) {
    case mtWarning: return QStringLiteral("Предупреждение");
    case mtError: return QStringLiteral("Ошибка");
    case mtInformation: return QStringLiteral("Информация");
    case mtConfirmation: return QStringLiteral("Подтверждение");
    default: return QStringLiteral("Kiln Viewer"); // the application title
    }
}

TMessageForm::TMessageForm(QWidget *owner, const QString &text, MsgDlgKind kind, MsgDlgButtons buttons,
                           int defaultIndex, std::function<void()> helpHandler)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      m_defaultIndex(defaultIndex), m_help(std::move(helpHandler))
{
    setLayoutDirection(QApplication::layoutDirection());
    setFont(QApplication::font("QMessageBox"));
    setWindowTitle(MessageDialogCaption(kind));

    // Dialog units from the average letter of the dialog's font.
    const QFontMetrics fm(font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Average letter width over 52 letters; horizontal units are cx/4, vertical ones cy/8.
    // Example: 364 px for the letters gives cx = 7, hMargin = 14, buttonMinWidth = 88.
    const int cx = fm.horizontalAdvance(letters) / 52;
    const int cy = fm.height();
    const int hMargin = MulDiv(8, cx, 4);
    const int vMargin = MulDiv(4, cy, 8);
    const int hSpacing = MulDiv(10, cx, 4);
    const int vSpacing = MulDiv(6, cy, 8);
    const int buttonMinWidth = MulDiv(50, cx, 4);
    const int buttonHeight = MulDiv(14, cy, 8);
    const int buttonSpacing = MulDiv(4, cx, 4);

    int buttonWidth = 0;
    // Every shown button gets the width of the widest shown caption plus 8 px, but never less than
    // buttonMinWidth.
    for (int i = 0; i < int(std::size(kButtons)); ++i)
        if (buttons & (1u << i))
            buttonWidth = qMax(buttonWidth, fm.horizontalAdvance(WithoutAccelMarks(QString::fromUtf8(kButtons[i].caption))) + 8);
    buttonWidth = qMax(buttonWidth, buttonMinWidth);

    // The message wraps within half the screen's width.
    QString shown = text;
    // CRLF first, then lone CRs, so "a\r\nb" gives one line break rather than two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar(13), QChar(10));
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // Half the screen width, at least 100; 1024 is assumed when there is no screen.
    const int wrapWidth = qMax(100, (screen ? screen->geometry().width() : 1024) / 2);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("Message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setText(shown);
    // A zero height lets boundingRect grow to the wrapped text; the label's own heightForWidth may
    // be taller, so the larger one is kept.
    const QRect measured = fm.boundingRect(QRect(0, 0, wrapWidth, 0),
                                           Qt::TextWordWrap | Qt::TextExpandTabs, shown);
    const int textWidth = qMin(wrapWidth, qMax(1, measured.width()));
    const int textHeight = qMax(measured.height(), m_message->heightForWidth(textWidth));

    bool hasIcon = false;
    const QStyle::StandardPixmap sp = IconOf(kind, &hasIcon);
    int textLeft = hMargin;
    int blockHeight = textHeight;
    // The icon sits at the top-left margin; the text moves right by 32 + hSpacing, and the block
    // is at least as tall as the icon.
    if (hasIcon) {
        auto *image = new QLabel(this);
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(style()->standardIcon(sp, nullptr, this).pixmap(32, 32));
        image->setGeometry(hMargin, vMargin, 32, 32);
        textLeft += 32 + hSpacing;
        blockHeight = qMax(blockHeight, 32);
    }
    m_message->setGeometry(textLeft, vMargin, textWidth, textHeight);

    int count = 0;
    for (int i = 0; i < int(std::size(kButtons)); ++i)
        if (buttons & (1u << i))
            ++count;
    // Example: three buttons 88 px wide with 7 px spacing make 3*88 + 2*7 = 278.
    const int rowWidth = count * buttonWidth + qMax(0, count - 1) * buttonSpacing;
    // Wide enough for the title bar to show the whole caption beside the
    // window manager's icon and buttons.
    const int titleWidth = QFontMetrics(QApplication::font()).horizontalAdvance(windowTitle()) + 12 * cx + 96;
    // The text block or the button row, whichever is wider, plus both margins, and never narrower
    // than the title needs.
    const int clientWidth = qMax(qMax(textLeft - hMargin + textWidth, rowWidth) + 2 * hMargin, titleWidth);
    const int clientHeight = blockHeight + buttonHeight + vSpacing + 2 * vMargin;
    setFixedSize(clientWidth, clientHeight);

    int x = (clientWidth - rowWidth) / 2;
    const int y = blockHeight + vMargin + vSpacing;
    QPushButton *cancel = nullptr, *no = nullptr, *ok = nullptr;
    // Buttons are created in table order, so an index in m_buttons is a rank among the shown
    // buttons, which is what defaultIndex counts.
    for (int i = 0; i < int(std::size(kButtons)); ++i) {
        if (!(buttons & (1u << i)))
            continue;
        auto *b = new QPushButton(QString::fromUtf8(kButtons[i].caption), this);
        b->setObjectName(QString::fromLatin1(kButtons[i].name));
        b->setGeometry(x, y, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
        const int result = kButtons[i].result;
        if (i == kHelpBit)
            connect(b, &QPushButton::clicked, this, [this] { if (m_help) m_help(); });
        else
            connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        m_buttons.append(b);
        // Table indices 3, 1 and 2 are Cancel, No and OK.
        if (i == 3) cancel = b;
        if (i == 1) no = b;
        if (i == 2) ok = b;
    }
    // Escape's target is Cancel, else No, else OK; with none of them shown it stays null and
    // Escape does nothing.
    m_cancel = cancel ? cancel : no ? no : ok;

    // An out-of-range defaultIndex leaves the dialog without a default button.
    if (QPushButton *d = DefaultButton())
        d->setDefault(true);
}

QPushButton *TMessageForm::DefaultButton() const
{
    if (m_defaultIndex < 0 || m_defaultIndex >= m_buttons.size())
        return nullptr;
    return m_buttons.at(m_defaultIndex);
}

void TMessageForm::reject()
{
    // The close box gives mrCancel even when no Cancel button is shown.
    done(mrCancel);
}

void TMessageForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Clicking runs the button's own handler, so Escape yields No's or OK's result when that
        // button stands in for Cancel.
        if (m_cancel)
            m_cancel->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TMessageForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Default and focus are set again once the dialog is shown, then it is made the active window.
    if (QPushButton *d = DefaultButton()) {
        d->setDefault(true);
        d->setFocus();
    }
    activateWindow();
}

int ShowMessageDialogAt(const QString &text, MsgDlgKind kind, MsgDlgButtons buttons, int defaultIndex,
                        const std::function<void()> &helpHandler, int top, int left)
{
    // With a hook set no form is built; defaultIndex, the help handler and the position go unused.
    if (Hook())
        return Hook()(text, MessageDialogCaption(kind), kind, buttons);
    QWidget *owner = QApplication::activeWindow();
    TMessageForm form(owner, text, kind, buttons, defaultIndex, helpHandler);
    // Centred over the main window, or the screen when there is none.
    QRect area;
    if (owner)
        area = owner->frameGeometry();
    else if (QScreen *s = QGuiApplication::primaryScreen())
        area = s->geometry();
    // Puts the form's centre on the area's centre; a non-negative left or top then overrides one
    // coordinate.
    QPoint pos = area.center() - form.rect().center();
    if (left >= 0)
        pos.setX(left);
    if (top >= 0)
        pos.setY(top);
    form.move(pos);
    // Blocks until done() and returns its result; the form lives on the stack and goes with this
    // call.
    return form.exec();
}

int ShowMessageDialog(const QString &text, MsgDlgKind kind, MsgDlgButtons buttons, int defaultIndex)
{
    return ShowMessageDialogAt(text, kind, buttons, defaultIndex, {}, -1, -1);
}
