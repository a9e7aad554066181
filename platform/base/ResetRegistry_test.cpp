#include "platform/base/ResetRegistry.h"

#include "platform/base/ProcessWide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace platform::base;

namespace {
std::vector<std::string> gCalls;

// Only the entries of `names` that start with `prefix`, in their order.
std::vector<std::string> withPrefix(const std::vector<std::string>& names, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& n : names)
        if (n.rfind(prefix, 0) == 0) out.push_back(n);
    return out;
}

void record(ResetLayer layer, const std::string& name) {
    ResetRegistry::add(layer, name, [name] { gCalls.push_back(name); });
}
}  // namespace

// Upper layers first, so that the application may still use the run loop
// while it lets go; within a layer the newest first, as objects are destroyed.
TEST(ResetRegistryTest, ResetsRunFromTheTopLayerDownNewestFirstWithinALayer) {
    record(ResetLayer::Base, "order: run loop");
    record(ResetLayer::Subsystem, "order: service");
    record(ResetLayer::Ui, "order: application");
    record(ResetLayer::Subsystem, "order: screen state");
    record(ResetLayer::System, "order: settings");
    const std::vector<std::string> expected = {"order: screen state", "order: service", "order: application",
                                               "order: settings", "order: run loop"};
    EXPECT_EQ(withPrefix(ResetRegistry::names(), "order: "), expected);
    gCalls.clear();
    ResetRegistry::resetAll();
    EXPECT_EQ(withPrefix(gCalls, "order: "), expected);
}

// A later round of a test starts the system's own code afresh while the
// platform under it (its device, windows and run loop) stays.
TEST(ResetRegistryTest, OneLayerResetsAloneInTheSameOrder) {
    record(ResetLayer::Subsystem, "layer: manager");
    record(ResetLayer::Ui, "layer: window");
    record(ResetLayer::Subsystem, "layer: adapters");
    gCalls.clear();
    ResetRegistry::resetLayer(ResetLayer::Subsystem);
    EXPECT_EQ(withPrefix(gCalls, "layer: "), (std::vector<std::string>{"layer: adapters", "layer: manager"}));
}

TEST(ResetRegistryTest, AResetThatThrowsStopsNoOtherAndIsReportedAtTheEnd) {
    static bool thrown = false;
    ResetRegistry::add(ResetLayer::Subsystem, "throws once", [] {
        if (thrown) return;
        thrown = true;
        throw std::runtime_error("broken reset");
    });
    record(ResetLayer::Base, "after the broken one");
    gCalls.clear();
    EXPECT_THROW(ResetRegistry::resetAll(), std::runtime_error);
    EXPECT_EQ(withPrefix(gCalls, "after the broken one"), std::vector<std::string>{"after the broken one"});
    EXPECT_NO_THROW(ResetRegistry::resetAll());
}

// An object may be made for the first time inside a reset (one reset asks
// another object for something): it registers without waiting for the lock.
TEST(ResetRegistryTest, AnObjectMadeDuringTheResetsRegistersWithoutDeadlock) {
    static std::atomic<int> madeLate{0};
    static auto late = [] {
        return processWide<int>(ResetLayer::Base, "made during the resets", [] {
            ++madeLate;
            return std::make_shared<int>(7);
        });
    };
    ResetRegistry::add(ResetLayer::Subsystem, "makes another", [] { late(); });
    ResetRegistry::resetAll();
    EXPECT_GE(madeLate, 1);
    EXPECT_EQ(*late(), 7);
    auto names = ResetRegistry::names();
    EXPECT_NE(std::find(names.begin(), names.end(), "made during the resets"), names.end());
}

TEST(ResetRegistryTest, ThreadsRegisteringAtOnceAreAllKept) {
    static std::atomic<int> resets{0};  // registrations outlive the test
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&go, i] {
            while (!go) std::this_thread::yield();
            static_cast<void>(
                withReset(new int(i), ResetLayer::Net, "thread " + std::to_string(i), [](int&) { ++resets; }));
        });
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(withPrefix(ResetRegistry::names(), "thread ").size(), 8u);
    resets = 0;
    ResetRegistry::resetAll();
    EXPECT_EQ(resets, 8);
}

// A reset drops the instance; the next use makes a new one (which would read
// the settings of that time); holders of the old one keep it.
TEST(ResetRegistryTest, AProcessWideInstanceIsMadeAgainAtTheNextUse) {
    static std::atomic<int> made{0};
    static auto instance = [] {
        return processWide<int>(ResetLayer::Subsystem, "counted", [] { return std::make_shared<int>(++made); });
    };
    std::vector<std::shared_ptr<int>> seen(8);
    std::vector<std::thread> threads;
    for (auto& s : seen) threads.emplace_back([&s] { s = instance(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(made, 1);
    for (const auto& s : seen) EXPECT_EQ(s, seen[0]);

    ResetRegistry::resetAll();
    EXPECT_EQ(made, 1) << "made at the next use, not by the reset";
    auto next = instance();
    EXPECT_EQ(made, 2);
    EXPECT_NE(next, seen[0]);
    EXPECT_EQ(*seen[0], 1);
}

// One made once (it observes by address, say) stays the same object: its
// reset forgets in place, so a holder sees the forgetting.
TEST(ResetRegistryTest, AnInstanceMadeOnceIsResetInPlace) {
    struct Service {
        int calls = 0;
    };
    static std::atomic<int> made{0};
    static auto instance = [] {
        return processWide<Service>(
            ResetLayer::Subsystem, "made once",
            [] {
                ++made;
                return std::make_shared<Service>();
            },
            [](Service& s) { s.calls = 0; });
    };
    auto held = instance();
    held->calls = 3;
    ResetRegistry::resetAll();
    EXPECT_EQ(instance(), held);
    EXPECT_EQ(held->calls, 0);
    EXPECT_EQ(made, 1);
}
