#include "platform/NamedMutex.h"

#include <QSemaphore>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

TEST(NamedMutex, OwnerRecursesOthersTimeOutAndCannotRelease)
{
    NamedMutex m;
    ASSERT_TRUE(m.Wait(0));
    ASSERT_TRUE(m.Wait(0)); // the owner takes it again at once
    EXPECT_EQ(m.RecursionCount(), 2);

    std::async(std::launch::async, [&] {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(m.Wait(60));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
        EXPECT_FALSE(m.Release()); // not the owner: no effect
        EXPECT_FALSE(m.IsHeldByCurrentThread());
    }).get();
    EXPECT_EQ(m.RecursionCount(), 2);

    EXPECT_TRUE(m.Release());
    EXPECT_TRUE(m.IsHeldByCurrentThread()); // one hold left
    EXPECT_TRUE(m.Release());
    EXPECT_FALSE(m.Release());
    EXPECT_EQ(m.RecursionCount(), 0);

    std::async(std::launch::async, [&] { EXPECT_TRUE(m.Wait(0)); }).get();
    // The other thread ended holding it: this thread still cannot take or release it.
    EXPECT_FALSE(m.Wait(20));
    EXPECT_FALSE(m.Release());
}

TEST(NamedMutex, SameNameSharesOneObjectAndWakesAWaiter)
{
    NamedMutex a(QStringLiteral("wfMutex"));
    NamedMutex b(QStringLiteral("wfMutex"));
    NamedMutex busy(QStringLiteral("formIsBusyMutex"));
    EXPECT_TRUE(a.SharesObjectWith(b));
    EXPECT_FALSE(a.SharesObjectWith(busy));

    ASSERT_TRUE(a.Wait(0));
    EXPECT_TRUE(b.IsHeldByCurrentThread());
    EXPECT_TRUE(busy.Wait(0)); // another name is another lock

    std::atomic<bool> released{false};
    QSemaphore refused;
    auto waiter = std::async(std::launch::async, [&] {
        NamedMutex c(QStringLiteral("wfMutex"));
        // Held elsewhere: this thread has to wait for it.
        const bool refusedAtOnce = !c.Wait(0);
        refused.release();
        const bool got = c.Wait(5000);
        const bool afterRelease = released.load();
        if (got)
            c.Release();
        return refusedAtOnce && got && afterRelease;
    });
    ASSERT_TRUE(refused.tryAcquire(1, 10000));
    released = true;
    EXPECT_TRUE(b.Release()); // a hold taken through a is given back through b
    EXPECT_TRUE(waiter.get());
    busy.Release();
}
