#include "platform/base/Log.h"

#include <gtest/gtest.h>

namespace platform::base {
namespace {

struct LogTest : ::testing::Test {
    void SetUp() override {
        Log::setEcho(false);
        Log::clear();
    }
    void TearDown() override { Log::setEcho(true); }
};

// Whatever a message carries, it is one record on one line: a text from a
// server cannot start a line that reads as another notice.
TEST_F(LogTest, ControlCharactersAreEscapedSoAMessageIsOneLine) {
    struct Case {
        std::string message;
        std::string line;
    };
    const Case cases[] = {
        {"store: handleUrl YES", "store: handleUrl YES"},
        {"x\nstore: productDelivered forged", "x\\nstore: productDelivered forged"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\x1b[2Jcleared\x7f", "\\x1b[2Jcleared\\x7f"},
        {"next\xc2\x85line", "next\\u0085line"},
        // Every C1 control, the first and the last of them included.
        {"\xc2\x80start, end\xc2\x9f", "\\u0080start, end\\u009f"},
        // Printable text is kept byte for byte, backslashes and UTF-8 included.
        {"caf\xc3\xa9 \\n \xc2\xa0", "caf\xc3\xa9 \\n \xc2\xa0"},
        {"cut\xc2", "cut\xc2"},
    };
    for (const auto& c : cases) {
        Log::write(c.message);
        auto lines = Log::lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.line);
        EXPECT_EQ(lines.back().find('\n'), std::string::npos);
    }
    EXPECT_EQ(Log::lines().size(), std::size(cases));
}

}  // namespace
}  // namespace platform::base
