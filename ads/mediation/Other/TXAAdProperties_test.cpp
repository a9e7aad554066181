/*
 * Checks the way from an ad instruction's text to typed parameters: splitting at the question
 * mark, parsing the JSON, then reading members through each typed reader. The cases stand in
 * tables and lists, and SCOPED_TRACE adds the current input to a failure's message. An empty
 * optional in an expected column means that the reader must report the member as absent.
 */
#include "ads/mediation/Other/TXAAdProperties.h"

#include <gtest/gtest.h>

#include "ads/mediation/Other/TXACustomAdInstruction.h"

namespace {

TEST(TXACustomAdInstruction, SplitsAtTheFirstQuestionMarkOnlyAndLowerCasesTheKey) {
    struct Row {
        std::optional<std::string> text;
        const char* key;
        const char* parameters;
    };
    // The second row has a question mark inside its JSON, which must survive. With no mark or
    // nothing after it the parameters are empty, and a missing text gives two empty strings.
    const std::vector<Row> rows = {
        {R"(AdMob?{"pubID":"a"})", "admob", R"({"pubID":"a"})"},
        {R"(quattro?{"siteID":"why?"})", "quattro", R"({"siteID":"why?"})"},
        {"mobclix", "mobclix", ""},
        {"mobclix?", "mobclix", ""},
        {"?{}", "", "{}"},
        {std::nullopt, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.value_or("(nil)"));
        auto i = TXACustomAdInstruction::parse(row.text);
        EXPECT_EQ(i.networkKey, row.key);
        EXPECT_EQ(i.parameterText, row.parameters);
    }
}

TEST(TXAAdProperties, OnlyAJSONObjectGivesMembers) {
    // Other JSON values, broken JSON and an object with text after it must all end as no members,
    // not as a partial result.
    for (const char* text : {"", "[1,2]", "17", "\"text\"", "null", "{", "{\"a\":1}x"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(TXAAdProperties::fromJSONText(text).empty());
    }
    auto p = TXAAdProperties::fromJSONText(R"({"a":1,"b":"x","a":2})");
    EXPECT_EQ(p.number("a"), 2.0);  // the last of duplicate keys
    EXPECT_EQ(p.text("b"), "x");
}

// What each reader makes of every kind of member the ad server may send.
TEST(TXAAdProperties, ReadsMembersByKindAndOutOfRangeAsAbsent) {
    // Most members are named for what makes them special. "numeric" has blanks and an exponent,
    // and "edge" and "over" lie on either side of the size limit.
    auto p = TXAAdProperties::fromJSONText(R"({
        "int": 250, "real": 40.5, "yes": true, "no": false, "numeric": " 12.5e1 ", "signed": "+3",
        "word": "TRUE", "nope": "no", "abc": "abc", "trailing": "12abc", "hex": "0x10", "inf": "inf", "nan": "nan",
        "huge": 1e300, "hugeText": "1e999", "zero": 0, "negative": -5, "list": [1], "object": {"a": 1}, "null": null,
        "edge": 2048, "over": 2048.5, "int32": 2147483647, "past32": 2147483648, "empty": ""
    })");
    // One expected result for each reader, so a row shows how the same member reads four ways.
    struct Row {
        const char* key;
        std::optional<double> number;
        std::optional<bool> boolean;
        std::optional<float> size;
        std::optional<std::int32_t> integer;
    };
    // The readers fail independently. "over" (2048.5) is a number and truncates to the integer
    // 2048, yet is too large for a size. "huge" (1e300) is finite, so number and boolean accept it
    // while size and integer refuse it. "word" and "nope" mean something to boolean alone.
    const std::vector<Row> rows = {
        {"int", 250, true, 250, 250},
        {"real", 40.5, true, 40.5f, 40},
        {"yes", 1, true, 1, 1},
        {"no", 0, false, std::nullopt, 0},
        {"numeric", 125, true, 125, 125},
        {"signed", 3, true, 3, 3},
        {"word", std::nullopt, true, std::nullopt, std::nullopt},
        {"nope", std::nullopt, false, std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"trailing", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"hex", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"huge", 1e300, true, std::nullopt, std::nullopt},
        {"hugeText", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"zero", 0, false, std::nullopt, 0},
        {"negative", -5, true, std::nullopt, -5},
        {"list", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"object", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"edge", 2048, true, 2048, 2048},
        {"over", 2048.5, true, std::nullopt, 2048},
        {"int32", 2147483647.0, true, std::nullopt, 2147483647},
        {"past32", 2147483648.0, true, std::nullopt, std::nullopt},
        {"empty", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"missing", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        // Exact comparison works because fractions such as 40.5 have an exact binary form.
        EXPECT_EQ(p.number(row.key), row.number);
        EXPECT_EQ(p.boolean(row.key), row.boolean);
        EXPECT_EQ(p.size(row.key), row.size);
        EXPECT_EQ(p.integer(row.key), row.integer);
    }
    // Texts only as texts; scalars as they came, never lists, objects or null.
    EXPECT_EQ(p.text("abc"), "abc");
    // A number is not turned into text.
    EXPECT_EQ(p.text("int"), std::nullopt);
    // The blanks are still there: scalar hands back the stored value, not the trimmed copy that
    // number reads.
    EXPECT_EQ(p.scalar("numeric"), ZT_Value::text(" 12.5e1 "));
    EXPECT_EQ(p.scalar("yes"), ZT_Value::boolean(true));
    EXPECT_EQ(p.scalar("list"), std::nullopt);
    EXPECT_EQ(p.scalar("null"), std::nullopt);
}

}  // namespace
