#include "ShellTestApp.h"

#include "platform/NamedMutex.h"
#include "platform/WindowMessages.h"
#include "platform/WorkerThread.h"
#include "platform/ufWaitForm.h"

#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

const QString kReleaseText = QStringLiteral("Высвобождение устаревших ресурсов. Пожалуйста подождите.");

class LambdaWorker : public WorkerThread {
public:
    LambdaWorker(QObject *busy, std::function<void()> job) : WorkerThread(busy), m_job(std::move(job)) {}

protected:
    void Execute() override { m_job(); }

private:
    std::function<void()> m_job;
};

// Stands in for the main window: answers the release worker's two messages.
class MainStub : public QWidget {
public:
    explicit MainStub() : host(this) {}
    WaitFormHost host;

protected:
    bool event(QEvent *e) override
    {
        if (host.HandleReleaseMessage(e, kReleaseText))
            return true;
        return QWidget::event(e);
    }
};

// Counts how often a window is shown.
class ShowCounter : public QObject {
public:
    int shows = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

// Ends a modal phase that the code under test failed to end, so a fault fails the test instead of hanging it.
struct HangGuard {
    explicit HangGuard(TWaitForm *form, int ms = 4000)
    {
        QTimer::singleShot(ms, form, [this, form] {
            fired = true;
            PostMessage(form, Msg::CloseRequest);
        });
    }
    bool fired = false;
};

} // namespace

TEST(WaitForm, LabelTopFollowsLineBreaksAndKeepsItForThreeOrMore)
{
    TWaitForm form(nullptr, QStringLiteral("Извлечение отчета."));
    struct Case { QString text; int top; };
    const Case cases[] = {
        {QStringLiteral("Извлечение отчета."), 20},
        {QStringLiteral("Загрузка данных каталога. Пожалуйста подождите,\rпроцесс может занять некоторое время."), 15},
        {QStringLiteral("a\rb\rc"), 8},
        {QStringLiteral("a\rb\rc\rd"), 8}, // kept
        {QStringLiteral("a\rb"), 15},
        {QStringLiteral("a\rb\rc\rd\re"), 15}, // kept
        {QStringLiteral("Поиск"), 20},
    };
    for (const Case &c : cases) {
        form.SetText(c.text);
        EXPECT_EQ(form.LabelTop(), c.top) << c.text.toStdString();
        EXPECT_EQ(form.StateLabel()->y(), c.top);
        EXPECT_EQ(form.StateLabel()->x(), TWaitForm::LabelLeft);
        EXPECT_EQ(form.LabelText(), c.text);
        EXPECT_EQ(form.StateLabel()->text(), QString(c.text).replace('\r', '\n'));
        EXPECT_GE(form.width(), TWaitForm::MinWidth);
        EXPECT_GE(form.height(), TWaitForm::MinHeight);
    }
    EXPECT_EQ(form.width(), TWaitForm::MinWidth); // short texts keep the minimum
    form.SetText(QString(200, QChar('W')));
    EXPECT_GT(form.width(), TWaitForm::MinWidth); // the form grows with the label
    EXPECT_GE(form.width(), form.StateLabel()->geometry().right());
}

TEST(WaitForm, LabelStaysWholeInsideTheFrame)
{
    TWaitForm form(nullptr, QStringLiteral("Поиск"));
    const auto *panel = form.findChild<QFrame *>(QStringLiteral("mainPanel"));
    ASSERT_NE(panel, nullptr);
    const QString longPath = QStringLiteral("/home/user/") + QString(40, QChar(u'д')) + QStringLiteral("/")
                           + QString(120, QChar('x')) + QStringLiteral("/отчет.veskrep");
    const QString texts[] = {
        QStringLiteral("Загрузка данных каталога. Пожалуйста подождите,\rпроцесс может занять некоторое время.\rОсталось: 100000"),
        QStringLiteral("Извлечение отчета.\r") + longPath + QStringLiteral("\rОсталось: 7"),
        longPath,
        QStringLiteral("<b>a</b>\r&amp;\rc"),
    };
    for (const QString &text : texts) {
        form.SetText(text);
        const QLabel *label = form.StateLabel();
        EXPECT_GT(panel->frameWidth(), 0);
        EXPECT_EQ(panel->geometry(), form.rect());
        EXPECT_TRUE(panel->contentsRect().contains(label->geometry())) << text.toStdString();
        // Not clipped: the label has room for every line it shows.
        EXPECT_GE(label->width(), label->sizeHint().width()) << text.toStdString();
        EXPECT_GE(label->height(), label->sizeHint().height()) << text.toStdString();
        EXPECT_LE(form.width(), TWaitForm::MaxWidth);
        EXPECT_EQ(label->text().count(QChar(10)), text.count(QChar(13)));
        EXPECT_EQ(form.LabelText(), text); // the stored caption is not cut
    }
    // Markup is shown as typed, not interpreted.
    EXPECT_EQ(form.StateLabel()->text(), QStringLiteral("<b>a</b>\n&amp;\nc"));
    EXPECT_EQ(form.StateLabel()->textFormat(), Qt::PlainText);
    // A long path is cut in its middle: both ends stay readable.
    form.SetText(texts[1]);
    const QString shown = form.StateLabel()->text().section(QChar(10), 1, 1);
    EXPECT_NE(shown, longPath);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/user/"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/отчет.veskrep"))) << shown.toStdString();
}

TEST(WaitForm, ShowsCentredOverItsOwnerWhereverTheOwnerWent)
{
    QWidget owner;
    owner.setGeometry(40, 30, 700, 500);
    owner.show();
    TWaitForm form(&owner, QStringLiteral("Поиск"));
    const auto centred = [&] {
        const QPoint d = form.frameGeometry().center() - owner.frameGeometry().center();
        return qAbs(d.x()) <= 1 && qAbs(d.y()) <= 1;
    };
    const QRect places[] = {QRect(40, 30, 700, 500), QRect(300, 200, 700, 500), QRect(10, 400, 1100, 300)};
    for (const QRect &place : places) {
        owner.setGeometry(place);
        form.show();
        EXPECT_TRUE(centred()) << place.x() << "," << place.y() << " " << form.x() << "," << form.y();
        // A text that makes the window larger while it shows keeps it centred.
        form.SetText(QStringLiteral("Добавление файлов. Пожалуйста подождите.\rОсталось: 1\r") + QString(90, QChar('W')));
        EXPECT_TRUE(centred()) << place.x() << "," << place.y();
        form.hide();
        form.SetText(QStringLiteral("Поиск"));
    }
    // With no owner shown, over the screen.
    owner.hide();
    form.show();
    const QScreen *screen = owner.screen();
    ASSERT_NE(screen, nullptr);
    const QPoint d = form.frameGeometry().center() - screen->availableGeometry().center();
    EXPECT_LE(qAbs(d.x()), 1);
    EXPECT_LE(qAbs(d.y()), 1);
    form.hide();
}

TEST(WaitForm, TextSetOnAWorkerReachesTheLabelOnTheMainThread)
{
    TWaitForm form(nullptr, QStringLiteral("start"));
    Qt::HANDLE labelThread = nullptr;
    std::thread([&] {
        form.SetText(QStringLiteral("one\rtwo"));
        labelThread = QThread::currentThreadId();
    }).join();
    EXPECT_EQ(form.Text(), QStringLiteral("one\rtwo"));
    EXPECT_EQ(form.LabelTop(), 15);
    EXPECT_TRUE(SpinUntil([&] { return form.StateLabel()->text() == QStringLiteral("one\ntwo"); }));
    EXPECT_EQ(form.StateLabel()->y(), 15);
    EXPECT_NE(labelThread, QThread::currentThreadId());
}

TEST(WaitForm, CloseRequestPostedBeforeShowEndsThePhaseAtOnce)
{
    MainStub main;
    TWaitForm *form = main.host.GetWaitForm(QStringLiteral("Поиск"));
    EXPECT_EQ(form->BusyLock().RecursionCount(), 1);
    PostMessage(form, Msg::CloseRequest); // a fast worker is done before the window shows
    ShowCounter counter;
    form->installEventFilter(&counter);
    HangGuard guard(form);
    form->ShowModal();
    EXPECT_FALSE(guard.fired);
    EXPECT_EQ(counter.shows, 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->InModalPhase());
    EXPECT_EQ(form->BusyLock().RecursionCount(), 0); // released by the close request
    EXPECT_FALSE(form->TextLock().IsHeldByCurrentThread());
}

TEST(WaitForm, CloseAttemptsDuringAJobAreRefused)
{
    MainStub main;
    TWaitForm *form = main.host.GetWaitForm(QStringLiteral("Поиск"));
    bool visibleAfterAttempts = false, permissionDuringJob = true;
    QTimer::singleShot(30, form, [&] {
        permissionDuringJob = form->ClosePermission();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(form, &esc);
        form->close();
        form->reject();
        form->done(QDialog::Accepted);
        form->RequestClose();
        visibleAfterAttempts = form->isVisible() && form->InModalPhase();
        PostMessage(form, Msg::CloseRequest); // the job's own close request
    });
    HangGuard guard(form);
    form->ShowModal();
    EXPECT_FALSE(guard.fired);
    EXPECT_FALSE(permissionDuringJob);
    EXPECT_TRUE(visibleAfterAttempts);
    EXPECT_FALSE(form->isVisible());
    // After the job, the caller's own close has no effect on the hidden window.
    form->RequestClose();
    EXPECT_FALSE(form->isVisible());
}

// Clicks on the window it covers are dropped during a job: the pointer shows
// the program busy over every window then, and only then.
TEST(WaitForm, ThePointerWaitsWhileAJobShowsTheWindow)
{
    MainStub main;
    TWaitForm *form = main.host.GetWaitForm(QStringLiteral("Поиск"));
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    Qt::CursorShape during = Qt::ArrowCursor;
    bool overridden = false;
    QTimer::singleShot(30, form, [&] {
        overridden = QGuiApplication::overrideCursor() != nullptr;
        if (overridden)
            during = QGuiApplication::overrideCursor()->shape();
        PostMessage(form, Msg::CloseRequest);
    });
    HangGuard guard(form);
    form->ShowModal();
    EXPECT_FALSE(guard.fired);
    EXPECT_TRUE(overridden);
    EXPECT_EQ(during, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the pointer is back after the job";
}

TEST(WaitForm, SecondJobShowsItsOwnTextAndWorkerFailureStillClosesAndFrees)
{
    MainStub main;
    TWaitForm *first = main.host.GetWaitForm(QStringLiteral("Загрузка"));
    QPointer<QThread> worker = new LambdaWorker(first, [first] {
        first->SetText(QStringLiteral("Добавление файлов. Пожалуйста подождите.\rОсталось: 700"));
        throw std::runtime_error("job failed");
    });
    EXPECT_FALSE(worker->isRunning()); // created, not started
    HangGuard guard(first);
    RunJob(first, worker);
    EXPECT_FALSE(guard.fired);
    EXPECT_FALSE(first->InModalPhase());
    EXPECT_TRUE(SpinUntil([&] { return worker.isNull(); })); // deleted itself when it ended

    TWaitForm *second = main.host.GetWaitForm(QStringLiteral("Поиск"));
    EXPECT_EQ(second, first); // one shared window
    std::atomic<bool> sawOwnText{false};
    RunJob(second, new LambdaWorker(second, [&] {
        second->WaitForModalPhase(2000);
        sawOwnText = second->Text() == QStringLiteral("Поиск");
    }));
    EXPECT_TRUE(sawOwnText);
    EXPECT_EQ(second->LabelTop(), 20);
    EXPECT_EQ(second->StateLabel()->text(), QStringLiteral("Поиск"));
}

TEST(WaitForm, ReleaseRequestDuringAJobWaitsForTheWindowToBeIdle)
{
    MainStub main;
    TWaitForm *form = main.host.GetWaitForm(QStringLiteral("Поиск"));
    ShowCounter counter;
    form->installEventFilter(&counter);

    // The release worker asks while another job shows the window.
    BusyWindow *answerDuringJob = form;
    bool jobPhaseSurvived = false;
    RunJob(form, new LambdaWorker(form, [&] {
        form->WaitForModalPhase(2000);
        SendMessage(&main, Msg::GiveBusyWindow, reinterpret_cast<quintptr>(&answerDuringJob));
        PostMessage(&main, Msg::ShowBusyWindow);
        SendMessage(&main, QEvent::User + 500); // the show request has been handled by now
        jobPhaseSurvived = form->InModalPhase() && form->Text() == QStringLiteral("Поиск");
    }));
    EXPECT_EQ(answerDuringJob, nullptr); // not now: ask again later
    EXPECT_TRUE(jobPhaseSurvived);
    EXPECT_EQ(counter.shows, 1);
    EXPECT_FALSE(main.host.ReleasePassReserved());

    // Asked again once the window is idle, the pass is served.
    BusyWindow *answer = nullptr;
    std::atomic<bool> passShown{false}, done{false};
    std::thread release([&] {
        SendMessage(&main, Msg::GiveBusyWindow, reinterpret_cast<quintptr>(&answer));
        if (answer) {
            PostMessage(&main, Msg::ShowBusyWindow);
            passShown = answer->WaitForReleasePhase(2000);
            PostMessage(answer->Receiver(), Msg::CloseRequest);
        }
        done = true;
    });
    HangGuard guard(form);
    EXPECT_TRUE(SpinUntil([&] { return done.load() && !form->InModalPhase(); }));
    release.join();
    EXPECT_FALSE(guard.fired);
    EXPECT_EQ(answer, static_cast<BusyWindow *>(form));
    EXPECT_TRUE(passShown);
    EXPECT_EQ(form->Text(), kReleaseText);
    EXPECT_EQ(counter.shows, 2);
    EXPECT_EQ(form->BusyLock().RecursionCount(), 0);
}

TEST(WaitForm, JobAskingBeforeTheReleaseShowRequestLetsThePassGoFirst)
{
    MainStub main;
    BusyWindow *answered = nullptr;
    SendMessage(&main, Msg::GiveBusyWindow, reinterpret_cast<quintptr>(&answered)); // answered, show not yet arrived
    ASSERT_NE(answered, nullptr);
    auto *form = static_cast<TWaitForm *>(answered);
    ShowCounter counter;
    form->installEventFilter(&counter);
    std::atomic<bool> passShown{false};
    std::thread release([&] {
        passShown = form->WaitForReleasePhase(2000);
        PostMessage(form, Msg::CloseRequest);
    });
    HangGuard guard(form);
    TWaitForm *job = main.host.GetWaitForm(QStringLiteral("Поиск")); // serves the pass first
    release.join();
    EXPECT_TRUE(passShown);
    EXPECT_EQ(job, form);
    EXPECT_EQ(job->Text(), QStringLiteral("Поиск"));
    EXPECT_FALSE(job->InModalPhase());

    PostMessage(&main, Msg::ShowBusyWindow); // the pass's late show request
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.shows, 1);
    EXPECT_FALSE(job->InModalPhase());

    // The job's own phase still needs its own close request.
    std::atomic<bool> jobSawItsPhase{false};
    RunJob(job, new LambdaWorker(job, [&] { jobSawItsPhase = job->WaitForModalPhase(2000); }));
    EXPECT_TRUE(jobSawItsPhase);
    EXPECT_EQ(counter.shows, 2);
    EXPECT_FALSE(guard.fired);
}

TEST(WaitForm, ReleasePassThatGivesUpBeforeItsShowFreesTheWindowForJobs)
{
    MainStub main;
    BusyWindow *answered = nullptr;
    SendMessage(&main, Msg::GiveBusyWindow, reinterpret_cast<quintptr>(&answered));
    ASSERT_NE(answered, nullptr);
    auto *form = static_cast<TWaitForm *>(answered);
    EXPECT_TRUE(main.host.ReleasePassReserved());
    PostMessage(form, Msg::CloseRequest); // the pass was stopped before the window showed
    QCoreApplication::processEvents();
    EXPECT_FALSE(main.host.ReleasePassReserved());

    HangGuard guard(form, 1000);
    TWaitForm *job = main.host.GetWaitForm(QStringLiteral("Поиск")); // must not wait for the dead pass
    EXPECT_FALSE(guard.fired);
    EXPECT_FALSE(job->InModalPhase());
}

// A pass that was handed the window must not take a job's phase for its own:
// it would free folders while the job's worker reads them.
TEST(WaitForm, ReleasePassDoesNotRunInAJobsPhase)
{
    MainStub main;
    BusyWindow *answered = nullptr;
    SendMessage(&main, Msg::GiveBusyWindow, reinterpret_cast<quintptr>(&answered));
    ASSERT_NE(answered, nullptr);
    auto *form = static_cast<TWaitForm *>(answered);
    HangGuard guard(form);
    std::atomic<bool> jobPhase{false};
    std::atomic<bool> passWouldRun{true};
    // The job shows the window itself, before the pass's show request came.
    RunJob(form, new LambdaWorker(form, [&] {
        jobPhase = form->WaitForModalPhase(2000);
        passWouldRun = answered->WaitForReleasePhase(300);
    }));
    EXPECT_TRUE(jobPhase);
    EXPECT_FALSE(passWouldRun);
    EXPECT_FALSE(guard.fired);
    PostMessage(form, Msg::CloseRequest); // the pass gives up
    QCoreApplication::processEvents();
}
