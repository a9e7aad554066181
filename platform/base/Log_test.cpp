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

// A long record keeps its head and says its length; the kept log stays within
// its bytes whatever the records' lengths (a tap on a long address wrote
// several lines of it, and 100,000 such lines were kept).
TEST_F(LogTest, LongRecordsAreCutAndTheLogStaysWithinItsBytes) {
    Log::write("play " + std::string(100000, 'x'));
    auto lines = Log::lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LE(lines[0].size(), Log::kMaxRecordBytes + 64);
    EXPECT_EQ(lines[0].substr(0, 6), "play x");
    EXPECT_NE(lines[0].find("[cut: the record was 100005 bytes]"), std::string::npos) << lines[0].substr(8000);

    // Two-byte characters from an odd start: the cut falls between characters.
    Log::write("a" + std::string(Log::kMaxRecordBytes, '\0') + "b");
    Log::write(std::string("a") + [] {
        std::string e;
        for (std::size_t i = 0; i < Log::kMaxRecordBytes; ++i) e += "\xc3\xa9";
        return e;
    }());
    const std::string cut = Log::lines().back();
    std::size_t head = cut.find("...");
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(head % 2, 1u) << "a character of UTF-8 was split";
    EXPECT_NE(Log::lines()[1].find("[cut: the record was " + std::to_string(4 * Log::kMaxRecordBytes + 2) + " bytes]"),
              std::string::npos)
        << "the length is the escaped record's";

    Log::clear();
    const std::string record(Log::kMaxRecordBytes - 16, 'y');
    std::size_t written = 3 * Log::kMaxKeptBytes / record.size();
    for (std::size_t i = 0; i < written; ++i) Log::write(std::to_string(i) + " " + record);
    lines = Log::lines();
    std::size_t kept = 0;
    for (const auto& l : lines) kept += l.size();
    EXPECT_LE(kept, Log::kMaxKeptBytes);
    EXPECT_GE(kept, Log::kMaxKeptBytes / 2) << "the newer half stays";
    EXPECT_EQ(lines.back().substr(0, lines.back().find(' ')), std::to_string(written - 1));
}

}  // namespace
}  // namespace platform::base
