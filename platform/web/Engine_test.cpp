#include "platform/web/Engine.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <latch>
#include <thread>

#include "platform/system/TestEnvironment.h"

// These tests start the real engine; they run in one process (one ctest
// entry) with the other tests that do.
namespace platform::web {
namespace {

std::size_t threadCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Stops from two threads at once, with a start racing them: every round ends
// with the reader joined once, and no thread or process of the engine stays.
TEST(EngineTest, StartsAndStopsFromSeveralThreadsAtOnce) {
    system::TestEnvironment env{"vorl-web"};
    auto& engine = Engine::shared();
    engine.stop();
    const std::size_t threads = threadCount();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_FALSE(engine.start());
        auto processes = engine.processes();
        ASSERT_FALSE(processes.empty());
        std::latch go(3);
        auto at = [&](auto fn) {
            return std::thread([&go, fn] {
                go.arrive_and_wait();
                fn();
            });
        };
        std::thread first = at([&] { engine.stop(); });
        std::thread second = at([&] { engine.stop(); });
        std::thread starter = at([&] { (void)engine.start(); });
        first.join();
        second.join();
        starter.join();
        // The start may have come last: one engine runs then, which a stop ends.
        engine.stop();
        EXPECT_FALSE(engine.isRunning());
        EXPECT_EQ(engine.run(), 0u);
        EXPECT_EQ(threadCount(), threads) << "the engine's reader outlived its stop";
        for (pid_t p : processes) EXPECT_NE(::kill(p, 0), 0) << "process " << p << " outlived its engine";
    }
}

}  // namespace
}  // namespace platform::web
