/*
 * Checks that a failed assertion goes to the calling thread's own handler, and that a process-wide
 * instance is made once however many threads ask for it first. Recorder plays a handler that
 * returns instead of raising, and Service is slow to construct so that racing threads overlap.
 */
#include "platform/base/AssertionHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/base/ProcessWide.h"

using namespace platform::base;

namespace {
struct Service {
    // Atomic because racing constructors, the very failure looked for, would count at the same
    // time.
    static inline std::atomic<int> made{0};
    Service() {
        ++made;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // widen the window
    }
    static std::shared_ptr<Service> shared() {
        return processWide<Service>(ResetLayer::Base, "service", [] { return std::make_shared<Service>(); });
    }
};

struct Recorder : AssertionHandler {
    std::vector<std::string> reports;
    void handleFailure(const std::string& method, const void*, const std::string&, int,
                       const std::string& description) override {
        reports.push_back(method + ": " + description);
    }
};
}  // namespace

TEST(AssertionHandler, DefaultLogsAndRaisesAnInstalledOneMayReturn) {
    // Echo is off while the expected failure is logged; the log must still hold the entry.
    Log::setEcho(false);
    try {
        AssertionHandler::current().handleFailure("notNil", nullptr, "X.cpp", 12, "The argument 'x' cannot be nil.");
        FAIL() << "the default handler returned";
    } catch (const Exception& e) {
        EXPECT_EQ(e.name(), kInternalInconsistencyException);
        EXPECT_EQ(e.reason(), "The argument 'x' cannot be nil.");
    }
    EXPECT_TRUE(Log::contains("notNil"));
    Log::setEcho(true);

    auto recorder = std::make_shared<Recorder>();
    AssertionHandler::setCurrent(recorder);
    AssertionHandler::current().handleFailure("check", nullptr, "X.cpp", 1, "went wrong");
    EXPECT_EQ(recorder->reports, std::vector<std::string>{"check: went wrong"});
    // The handler belongs to this thread only.
    std::thread other([] {
        EXPECT_THROW(AssertionHandler::current().handleFailure("m", nullptr, "f", 1, "d"), Exception);
    });
    other.join();
    // Back to the default, which raises again; later tests on this thread then don't inherit the
    // recorder.
    AssertionHandler::setCurrent(nullptr);
    EXPECT_THROW(AssertionHandler::current().handleFailure("m", nullptr, "f", 1, "d"), Exception);
}

TEST(ProcessWide, ConcurrentFirstUseMakesOneInstance) {
    // Sized up front, so each thread writes an element of its own and nothing reallocates under
    // them.
    std::vector<std::shared_ptr<Service>> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&seen, i] { seen[i] = Service::shared(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(Service::made, 1);
    for (auto& s : seen) EXPECT_EQ(s, seen[0]);

    // The class lock nests, as a singleton's accessor and its allocation need.
    std::lock_guard outer(classLock<Service>());
    // The same thread locks again while it holds the outer lock, which a plain mutex does not
    // allow.
    std::lock_guard inner(classLock<Service>());
    EXPECT_EQ(&classLock<Service>(), &classLock<Service>());
}
