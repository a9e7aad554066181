#include "platform/base/MainThread.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"

using namespace platform::base;

// Turning the run loop is the main thread's; from a worker it stops the
// process, naming the function and the thread.
TEST(MainThreadDeathTest, TurningTheRunLoopFromAWorkerStopsADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is in debug builds only";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Clock::useVirtual();
    RunLoop::main().bindToCurrentThread();
    RunLoop::main().runOnce();  // the main thread may
    EXPECT_DEATH(
        {
            std::thread worker([] {
                setCurrentThreadName("worker");
                RunLoop::main().runOnce();
            });
            worker.join();
        },
        "RunLoop::runOnce\\(\\) is main thread only; called on thread \"worker\"");
#endif
}
