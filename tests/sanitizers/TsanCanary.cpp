// A worker that breaks the thread rule the way ThreadSanitizer only sees
// inside Qt: it appends to a string the main thread also writes, through
// QString's own (uninstrumented) code. Beside it, a hand-over by PostToOwner
// that is correct. scripts/test.sh runs this through tsan_races.py and
// expects the append to be counted and named, and the hand-over not.
#include "platform/ThreadHandover.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

class CanaryWorker : public QThread {
public:
    explicit CanaryWorker(std::function<void()> work) : m_work(std::move(work)) {}
    ThreadLifetime lifetime;

protected:
    void run() override
    {
        lifetime.Begin();
        m_work();
        lifetime.End();
    }

private:
    std::function<void()> m_work;
};

} // namespace

TEST(TsanCanary, AWorkerAppendingToTheMainThreadsTextIsARaceAndItsHandOverIsNot)
{
    int argc = 1;
    char name[] = "kiln_tsan_canary";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QObject owner;
    QString shared = QString::number(1);
    bool delivered = false;
    const QString part(200, QChar('w'));
    // Orders the two appends by a futex of Qt's that the sanitizer cannot
    // see, so the run is sound while to TSan the appends race.
    QSemaphore appended;

    CanaryWorker worker([&] {
        PostToOwner(&owner, [&delivered] { delivered = true; });
        shared.append(part); // not thread-safe on a string the main thread writes
        appended.release();
    });
    worker.lifetime.Start(worker);
    appended.acquire();
    shared.append(QStringLiteral("main"));
    QCoreApplication::sendPostedEvents();
    worker.lifetime.Join(worker);

    EXPECT_TRUE(delivered);
    EXPECT_EQ(shared.size(), 1 + part.size() + 4);
}
