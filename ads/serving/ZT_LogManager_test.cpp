/*
 * Checks the order, the limit and the quote removal of the traffic log.
 */
#include "ads/serving/ZT_LogManager.h"

#include <gtest/gtest.h>

TEST(ZT_LogManagerTest, KeepsTheLastThreeNewestFirst) {
    ZT_LogManager log;
    EXPECT_EQ(log.getLog(), "");
    // Expects the current settings to allow three records, so the first of the four is gone.
    for (const char* r : {"record 1", "record 2", "record 3", "record 4"}) log.addLogRecord(r);
    EXPECT_EQ(log.getLog(), "record 4\nrecord 3\nrecord 2");
    EXPECT_EQ(log.getLog(), "record 4\nrecord 3\nrecord 2");  // reading does not clear
}

TEST(ZT_LogManagerTest, DoubleQuotesAreRemovedAndNothingElse) {
    ZT_LogManager log;
    // The backslash before the inner quote stays, which leaves x\y.
    log.addLogRecord(R"(Sending request with data={"data":{"a":"x\"y","b":[1,2]}})");
    EXPECT_EQ(log.getLog(), R"(Sending request with data={data:{a:x\y,b:[1,2]}})");
}
