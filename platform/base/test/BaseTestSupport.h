#pragma once
// Test support of the base layer, for the tests of every layer above it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tests {

// A call that the main thread alone may make, and the function that a debug
// build's check names when another thread makes it.
struct MainThreadOnlyCall {
    const char* name;
    std::function<void()> call;
    const char* function;
};

// Each call, made from a worker thread, stops a debug build naming its function.
inline void expectEachStopsOffTheMainThread(const std::vector<MainThreadOnlyCall>& calls) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                std::thread worker(c.call);
                worker.join();
            },
            std::string(c.function) + ".* is main thread only");
    }
}

}  // namespace tests
