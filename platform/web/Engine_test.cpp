#include "platform/web/Engine.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <chrono>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/TestEnvironment.h"

// These tests start the real engine; they run in one process (one ctest
// entry) with the other tests that do.
namespace platform::web {
namespace {

std::set<std::string> threads() {
    std::set<std::string> ids;
    for (auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ids.insert(entry.path().filename());
    return ids;
}

std::size_t openFiles() {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// The threads made since `before` that are still there; a joined thread may
// stay listed for a moment, so this waits up to a second for them to go.
std::vector<std::string> threadsLeftSince(const std::set<std::string>& before) {
    std::vector<std::string> left;
    for (int i = 0; i < 100; ++i) {
        left.clear();
        for (auto& id : threads())
            if (!before.count(id)) left.push_back(id);
        if (left.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return left;
}

// Stops from two threads at once, with a start racing them: every round ends
// with the reader joined once, and no thread, pipe or process of the engine
// stays.
TEST(EngineTest, StartsAndStopsFromSeveralThreadsAtOnce) {
    tests::TestEnvironment env{"vorl-web"};
    auto& engine = Engine::shared();
    // A start and a stop first, so that threads made once (a sanitizer's) are there before.
    ASSERT_FALSE(engine.start());
    engine.stop();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const auto before = threads();
        const std::size_t files = openFiles();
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
        EXPECT_EQ(threadsLeftSince(before), std::vector<std::string>{}) << "the engine's reader outlived its stop";
        EXPECT_EQ(openFiles(), files) << "a pipe to the engine stayed open";
        for (pid_t p : processes) EXPECT_NE(::kill(p, 0), 0) << "process " << p << " outlived its engine";
    }
}

}  // namespace
}  // namespace platform::web
