/*
 * Checks that eight threads asking for the ad delegate at once all receive the same object. That
 * object is then asked twice for its fixed answers, and once for the two answers that come from
 * the settings.
 */
#include "app/SharedDelegator.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ads/mediation/Other/TXAAdView.h"
#include "platform/system/Settings.h"
#include "platform/system/test/TestEnvironment.h"

namespace {

struct SharedDelegatorTest : ::testing::Test {
    tests::TestEnvironment env;
};

TEST_F(SharedDelegatorTest, OneInstanceForEveryThreadAndTheSameAnswersEveryTime) {
    std::vector<std::shared_ptr<SharedDelegator>> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own element of a vector that already has its full size, so the
    // slots need no lock; the joins come before the comparisons read them.
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = SharedDelegator::getSharedInstance(); });
    for (auto& t : threads) t.join();
    for (const auto& s : seen) EXPECT_EQ(s, seen.front());
    EXPECT_EQ(SharedDelegator::getSharedInstance(), seen.front());

    auto delegator = seen.front();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(delegator->anchor(), TXAAnchorTop);
        EXPECT_EQ(delegator->anchorPoint(), (platform::graphics::Point{160, 0}));
        EXPECT_EQ(delegator->respondsToInterfaceOrientation(), std::nullopt);
    }
    // Set after the instance exists, so answers fixed at construction would fail here.
    platform::system::Settings::set("ads.publisherId", "Ab3-xY9-0123456789abcd");
    platform::system::Settings::set("ads.zone", "1234567890123456789");
    EXPECT_EQ(delegator->publisherId(), "Ab3-xY9-0123456789abcd");
    EXPECT_EQ(delegator->getZone(), "1234567890123456789");
}

}  // namespace
