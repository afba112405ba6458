#include "platform/ufWaitForm.h"

#include "platform/MainThread.h"
#include "platform/NamedMutex.h"
#include "platform/ThreadHandover.h"
#include "platform/TypeAhead.h"
#include "platform/WaitSpinner.h"
#include "platform/WindowMessages.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStringList>
#include <QThread>

namespace {

int TopForBreaks(int breaks, int previous)
{
    switch (breaks) {
    case 0: return 20;
    case 1: return 15;
    case 2: return 8;
    default: return previous; // three or more: left where it was
    }
}

// A copy of a text a worker may replace, with its own data: a shared copy
// would be released on this thread while the worker frees it on its own,
// with no lock between the two.
QString Unshared(const QString &text)
{
    return QString(text.constData(), text.size());
}

// Clicks on the window it covers are dropped while the busy window shows: a
// click kept for later could land on another row once the job has refilled a
// list. The pointer says the program is busy instead, over every window.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

TWaitForm::TWaitForm(QWidget *owner, const QString &text)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint),
      m_textLock(std::make_unique<NamedMutex>(QStringLiteral("wfMutex"))),
      m_busyLock(std::make_unique<NamedMutex>(QStringLiteral("formIsBusyMutex")))
{
    setObjectName(QStringLiteral("WaitForm"));
    setWindowTitle(QStringLiteral("WaitForm"));
    setWindowModality(Qt::ApplicationModal);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);
    setMinimumSize(MinWidth, MinHeight);
    resize(MinWidth, MinHeight);

    // The window has no title bar, so the panel's own raised box is its
    // border; filled with the window colour it reads as a dialog on any theme.
    m_mainPanel = new QFrame(this);
    m_mainPanel->setObjectName(QStringLiteral("mainPanel"));
    m_mainPanel->setFrameStyle(QFrame::Box | QFrame::Raised);
    m_mainPanel->setLineWidth(1);
    m_mainPanel->setMidLineWidth(1);
    m_mainPanel->setBackgroundRole(QPalette::Window);
    m_mainPanel->setAutoFillBackground(true);
    m_mainPanel->setGeometry(0, 0, MinWidth, MinHeight);

    m_image = new WaitSpinner(m_mainPanel);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setGeometry(2, 2, 50, 50);

    m_stateLabel = new QLabel(m_mainPanel);
    m_stateLabel->setObjectName(QStringLiteral("StateLabel"));
    m_stateLabel->setTextFormat(Qt::PlainText); // a path may hold "<"
    m_stateLabel->move(LabelLeft, 20);

    m_text = text;
    LayoutText();
    m_closePermission = false;
    new TypeAhead(this);
}

TWaitForm::~TWaitForm()
{
    if (m_loop)
        m_loop->quit();
}

void TWaitForm::SetText(const QString &text)
{
    {
        std::lock_guard lock(m_stateGuard);
        m_text = text;
    }
    LayoutText();
}

void TWaitForm::LayoutText()
{
    if (!m_textLock->Wait(TextLockWaitMs))
        return; // the label keeps its caption and place; the new text stays stored
    {
        std::lock_guard lock(m_stateGuard);
        m_caption = m_text;
        m_top = TopForBreaks(m_caption.count(QChar(13)), m_top);
    }
    // The widgets belong to the main thread; a worker's layout reaches them queued.
    if (QThread::currentThread() == thread())
        ApplyLabel();
    else
        PostToOwner(this, [this] { ApplyLabel(); });
    m_textLock->Release();
}

void TWaitForm::ApplyLabel()
{
    AssertMainThread();
    QString caption;
    int top;
    {
        std::lock_guard lock(m_stateGuard);
        caption = Unshared(m_caption);
        top = m_top;
    }
    const int frame = m_mainPanel->frameWidth();
    const int right = TextMargin + frame;
    // A line too long for the widest window is cut in its middle.
    const QFontMetrics metrics(m_stateLabel->font());
    const int widest = MaxWidth - LabelLeft - right;
    QStringList lines = caption.split(QChar(13));
    for (QString &line : lines) {
        if (metrics.horizontalAdvance(line) > widest)
            line = metrics.elidedText(line, Qt::ElideMiddle, widest);
    }
    m_stateLabel->setText(lines.join(QChar(10)));
    m_stateLabel->adjustSize();
    m_stateLabel->resize(qMin(m_stateLabel->width(), widest), m_stateLabel->height());
    m_stateLabel->move(LabelLeft, top);
    // The panel and the form grow with the label, never narrower than the
    // minimum; the text keeps a margin below as well as above.
    const int w = qMax(MinWidth, LabelLeft + m_stateLabel->width() + right);
    const int h = qMax(MinHeight, top + m_stateLabel->height() + qMax(TextMargin, top - frame) + frame);
    m_mainPanel->setGeometry(0, 0, w, h);
    m_image->move(m_image->x(), (h - m_image->height()) / 2);
    resize(w, h);
    if (isVisible())
        CentreOverOwner(); // a new text may change the size while it shows
}

void TWaitForm::CentreOverOwner()
{
    // Over the owner's whole window wherever it was moved or resized to; on
    // no shown owner, over the screen's free area.
    QWidget *over = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (QScreen *s = over ? over->screen() : QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

QString TWaitForm::Text() const
{
    std::lock_guard lock(m_stateGuard);
    return Unshared(m_text);
}

int TWaitForm::LabelTop() const
{
    std::lock_guard lock(m_stateGuard);
    return m_top;
}

QString TWaitForm::LabelText() const
{
    std::lock_guard lock(m_stateGuard);
    return Unshared(m_caption);
}

bool TWaitForm::ClosePermission() const { return m_closePermission; }

bool TWaitForm::InModalPhase() const { return m_inPhase.load(); }

void TWaitForm::SetPhase(bool on)
{
    {
        std::lock_guard lock(m_phaseGuard);
        m_inPhase = on;
    }
    m_phaseChanged.notify_all();
}

bool TWaitForm::WaitForModalPhase(int timeoutMs)
{
    std::unique_lock lock(m_phaseGuard);
    return m_phaseChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_inPhase.load(); });
}

bool TWaitForm::WaitForReleasePhase(int timeoutMs)
{
    std::unique_lock lock(m_phaseGuard);
    return m_phaseChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [this] { return m_inPhase.load() && m_releasePhase.load(); });
}

int TWaitForm::ShowModalForRelease()
{
    {
        std::lock_guard lock(m_phaseGuard);
        m_releasePhase = true;
    }
    const int result = ShowModal();
    std::lock_guard lock(m_phaseGuard);
    m_releasePhase = false;
    return result;
}

int TWaitForm::ShowModal()
{
    AssertMainThread();
    if (m_inPhase)
        return Rejected; // never shown twice
    // An own loop rather than exec(): a close request may be handled at any
    // moment after this point, even before the loop runs, and must end the phase.
    QEventLoop loop;
    m_loop = &loop;
    setResult(0);
    const WaitCursor waiting;
    SetPhase(true);
    show();
    // The keys typed meanwhile come here to be kept (the window it covers
    // drops them), also where no window manager hands the keyboard on.
    activateWindow();
    if (m_inPhase)
        loop.exec(QEventLoop::DialogExec);
    if (m_loop == &loop)
        m_loop = nullptr;
    emit ModalPhaseFinished();
    return result();
}

void TWaitForm::EndPhase(int r)
{
    AssertMainThread();
    setResult(r);
    const bool wasInPhase = m_inPhase;
    SetPhase(false);
    if (isVisible()) {
        hide();
        // The window it covered takes the keyboard back, shortcuts included,
        // also where no window manager hands the focus on.
        if (QWidget *owner = parentWidget(); owner && owner->isVisible())
            owner->activateWindow();
    }
    if (wasInPhase && m_loop) {
        m_loop->quit();
        m_loop = nullptr;
    }
}

void TWaitForm::RequestClose() { close(); }

void TWaitForm::reject()
{
    // Esc and the like: refused while a job shows the window.
    if (!m_closePermission)
        return;
    EndPhase(Rejected);
}

void TWaitForm::done(int r)
{
    if (!m_closePermission)
        return;
    QDialog::done(r);
    EndPhase(r);
}

void TWaitForm::closeEvent(QCloseEvent *e)
{
    AssertMainThread();
    if (!m_closePermission) {
        e->ignore();
        return;
    }
    e->accept();
    EndPhase(Accepted);
}

void TWaitForm::showEvent(QShowEvent *e)
{
    AssertMainThread();
    m_closePermission = false;
    CentreOverOwner();
    QDialog::showEvent(e);
}

// Messages only: Qt's own events (a queued call's among them, which Qt made on
// the calling thread) never reach code of ours before their hand-over.
void TWaitForm::customEvent(QEvent *e)
{
    const int type = static_cast<int>(e->type());
    if (type == Msg::CloseRequest)
        HandleCloseRequest();
    else if (type == Msg::RefreshRequest)
        LayoutText();
    else
        QDialog::customEvent(e);
}

void TWaitForm::HandleCloseRequest()
{
    AssertMainThread();
    m_textLock->Wait(TextLockWaitMs); // the outcome is not examined
    const bool endsPhase = m_inPhase;
    try {
        m_closePermission = true;
        close();
        if (m_inPhase)
            EndPhase(Accepted); // a window that close() did not reach
    } catch (...) {
    }
    // Releasing a lock this thread does not hold has no effect.
    m_textLock->Release();
    m_busyLock->Release();
    emit CloseRequestHandled(endsPhase);
}

NamedMutex &TWaitForm::BusyLock() { return *m_busyLock; }
NamedMutex &TWaitForm::TextLock() { return *m_textLock; }

// ---------------------------------------------------------------------------

WaitFormHost::WaitFormHost(QWidget *owner) : m_owner(owner) {}

WaitFormHost::~WaitFormHost()
{
    delete m_form.data();
}

TWaitForm *WaitFormHost::Current() const { return m_form.data(); }

TWaitForm *WaitFormHost::GetWaitForm(const QString &text)
{
    AssertMainThread();
    // A release pass that was handed the window before this job asked for it
    // goes first, so that its close request ends its own phase only.
    if (m_releaseReserved && m_form && !m_form->InModalPhase())
        ShowForReleasePass();
    if (!m_form) {
        m_form = new TWaitForm(m_owner, text);
        QObject::connect(m_form.data(), &TWaitForm::CloseRequestHandled, m_form.data(), [this](bool endedPhase) {
            if (!endedPhase)
                m_releaseReserved = false;
        });
    } else
        m_form->SetText(text);
    m_form->BusyLock().Wait(BusyLockWaitMs); // the outcome is not examined
    return m_form.data();
}

TWaitForm *WaitFormHost::AnswerGiveBusyWindow(const QString &releaseText)
{
    AssertMainThread();
    if (m_releaseReserved)
        return nullptr; // an earlier pass still holds the window
    if (m_form && m_form->InModalPhase())
        return nullptr; // a job shows it: the worker asks again later
    TWaitForm *form = GetWaitForm(releaseText);
    m_releaseReserved = true;
    return form;
}

void WaitFormHost::ShowForReleasePass()
{
    AssertMainThread();
    if (!m_releaseReserved || !m_form)
        return;
    if (m_form->InModalPhase()) {
        // Someone shows the window already: show it for the pass when that ends.
        if (!m_showDeferred) {
            m_showDeferred = true;
            QObject::connect(m_form.data(), &TWaitForm::ModalPhaseFinished, m_form.data(), [this] {
                m_showDeferred = false;
                ShowForReleasePass();
            }, static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        }
        return;
    }
    m_releaseReserved = false;
    m_form->ShowModalForRelease();
}

bool WaitFormHost::HandleReleaseMessage(QEvent *e, const QString &releaseText)
{
    const int type = static_cast<int>(e->type());
    if (type == Msg::GiveBusyWindow) {
        auto *msg = static_cast<KilnMessage *>(e);
        TWaitForm *form = AnswerGiveBusyWindow(releaseText);
        if (msg->WParam)
            *reinterpret_cast<BusyWindow **>(msg->WParam) = form;
        return true;
    }
    if (type == Msg::ShowBusyWindow) {
        ShowForReleasePass();
        return true;
    }
    return false;
}
