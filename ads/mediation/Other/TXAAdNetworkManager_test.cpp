/*
 * Exercises the shared registry in two ways: step by step on one thread, then with four reading
 * threads against one that writes. The first test checks exact contents. The second can check
 * little more than the final size, because what a reader finds depends on timing.
 */
#include "ads/mediation/Other/TXAAdNetworkManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "ads/mediation/Controllers/TXAAdNetworkController.h"
#include "platform/system/test/TestEnvironment.h"

namespace {

// A new fixture, and so a new environment, is made for each test; the first test needs a registry
// without a last request.
struct Registry : ::testing::Test {
    tests::TestEnvironment env;
};

TEST_F(Registry, KeepsOneAdapterPerKeyAndTheLastRequest) {
    auto registry = TXAAdNetworkManager::sharedTXAManager();
    EXPECT_EQ(registry, TXAAdNetworkManager::sharedTXAManager());
    EXPECT_EQ(registry->lastRequest(), std::nullopt);
    auto first = std::make_shared<TXAAdNetworkController>();
    auto second = std::make_shared<TXAAdNetworkController>();
    registry->setObjectForKey(first, "admob");
    // Same key through the other setter: it replaces `first`, so three stores leave two entries.
    registry->setValueForKey(second, "admob");
    registry->setObjectForKey(first, "quattro");
    EXPECT_EQ(registry->count(), 2u);
    EXPECT_EQ(registry->objectForKey("admob"), second);
    EXPECT_EQ(registry->valueForKey("none"), nullptr);
    EXPECT_EQ(registry->allKeys(), (std::vector<std::string>{"admob", "quattro"}));
    EXPECT_EQ(registry->controllers().size(), 2u);
    registry->removeObjectForKey("admob");
    EXPECT_EQ(registry->allValues(), std::vector<TXAAdNetworkManager::AdapterRef>{first});
    registry->removeAllObjects();
    EXPECT_EQ(registry->count(), 0u);
    registry->setLastRequest(std::string("mobclix"));
    EXPECT_EQ(registry->lastRequest(), "mobclix");
}

// Adapters are looked up from the settings hook on any thread while the
// main thread registers them and moves the last request.
TEST_F(Registry, IsSafeFromManyThreadsAtOnce) {
    auto registry = TXAAdNetworkManager::sharedTXAManager();
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    // Counts reader passes; the writer goes on until it has done 2000 rounds and the readers 400
    // between them.
    std::atomic<long> rounds{0};
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                ++rounds;
                // Results are ignored, since the writer may empty the registry between any two
                // calls.
                registry->objectForKey("mobclix");
                for (const auto& key : registry->allKeys()) registry->objectForKey(key);
                registry->lastRequest();
                registry->count();
            }
        });
    }
    const std::vector<std::string> keys = {"zentrel", "admob", "mobclix", "quattro"};
    // Until the readers have been at it for a while, however the threads are scheduled.
    for (int i = 0; i < 2000 || rounds < 400; ++i) {
        const auto& key = keys[i % keys.size()];
        registry->setObjectForKey(std::make_shared<TXAAdNetworkController>(), key);
        registry->setLastRequest(key);
        registry->setLastSuccess(key);
        if (i % 97 == 0) registry->removeAllObjects();
    }
    stop = true;
    // The readers hold references to this function's locals, so they must end before it returns.
    for (auto& t : readers) t.join();
    // At most, not exactly, four: if the last round were i = 2037 (21 * 97), the registry would
    // just have been emptied.
    EXPECT_LE(registry->count(), keys.size());
}

}  // namespace
