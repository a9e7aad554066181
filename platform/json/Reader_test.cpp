#include "platform/json/Reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::json::Array;
using platform::json::Object;
using platform::json::Reader;
using platform::json::Value;
using Kind = Value::Kind;

namespace {

struct Case {
    const char* name;
    std::string text;
    bool valid;  // in the default (object or array at the top) mode
    bool validFragment;
};

std::string nested(std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
}

}  // namespace

TEST(JsonReader, AcceptsAndRejectsTexts) {
    const std::vector<Case> cases = {
        {"empty object", "{}", true, true},
        {"empty array", "[]", true, true},
        {"white space around", " \n\t{ \"a\" : [ 1 , 2 ] }\r\n", true, true},
        {"bare text", "\"x\"", false, true},
        {"bare number", "320", false, true},
        {"bare boolean", "true", false, true},
        {"bare null", "null", false, true},
        {"empty text", "", false, false},
        {"only spaces", "   ", false, false},
        {"trailing comma in object", "{\"a\":320,}", false, false},
        {"trailing comma in array", "[1,2,]", false, false},
        {"single quotes", "{'a':1}", false, false},
        {"unquoted key", "{a:1}", false, false},
        {"comment", "{\"a\":1 /* no */}", false, false},
        {"two values", "{} {}", false, false},
        {"text after value", "[1]x", false, false},
        {"unclosed object", "{\"a\":1", false, false},
        {"unclosed string", "[\"abc]", false, false},
        {"control character in string", "[\"a\tb\"]", false, false},
        {"bad escape", "[\"\\x41\"]", false, false},
        {"lone surrogate escape", "[\"\\ud800\"]", false, false},
        {"surrogate pair escape", "[\"\\ud83d\\ude00\"]", true, true},
        {"invalid UTF-8 byte", "[\"\xff\"]", false, false},
        {"overlong UTF-8", "[\"\xc0\xaf\"]", false, false},
        {"truncated UTF-8", "[\"\xe2\x82\"]", false, false},
        {"valid UTF-8", "[\"\xe2\x82\xac \xc3\xa9\"]", true, true},
        {"leading zero", "[01]", false, false},
        {"plus sign", "[+1]", false, false},
        {"bare point", "[1.]", false, false},
        {"NaN", "[NaN]", false, false},
        {"Infinity", "[Infinity]", false, false},
        {"real beyond double", "[1e400]", false, false},
        {"integer beyond any range", "[1" + std::string(400, '0') + "]", false, false},
        {"embedded NUL", std::string("[1,\0 2]", 7), false, false},
        {"deep but allowed", nested(Reader::kDefaultMaxDepth, '[', ']'), true, true},
        {"one level too deep", nested(Reader::kDefaultMaxDepth + 1, '[', ']'), false, false},
        {"hostile depth", nested(1000000, '[', ']'), false, false},
        {"hostile unclosed depth", std::string(1000000, '{'), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Reader::parse(c.text).has_value(), c.valid);
        EXPECT_EQ(Reader::parse(c.text, Reader::Mode::Fragment).has_value(), c.validFragment);
    }
}

TEST(JsonReader, KeepsKindsApart) {
    struct KindCase {
        const char* text;
        Kind kind;
    };
    const std::vector<KindCase> cases = {
        {"null", Kind::Null},
        {"false", Kind::Boolean},
        {"12", Kind::Integer},
        {"-0", Kind::Integer},
        {"-9223372036854775808", Kind::Integer},
        {"12.9", Kind::Real},
        {"12.0", Kind::Real},
        {"1e3", Kind::Real},
        // Past the integer range only a real can hold the number.
        {"18446744073709551616", Kind::Real},
        {"12345678901234567890", Kind::Real},
        {"\"12\"", Kind::String},
        {"[]", Kind::Array},
        {"{}", Kind::Object},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = Reader::parse(c.text, Reader::Mode::Fragment);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->kind(), c.kind);
    }
    auto v = Reader::parse("[9223372036854775807, 12.9, 320]");
    ASSERT_TRUE(v);
    const Array& a = *v->array();
    EXPECT_EQ(a[0].integer(), INT64_MAX);
    EXPECT_EQ(a[1].real(), 12.9);
    EXPECT_FALSE(a[1].integer());
    EXPECT_EQ(a[2].integer(), 320);
    EXPECT_EQ(a[2].number(), 320.0);
}

TEST(JsonReader, ObjectKeepsTextOrderAndLastDuplicateWins) {
    auto v = Reader::parse(R"({"zone":"z","Id":"7","adSizes":["320x48"],"id":null,"Id":"8"})");
    ASSERT_TRUE(v);
    const Object& o = *v->object();
    EXPECT_EQ(*o.firstKey(), "zone");
    EXPECT_EQ(o.keys(), (std::vector<std::string>{"zone", "Id", "adSizes", "id"}));
    // Keys are matched with their exact letter case.
    EXPECT_EQ(*o.find("Id")->string(), "8");
    EXPECT_TRUE(o.find("id")->isNull());
    EXPECT_EQ(o.find("ID"), nullptr);
    EXPECT_EQ(*v->member("adSizes")->array()->at(0).string(), "320x48");
}

TEST(JsonReader, ObjectWithManyKeysKeepsOrderAndLookups) {
    // Large objects get an index; order and duplicate handling must not change.
    std::string text = "{";
    for (int i = 0; i < 200; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k5\":-5}";
    auto v = Reader::parse(text);
    ASSERT_TRUE(v);
    const Object& o = *v->object();
    ASSERT_EQ(o.size(), 200u);
    EXPECT_EQ(o.entries()[199].first, "k199");
    EXPECT_EQ(o.find("k5")->integer(), -5);
    EXPECT_EQ(o.find("k150")->integer(), 150);
    Object copy = o;
    copy.erase("k0");
    EXPECT_EQ(*copy.firstKey(), "k1");
    EXPECT_EQ(copy.find("k199")->integer(), 199);
    EXPECT_EQ(copy.find("k0"), nullptr);
}

TEST(JsonReader, DecodesEscapes) {
    auto v = Reader::parse(R"(["a\"b\\c\/d\b\f\n\r\t\u0001\u00e9\ud83d\ude00"])");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v->array()->at(0).string(), "a\"b\\c/d\b\f\n\r\t\x01\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(JsonReader, LimitCanBeChosenByTheCaller) {
    EXPECT_TRUE(Reader::parse("[[[]]]", Reader::Mode::ObjectOrArray, 3));
    EXPECT_FALSE(Reader::parse("[[[]]]", Reader::Mode::ObjectOrArray, 2));
    EXPECT_FALSE(Reader::parse(R"({"a":{"b":{}}})", Reader::Mode::ObjectOrArray, 2));
}
