/*
 * Posts the application-state notices by hand to watch the active flag, then has several threads
 * ask for the service at once. Both tests work on the process-wide object, so the first one ends
 * with the flag active again for whatever runs after it.
 */
#include "ads/serving/ZT_ZentrelManager.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/system/ApplicationState.h"

namespace sys = platform::system;

TEST(ZT_ZentrelManagerTest, TheActiveFlagFollowsTheApplicationNotices) {
    auto manager = ZT_ZentrelManager::current();
    auto& center = platform::base::NotificationCenter::defaultCenter();
    EXPECT_TRUE(manager->isApplicationActive());
    center.post(sys::kApplicationWillResignActiveNotification);
    EXPECT_FALSE(manager->isApplicationActive());
    center.post(sys::kApplicationDidBecomeActiveNotification);
    EXPECT_TRUE(manager->isApplicationActive());
    center.post(sys::kApplicationWillTerminateNotification);
    EXPECT_FALSE(manager->isApplicationActive());
    center.post(sys::kApplicationDidBecomeActiveNotification);
    EXPECT_TRUE(manager->isApplicationActive());
}

TEST(ZT_ZentrelManagerTest, EveryThreadGetsTheOneInstance) {
    std::vector<std::shared_ptr<ZT_ZentrelManager>> seen(4);
    std::vector<std::thread> threads;
    // Each thread writes its own slot of a vector that is not resized, and the slots are read
    // after the joins, so no lock is needed.
    for (auto& s : seen) threads.emplace_back([&s] { s = ZT_ZentrelManager::current(); });
    for (auto& t : threads) t.join();
    for (const auto& s : seen) EXPECT_EQ(s, ZT_ZentrelManager::current());
    // The accessor looks the cookies object up at each call; both lookups have to give the same
    // one.
    EXPECT_EQ(ZT_ZentrelManager::current()->cookiesManager(), ZT_ZentrelManager::current()->cookiesManager());
    EXPECT_TRUE(ZT_ZentrelManager::current()->isServerReachable());
    // Let the first-start report's thread end before the process does.
    platform::base::RunLoop::main().runOnce();
}
