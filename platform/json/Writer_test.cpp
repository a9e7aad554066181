/*
 * Checks the JSON writer from three sides: the exact text for small values, refusal of values that
 * have no JSON form, and stability when its text goes back through the reader. The first two run
 * over tables of cases, so a new case is one more row. The round trip starts from text rather than
 * from values, so it also relies on the reader accepting each sample.
 */
#include "platform/json/Writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/json/Reader.h"

using platform::json::Array;
using platform::json::Object;
using platform::json::Reader;
using platform::json::Value;
using platform::json::Writer;

TEST(JsonWriter, WritesCompactTextInMemberOrder) {
    struct Case {
        const char* name;
        Value value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"null", Value(), "null"},
        {"booleans", Value(Array{true, false}), "[true,false]"},
        {"integers without a point", Value(Array{0, -7, INT64_MIN}), "[0,-7,-9223372036854775808]"},
        {"reals keep a point", Value(Array{12.5, 12.0, -0.0, 1e300}), "[12.5,12.0,-0.0,1e+300]"},
        {"empty containers", Value(Array{Array{}, Object{}}), "[[],{}]"},
        {"members in their own order", Value(Object{{"b", 1}, {"a", "x"}, {"adSizes", Array{"320x48", "320x24"}}}),
         R"({"b":1,"a":"x","adSizes":["320x48","320x24"]})"},
        {"nested", Value(Object{{"data", Object{{"Id", "1A2B3C4D"}, {"cookie", Array{}}}}}),
         R"({"data":{"Id":"1A2B3C4D","cookie":[]}})"},
        {"escapes", Value("q\" b\\ \b\f\n\r\t"), R"("q\" b\\ \b\f\n\r\t")"},
        {"other control characters", Value(std::string("\x01\x1f\x00", 3)), R"("\u0001\u001f\u0000")"},
        {"slash and non-ASCII unchanged", Value("a/b \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"),
         "\"a/b \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"delete character unchanged", Value("\x7f"), "\"\x7f\""},
        {"escaped keys", Value(Object{{"a\"b", 1}}), R"({"a\"b":1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Writer::write(c.value), std::optional<std::string>(c.text));
    }
}

TEST(JsonWriter, FailsOnWhatJsonCannotHold) {
    // The bad value stands alone, inside an array and as a member's key, so a failure below the
    // top level has to fail the whole write.
    const std::vector<Value> cases = {
        Value(std::numeric_limits<double>::infinity()),
        Value(Array{std::nan("")}),
        Value("\xff"),
        Value("\xed\xa0\x80"),  // a surrogate in UTF-8
        Value(Object{{"\xc3", 1}}),
    };
    for (const auto& v : cases) EXPECT_FALSE(Writer::write(v));
}

TEST(JsonWriter, RoundTripsThroughTheReader) {
    const std::vector<std::string> texts = {
        R"({"data":{"Id":"1A2B3C4D","type":"iq","adSizes":["320x48","320x24"],"noTrack":0,"cookie":[{"name":"n","value":"v"}]}})",
        R"([0.1,-2.5e-300,9007199254740993,1.7976931348623157e+308,5e-324,123456789.125])",
        R"(["","\"\\\b\f\n\r\t\u0000\u001f","\u00e9\u20ac\ud83d\ude00"])",
        R"({"z":null,"a":true,"m":{"":[[],{}]},"k":false})",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        auto first = Reader::parse(text);
        ASSERT_TRUE(first);
        auto written = Writer::write(*first);
        ASSERT_TRUE(written);
        auto second = Reader::parse(*written);
        ASSERT_TRUE(second);
        EXPECT_EQ(*second, *first);
        EXPECT_EQ(Writer::write(*second), written);
    }
}
