#include "platform/web/ClockHold.h"

#include <gtest/gtest.h>

namespace platform::web {
namespace {

// A hold lets go when its last copy goes, or at once by release(); a hold
// taken before releaseAll() releases nothing later.
TEST(ClockHoldTest, AHoldLetsGoOnceWhenReleasedOrWhenItsLastCopyGoes) {
    ClockHold clock;
    {
        auto hold = clock.take();
        auto copy = hold;
        EXPECT_EQ(clock.count(), 1);
        hold = {};
        EXPECT_EQ(clock.count(), 1);
    }
    EXPECT_EQ(clock.count(), 0);
    auto a = clock.take();
    auto b = clock.take();
    auto aCopy = a;
    aCopy.release();
    EXPECT_EQ(clock.count(), 1);
    a.release();
    EXPECT_EQ(clock.count(), 1);
    clock.releaseAll();
    EXPECT_EQ(clock.count(), 0);
    auto c = clock.take();
    b.release();
    EXPECT_EQ(clock.count(), 1);
}

}  // namespace
}  // namespace platform::web
