// The main-thread rule stops a test that breaks it, in every build the
// suites are run in.
#include "platform/MainThread.h"

#include <gtest/gtest.h>

#include <thread>

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
TEST(MainThreadDeathTest, AWorkerThatReachesMainThreadStateStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AssertMainThread(); // the main thread passes
    EXPECT_DEATH(std::thread([] { AssertMainThread(); }).join(), "main-thread state touched by a worker");
}
#endif
