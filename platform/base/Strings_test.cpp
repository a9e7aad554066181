/*
 * Tables of inputs and expected results for the text helpers, followed by checks of Value
 * conversions, printed forms and UUID texts. In the table tests a failed row is printed and the
 * loop goes on, so one run shows all bad rows. The UUID test seeds the process-wide random
 * generator, and what it draws afterwards depends on that seed and on the order of the draws.
 */
#include "platform/base/Strings.h"

#include <gtest/gtest.h>

#include "platform/base/Format.h"
#include "platform/base/Random.h"
#include "platform/base/Uuid.h"
#include "platform/base/Value.h"

#include <regex>
#include <set>

using namespace platform::base;

TEST(Utf8, StrictDecodingRejectsMalformedInput) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9", true},                 // é
        {"\xE2\x82\xAC", true},                // €
        {"\xF0\x9F\x98\x80", true},            // emoji
        {"\xF4\x8F\xBF\xBF", true},            // U+10FFFF
        {"\xC3", false},                       // truncated
        {"\xE2\x82", false},                   // truncated
        {"\x80", false},                       // stray continuation
        {"\xC0\xAF", false},                   // overlong "/"
        {"\xE0\x80\xAF", false},               // overlong
        {"\xED\xA0\x80", false},               // surrogate
        {"\xF4\x90\x80\x80", false},           // past U+10FFFF
        {"\xFF", false},
        {std::string("a\0b", 3), true},        // NUL is a character
    };
    for (const auto& c : cases) {
        // Both directions matter: malformed bytes must give no text, and valid bytes must come
        // back unchanged, the embedded NUL included.
        EXPECT_EQ(decodeUtf8(c.bytes).has_value(), c.valid) << testing::PrintToString(c.bytes);
        if (c.valid) {
            EXPECT_EQ(*decodeUtf8(c.bytes), c.bytes);
        }
    }
}

// In the last row six hyphens hold the five-hyphen separator once, matched from the left, so the
// sixth belongs to the second piece.
TEST(TextUtilities, SplitKeepsEmptyPieces) {
    struct Case {
        std::string text, sep;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a_____b", "_____", {"a", "b"}},
        {"greeting_____tt://photoTest3_____x", "_____", {"greeting", "tt://photoTest3", "x"}},
        {"no separator", "_-_-_", {"no separator"}},
        {"", ",", {""}},
        {",a,,", ",", {"", "a", "", ""}},
        {"abc", "", {"abc"}},
        {"a------b", "-----", {"a", "-b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.text, c.sep), c.pieces) << c.text;
}

// The lone C3 cannot be decoded, which ends the scan from either side and leaves it in place.
TEST(TextUtilities, TrimCutsUnicodeWhitespaceAndLineEnds) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  x  ", "x"},
        {"\t\r\n x y \n", "x y"},
        {"   ", ""},
        {"\n\n", ""},
        {"\xC2\xA0nbsp\xE2\x80\xA8", "nbsp"},     // no-break space, line separator
        {"\xE3\x80\x80wide\xE3\x80\x80", "wide"},  // ideographic space
        {"\xE2\x80\x8Bzw", "\xE2\x80\x8Bzw"},      // zero width space is not white space
        {"caf\xC3\xA9 ", "caf\xC3\xA9"},
        {"\xC3", "\xC3"},                          // a broken byte stays
    };
    for (const auto& c : cases) EXPECT_EQ(trimWhitespace(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(TextUtilities, CaseHelpers) {
    EXPECT_EQ(toUpper("#ffAa09"), "#FFAA09");
    EXPECT_EQ(toLower("Zip.ZIP"), "zip.zip");
    EXPECT_TRUE(equalsIgnoringCase(".ZIP", ".zip"));
    EXPECT_FALSE(equalsIgnoringCase(".zip", ".zi"));
    // Plain byte order would say the opposite, as 'B' is 0x42 and 'a' is 0x61.
    EXPECT_LT(compareIgnoringCase("apple", "Banana"), 0);
    EXPECT_EQ(compareIgnoringCase("ABC", "abc"), 0);
    // The first three letters are equal, so the length decides.
    EXPECT_GT(compareIgnoringCase("abcd", "ABC"), 0);
    // The replacement contains the hyphen searched for; a scan of its own output would never
    // finish.
    EXPECT_EQ(replaceAll("a-b-c", "-", "+-"), "a+-b+-c");
}

TEST(TextUtilities, LeadingNumberScans) {
    // "- 1" is 0 because the blank after the sign ends the scan before any digit. The twenty-digit
    // rows lie beyond 64 bits on both sides.
    struct IntCase {
        std::string text;
        std::int64_t value;
    } ints[] = {{"12", 12},   {"12abc", 12}, {"  -7", -7}, {"+3", 3},  {"x1", 0},
                {"", 0},      {"12.9", 12},  {"- 1", 0},   {"\n42", 42},
                {"99999999999999999999", INT64_MAX}, {"-99999999999999999999", INT64_MIN}};
    for (const auto& c : ints) EXPECT_EQ(leadingInteger(c.text), c.value) << c.text;
    // This number fits in 64 bits, so it is the narrowing to int that clamps here, not the 64-bit
    // reader.
    EXPECT_EQ(leadingInt("99999999999"), INT32_MAX);
    EXPECT_EQ(leadingInt("-99999999999"), INT32_MIN);

    // "0xZ" is 0 and not empty: without a digit behind the x, the leading 0 is read as the number.
    struct HexCase {
        std::string text;
        std::optional<std::uint32_t> value;
    } hexes[] = {{"FF", 0xFF},   {"ff", 0xFF},         {"0A", 0x0A},       {"A", 0xA},
                 {"GG", std::nullopt}, {"", std::nullopt}, {"1G", 0x1},   {"0x1F", 0x1F},
                 {" 7f", 0x7F},  {"FFFFFFFFFF", 0xFFFFFFFFu}, {"0xZ", 0x0}};
    for (const auto& c : hexes) EXPECT_EQ(leadingHex(c.text), c.value) << c.text;

    EXPECT_DOUBLE_EQ(leadingDouble("2.5kg"), 2.5);
    EXPECT_DOUBLE_EQ(leadingDouble(" -1e3"), -1000.0);
    EXPECT_DOUBLE_EQ(leadingDouble("abc"), 0.0);
    // from_chars does read "inf" as infinity; the check for finite values turns it into 0.
    EXPECT_DOUBLE_EQ(leadingDouble("inf"), 0.0);

    // "007" and " +9" are true through their first digit after blanks, sign and zeros; in the next
    // row "000" runs out of characters and is false.
    for (const char* t : {"YES", "yes", "true", "T", "1", "007", " +9", "-1"}) EXPECT_TRUE(leadingBool(t)) << t;
    for (const char* t : {"NO", "false", "0", "", "  ", "000", "abc"}) EXPECT_FALSE(leadingBool(t)) << t;
}

TEST(Values, NumberViewsOfNumbersAndTexts) {
    EXPECT_EQ(Value("12").intValue(), 12);
    EXPECT_EQ(Value(12.9).intValue(), 12);
    // Together with the line above this shows that the fraction is cut towards zero; rounding down
    // would give -13.
    EXPECT_EQ(Value(-12.9).intValue(), -12);
    EXPECT_EQ(Value(true).intValue(), 1);
    EXPECT_FLOAT_EQ(Value("0.5").floatValue(), 0.5f);
    EXPECT_TRUE(Value("true").boolValue());
    EXPECT_FALSE(Value("false").boolValue());
    EXPECT_FALSE(Value().boolValue());
    EXPECT_EQ(Value(Array{1, 2}).intValue(), 0);
    // A boolean, an integer and a text stay different kinds.
    EXPECT_NE(Value(true), Value(1));
    EXPECT_NE(Value(1), Value("1"));
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_EQ(Value(Dictionary{{"a", Array{1, "x"}}}), Value(Dictionary{{"a", Array{1, "x"}}}));
}

TEST(Values, DescriptionIsWhatObjectPlaceholderPrints) {
    EXPECT_EQ(format("%@|%@|%@|%@", Value("text"), Value(7), Value(2.5), Value(false)), "text|7|2.5|0");
    // Bytes print as hexadecimal in groups of four, so the fifth starts a new group.
    EXPECT_EQ(Value(Data{0x0a, 0x1b, 0x2c, 0x3d, 0x4e}).description(), "<0a1b2c3d 4e>");
    EXPECT_EQ(Value(Date(0)).description(), "1970-01-01 00:00:00 +0000");
    EXPECT_EQ(Value(Array{1, "a"}).description(), "(1, a)");
    EXPECT_EQ(Value().description(), "<null>");
    EXPECT_EQ(format("%F, %F", 1.5, 2.0), "1.500000, 2.000000");
}

TEST(Uuids, UpperCaseStandardFormAndSeedable) {
    // The fixed 4 is the version digit. The digit after the next hyphen has the top bits 10, which
    // leaves 8, 9, A or B.
    std::regex form("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string u = newUuidText();
        ASSERT_TRUE(std::regex_match(u, form)) << u;
        seen.insert(u);
    }
    // The set drops duplicates, so a full count means that no text came twice.
    EXPECT_EQ(seen.size(), 1000u);

    Random::seed(42);
    std::string a = newUuidText();
    std::uint64_t pick = Random::below(10);
    // The same seed must replay the same sequence, so the UUID and the number are drawn again in
    // the same order as before.
    Random::seed(42);
    EXPECT_EQ(newUuidText(), a);
    EXPECT_EQ(Random::below(10), pick);
    EXPECT_EQ(Random::below(0), 0u);
}
