/*
 * Appends rising integers through appendRecent and checks the size bounds and that the survivors
 * are an unbroken run ending in the latest value.
 */
#include "platform/base/RecentRecords.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform::base {
namespace {

TEST(RecentRecordsTest, KeepTheLatestEntriesInOrderWithinTwiceTheWindow) {
    struct Case {
        std::size_t keep;
        int appended;
    };
    // With keep 4, eight appends fill the vector to 8 without trimming; the ninth cuts it to 3 and
    // appends, leaving 5, 6, 7, 8. With keep 1 the trim empties it first.
    for (Case c : {Case{4, 3}, Case{4, 8}, Case{4, 9}, Case{4, 1000}, Case{1, 10}, Case{256, 100000}}) {
        SCOPED_TRACE(::testing::Message() << "keep " << c.keep << ", appended " << c.appended);
        std::vector<int> records;
        std::size_t most = 0;
        for (int i = 0; i < c.appended; ++i) {
            appendRecent(records, i, c.keep);
            most = std::max(most, records.size());
        }
        EXPECT_LE(most, 2 * c.keep);
        EXPECT_GE(records.size(), std::min<std::size_t>(c.keep, std::size_t(c.appended)));
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back(), c.appended - 1) << "the latest is last";
        for (std::size_t i = 1; i < records.size(); ++i) ASSERT_EQ(records[i], records[i - 1] + 1) << "none skipped";
    }
}

}  // namespace
}  // namespace platform::base
