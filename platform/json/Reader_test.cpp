/*
 * Runs two JSON parsers through one set of tests, so that both must accept, reject and decode the
 * same texts alike. Each parameterized test calls the fixture's parse, which forwards to the
 * function pointer of the current parameter, and then looks into the returned tree through Value
 * and Object. Most cases sit in tables, and a trace of the row's name or text tells which row
 * failed. The last test calls Reader::parse directly, because the shared pointer type has no place
 * for the error output.
 */
#include "platform/json/Reader.h"

#include <gtest/gtest.h>

#include "platform/json/Parsers.h"
#include "tests/support/SimdjsonParser.h"

#include <cmath>
#include <string>
#include <vector>

using platform::json::Array;
using platform::json::Object;
using platform::json::Reader;
using platform::json::Value;
using Kind = Value::Kind;

namespace {

// One row of the accept/reject table. Fragment mode only widens what is taken, so a row with
// `valid` true has `validFragment` true as well.
struct Case {
    const char* name;
    // A std::string rather than a C string, because some rows hold NUL bytes and others are built
    // at run time.
    std::string text;
    bool valid;  // in the default (object or array at the top) mode
    bool validFragment;
};

// nested(3, '[', ']') gives "[[[]]]". The innermost container is empty, so `depth` is exactly the
// number of levels.
std::string nested(std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
}

// The reader and the second parser kept beside it follow the same rules.
struct Parser {
    // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    // This type picks the Reader::parse overload without the Error argument. A function pointer
    // carries no default arguments, so the fixture's parse supplies them again.
    std::optional<Value> (*parse)(std::string_view, Reader::Mode, std::size_t);
};

class JsonReader : public testing::TestWithParam<Parser> {
protected:
    static std::optional<Value> parse(std::string_view text, Reader::Mode mode = Reader::Mode::ObjectOrArray,
                                      std::size_t maxDepth = Reader::kDefaultMaxDepth) {
        // GetParam() has a value only while a parameterized test runs, so this helper can't be
        // used from a plain TEST.
        return GetParam().parse(text, mode, maxDepth);
    }
};

// Every TEST_P below runs once for each parser listed here; a further parser needs only another
// row with the same signature.
INSTANTIATE_TEST_SUITE_P(Parsers, JsonReader,
                         testing::Values(Parser{"Reader", &Reader::parse},
                                         Parser{"Simdjson", &platform::json::detail::parseSimdjson}),
                         [](const testing::TestParamInfo<Parser>& info) { return std::string(info.param.name); });

}  // namespace

// Each text is parsed twice, once in each mode. The rows that differ are bare scalars, with or
// without white space or a byte order mark around them.
TEST_P(JsonReader, AcceptsAndRejectsTexts) {
    // Rows with a NUL give their length: without the 3, "{}\0" would shrink to the valid "{}".
    // Some literals are split, as in "\xbf" "320", because a hex escape swallows all hex digits
    // that follow it. The depth rows stand on both sides of the limit: 512 levels read, 513 do
    // not.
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
        // A byte order mark is skipped at the very start only.
        {"byte order mark", "\xef\xbb\xbf{\"a\":1}", true, true},
        {"byte order mark before a scalar", "\xef\xbb\xbf" "320", false, true},
        {"only a byte order mark", "\xef\xbb\xbf", false, false},
        {"partial byte order mark", "\xef\xbb{}", false, false},
        {"byte order mark after space", " \xef\xbb\xbf{}", false, false},
        {"byte order mark inside", "[\xef\xbb\xbf" "1]", false, false},
        {"NUL after the value", std::string("{}\0", 3), false, false},
        {"non-ASCII after the value", "[1]\xc3\xa9", false, false},
        {"lone low surrogate escape", "[\"\\udc00\"]", false, false},
        {"high surrogate then a letter", "[\"\\ud800x\"]", false, false},
        {"high surrogate then a plain escape", "[\"\\ud800\\u0041\"]", false, false},
        {"two high surrogates", "[\"\\ud800\\ud800\"]", false, false},
        {"surrogates in reverse order", "[\"\\ude00\\ud83d\"]", false, false},
        {"short unicode escape", "[\"\\u12\"]", false, false},
        {"surrogate encoded in UTF-8", "[\"\xed\xa0\x80\"]", false, false},
        {"last before surrogates in UTF-8", "[\"\xed\x9f\xbf\"]", true, true},
        {"beyond U+10FFFF", "[\"\xf4\x90\x80\x80\"]", false, false},
        {"U+10FFFF", "[\"\xf4\x8f\xbf\xbf\"]", true, true},
        {"lead byte past F4", "[\"\xf5\x80\x80\x80\"]", false, false},
        {"overlong three bytes", "[\"\xe0\x80\xaf\"]", false, false},
        {"overlong four bytes", "[\"\xf0\x80\x80\xaf\"]", false, false},
        {"lone continuation byte", "[\"\x80\"]", false, false},
        {"UTF-8 cut by the quote", "[\"\xf0\x9f\x98\"]", false, false},
        {"DEL in string", "[\"\x7f\"]", true, true},
        {"real beyond double by a little", "[1.7976931348623159e308]", false, false},
        {"negative beyond double", "[-1e309]", false, false},
        {"lone minus", "[-]", false, false},
        {"exponent without digits", "[1e+]", false, false},
        {"leading zero negative", "[-01]", false, false},
        {"leading point", "[.5]", false, false},
        {"hex number", "[0x10]", false, false},
        // What follows a bare scalar at the top.
        {"digit after a bare boolean", " false1", false, false},
        {"letters after a bare null", "nullx", false, false},
        {"text after a bare text", "\"a\"b", false, false},
        {"two bare numbers", "1 2", false, false},
        {"comma after a bare number", "1,", false, false},
        {"bracket after a bare number", "1]", false, false},
        {"bare scalar then a container", "1,[2]", false, false},
        {"bare text then white space", "\"a\" \n", false, true},
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure message, since the line number is the same for the
        // whole table.
        SCOPED_TRACE(c.name);
        // EXPECT rather than ASSERT, so one failing row doesn't hide the rows after it.
        EXPECT_EQ(parse(c.text).has_value(), c.valid);
        EXPECT_EQ(parse(c.text, Reader::Mode::Fragment).has_value(), c.validFragment);
    }
}

// The kind follows from the spelling, not from the numeric value: 12 is an integer, while 12.0 and
// 1e3 are reals although they are whole numbers.
TEST_P(JsonReader, KeepsKindsApart) {
    struct KindCase {
        const char* text;
        Kind kind;
    };
    // Without a point or exponent a number is an integer as long as it fits 64 signed bits. So
    // -9223372036854775808 stays an integer, while 12345678901234567890, above
    // 9223372036854775807, becomes a real.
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
        auto v = parse(c.text, Reader::Mode::Fragment);
        // ASSERT leaves the test here, because the next line dereferences `v`.
        ASSERT_TRUE(v);
        EXPECT_EQ(v->kind(), c.kind);
    }
    auto v = parse("[9223372036854775807, 12.9, 320]");
    ASSERT_TRUE(v);
    const Array& a = *v->array();
    // Shows that integers don't pass through a double on the way: INT64_MAX would round up to
    // 9223372036854775808 there.
    EXPECT_EQ(a[0].integer(), INT64_MAX);
    EXPECT_EQ(a[1].real(), 12.9);
    // integer() answers none for a real instead of cutting 12.9 down to 12.
    EXPECT_FALSE(a[1].integer());
    EXPECT_EQ(a[2].integer(), 320);
    // number() takes both kinds, so the integer 320 comes back as 320.0.
    EXPECT_EQ(a[2].number(), 320.0);
}

// "Id" comes second and again at the end. It must keep its second place but hold "8", and "id"
// must remain a member of its own.
TEST_P(JsonReader, ObjectKeepsTextOrderAndLastDuplicateWins) {
    auto v = parse(R"({"zone":"z","Id":"7","adSizes":["320x48"],"id":null,"Id":"8"})");
    ASSERT_TRUE(v);
    const Object& o = *v->object();
    EXPECT_EQ(*o.firstKey(), "zone");
    EXPECT_EQ(o.keys(), (std::vector<std::string>{"zone", "Id", "adSizes", "id"}));
    // Keys are matched with their exact letter case.
    EXPECT_EQ(*o.find("Id")->string(), "8");
    // A member holding null is found and gives a pointer to a null value; only a key that is
    // absent gives nullptr, as "ID" does on the next line.
    EXPECT_TRUE(o.find("id")->isNull());
    EXPECT_EQ(o.find("ID"), nullptr);
    EXPECT_EQ(*v->member("adSizes")->array()->at(0).string(), "320x48");
}

// Covers the borders of the integer range, the largest and smallest doubles, underflow to zero,
// and numbers with more digits or a longer exponent than a 64-bit integer holds.
TEST_P(JsonReader, ReadsNumbersAtTheEdges) {
    struct NumberCase {
        const char* text;
        Value value;
        bool negative = false;  // for zeros, whose sign == cannot see
    };
    // "-0" is an integer and so has no sign to keep, while "-0.0" is a real and keeps it. The huge
    // exponent in "0e999999999999999999999" must not count as overflow, because the digits before
    // it are zero.
    const std::vector<NumberCase> cases = {
        {"9223372036854775807", Value(INT64_MAX)},
        {"-9223372036854775808", Value(INT64_MIN)},
        {"9223372036854775808", Value(9223372036854775808.0)},
        {"-9223372036854775809", Value(-9223372036854775809.0)},
        {"18446744073709551615", Value(18446744073709551615.0)},
        {"-0", Value(0)},
        {"-0.0", Value(-0.0), true},
        {"0.5E-1", Value(0.05)},
        {"2e+2", Value(200.0)},
        {"1.7976931348623157e308", Value(1.7976931348623157e308)},
        {"4.9e-324", Value(4.9e-324)},
        // Too small for a double reads as zero, keeping the sign.
        {"1e-400", Value(0.0)},
        {"-1e-400", Value(-0.0), true},
        {"0.0000000000000000000000001e-400", Value(0.0)},
        {"0e999999999999999999999", Value(0.0)},
        {"123456789012345678901234567890e-10", Value(12345678901234567890.1234567890)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = parse(c.text, Reader::Mode::Fragment);
        ASSERT_TRUE(v);
        // Value's == compares kinds too, so an integer 0 would fail where Value(0.0) is expected.
        EXPECT_EQ(*v, c.value);
        // Since -0.0 == 0.0 holds, the sign of a real zero needs signbit to be seen at all.
        if (v->isReal() && *v->real() == 0) {
            EXPECT_EQ(std::signbit(*v->real()), c.negative);
        }
    }
}

TEST_P(JsonReader, RepeatedKeysAndKeysAlike) {
    // A repeated key keeps its first place and takes the last value, whatever
    // the kinds; an escaped spelling is the same key.
    auto v = parse(R"({"a":{"x":[1]},"b":2,"a":[3],"\u0062":{"y":null},"":0,"":1,"c":[],"c":null,"d":"x","d":false})");
    ASSERT_TRUE(v);
    const Object& o = *v->object();
    EXPECT_EQ(o.keys(), (std::vector<std::string>{"a", "b", "", "c", "d"}));
    // The array takes the place of the whole earlier object; nothing of {"x":[1]} may be merged or
    // left behind.
    EXPECT_EQ(*o.find("a"), Value(Array{Value(3)}));
    EXPECT_EQ(*o.find("b"), Value(Object{{"y", Value()}}));
    EXPECT_EQ(o.find("")->integer(), 1);
    EXPECT_TRUE(o.find("c")->isNull());
    EXPECT_EQ(o.find("d")->boolean(), false);

    // Keys of one length with the same first and last letters stay apart.
    std::string text = "{";
    // The keys run from k0z to k9z, then k0z and k1z come again with 10 and 11. The closing k9z
    // overwrites 9 with -9, which leaves ten members, too few for Object to build its index.
    for (int i = 0; i < 12; ++i) text += "\"k" + std::to_string(i % 10) + "z\":" + std::to_string(i) + ",";
    text += "\"k9z\":-9}";
    v = parse(text);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->object()->size(), 10u);
    EXPECT_EQ(v->object()->entries()[0].first, "k0z");
    EXPECT_EQ(v->member("k0z")->integer(), 10);
    // k2z occurs once, so it must still hold its first value after its neighbours were replaced.
    EXPECT_EQ(v->member("k2z")->integer(), 2);
    EXPECT_EQ(v->member("k9z")->integer(), -9);
}

// Growing the padding from 0 to 39 letters moves each special byte through every position of a
// block of up to 32 bytes.
TEST_P(JsonReader, StringsAtEveryOffset) {
    // Long runs are scanned many bytes at a time; a special byte must be seen
    // wherever it falls in such a run.
    for (std::size_t k = 0; k < 40; ++k) {
        SCOPED_TRACE(k);
        const std::string pad(k, 'a');
        // The escape starts at byte k + 2 of the text, after the bracket and the quote. Sequences
        // of two, three and four bytes follow the second padding, so they move by two places for
        // each step of k.
        auto v = parse("[\"" + pad + "\\n" + pad + "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80" + pad + "\"]");
        ASSERT_TRUE(v);
        EXPECT_EQ(*v->array()->at(0).string(), pad + "\n" + pad + "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80" + pad);
        // The three texts that must fail carry a raw control character, a UTF-8 sequence cut short
        // by a quote, and no closing quote, where the scan has to stop at the end of the text.
        EXPECT_FALSE(parse("[\"" + pad + "\x1f" + pad + "\"]"));
        EXPECT_FALSE(parse("[\"" + pad + "\xe2\x82\"" + pad + "\"]"));
        EXPECT_FALSE(parse("[\"" + pad));
        // The same padding serves as key and value, so keys are scanned at each length too, with
        // the empty key at k = 0. The escaped quote right before the closing one must not end the
        // string.
        v = parse("{\"" + pad + "\":\"" + pad + "\\\"\"}");
        ASSERT_TRUE(v);
        EXPECT_EQ(*v->member(pad)->string(), pad + "\"");
    }
}

TEST_P(JsonReader, ReadsTheSameAfterOtherTexts) {
    // Sizes carried over from earlier texts never change what is read.
    std::string wide = "[{";
    // Forty members of six numbers each give the parser large counts to remember before the small
    // texts below.
    for (int i = 0; i < 40; ++i) wide += std::string(i ? "," : "") + "\"w" + std::to_string(i) + "\":[1,2,3,4,5,6]";
    wide += "}]";
    ASSERT_TRUE(parse(wide));
    // Of the 200 brackets, 150 remain: 100 open and 50 close. The text ends with 50 arrays still
    // open, so the parser gives up in the middle of its work.
    EXPECT_FALSE(parse(nested(100, '[', ']').substr(0, 150)));
    // A text larger than what a thread keeps between texts.
    std::string big = "[\"" + std::string(2 * 1024 * 1024, 'x') + "\"]";
    auto b = parse(big);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->array()->at(0).string()->size(), 2u * 1024 * 1024);
    // Empty and one-element containers come last, because anything left from the larger texts
    // would show here as extra members or elements.
    auto v = parse(R"([{"a":[]},{"b":[7]}])");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, Value(Array{Value(Object{{"a", Value(Array())}}), Value(Object{{"b", Value(Array{Value(7)})}})}));
}

TEST_P(JsonReader, ObjectWithManyKeysKeepsOrderAndLookups) {
    // Large objects get an index; order and duplicate handling must not change.
    std::string text = "{";
    // With 200 keys the object is far past the size at which it gets an index, so the repeated k5
    // is a duplicate in an indexed object.
    for (int i = 0; i < 200; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k5\":-5}";
    auto v = parse(text);
    ASSERT_TRUE(v);
    const Object& o = *v->object();
    ASSERT_EQ(o.size(), 200u);
    // k199 is still last, because the repeated k5 went back to its old place instead of being
    // appended.
    EXPECT_EQ(o.entries()[199].first, "k199");
    EXPECT_EQ(o.find("k5")->integer(), -5);
    EXPECT_EQ(o.find("k150")->integer(), 150);
    // The copy needs an index of its own. Erasing k0 moves each later member down by one, k199
    // from position 199 to 198, and the lookups below fail if the index keeps the old positions.
    Object copy = o;
    copy.erase("k0");
    EXPECT_EQ(*copy.firstKey(), "k1");
    EXPECT_EQ(copy.find("k199")->integer(), 199);
    EXPECT_EQ(copy.find("k0"), nullptr);
}

TEST_P(JsonReader, DecodesEscapes) {
    auto v = parse(R"(["a\"b\\c\/d\b\f\n\r\t\u0001\u00e9\ud83d\ude00"])");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v->array()->at(0).string(), "a\"b\\c/d\b\f\n\r\t\x01\xc3\xa9\xf0\x9f\x98\x80");
}

// The limit is the number of containers open at one time: "[[[]]]" needs 3 and fails with 2.
TEST_P(JsonReader, LimitCanBeChosenByTheCaller) {
    EXPECT_TRUE(parse("[[[]]]", Reader::Mode::ObjectOrArray, 3));
    EXPECT_FALSE(parse("[[[]]]", Reader::Mode::ObjectOrArray, 2));
    EXPECT_FALSE(parse(R"({"a":{"b":{}}})", Reader::Mode::ObjectOrArray, 2));
    // Objects and arrays count alike, empty ones too; at zero only scalars read.
    EXPECT_TRUE(parse(R"({"a":[{"b":[]}]})", Reader::Mode::ObjectOrArray, 4));
    EXPECT_FALSE(parse(R"({"a":[{"b":[]}]})", Reader::Mode::ObjectOrArray, 3));
    // Siblings don't add up. This text has four containers, but no more than three are open at
    // once.
    EXPECT_TRUE(parse(R"([1,[2],[[]],3])", Reader::Mode::ObjectOrArray, 3));
    EXPECT_FALSE(parse(R"([1,[2],[[]],3])", Reader::Mode::ObjectOrArray, 2));
    // Even an empty array is one level, so a limit of zero refuses it in Fragment mode, where the
    // bare 320 still reads.
    EXPECT_FALSE(parse("[]", Reader::Mode::Fragment, 0));
    EXPECT_TRUE(parse("320", Reader::Mode::Fragment, 0));
}

// The reader says why a text gave no value: the two ways of not being
// Unicode apart from every other fault.
TEST(JsonReaderError, NamesTextsThatAreNoUnicode) {
    using Error = Reader::Error;
    const std::vector<std::pair<std::string, Error>> cases = {
        {"[\"\\ud800\"]", Error::LoneSurrogate},
        {"{\"Name\":\"Pack \\uD800\"}", Error::LoneSurrogate},
        {"[\"\\udc00\"]", Error::LoneSurrogate},
        {"[\"\\ud800x\"]", Error::LoneSurrogate},
        {"[\"\\ud800\\u0041\"]", Error::LoneSurrogate},
        {"[\"\\ud800\\ud800\"]", Error::LoneSurrogate},
        {"[\"\\ud800", Error::LoneSurrogate},
        {"[\"\\ud800\\uzzzz\"]", Error::Other},
        {"[\"\xff\"]", Error::NotUtf8},
        {"[\"\xed\xa0\x80\"]", Error::NotUtf8},
        // Bytes that are not UTF-8 past a syntax error are still named.
        {"[1,,\"\xc3\x28\"]", Error::NotUtf8},
        {"[1,,]", Error::Other},
        {"[\"\\x\"]", Error::Other},
        {"320", Error::Other},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        Error error = Error::Other;
        // This uses the default mode, so the bare 320 fails for being a scalar at the top and
        // reports Other.
        EXPECT_FALSE(Reader::parse(text, error));
        EXPECT_EQ(error, expected);
    }
    // A text that reads leaves the error as it was.
    Error error = Error::NotUtf8;
    auto v = Reader::parse("[\"\\ud83d\\ude00\"]", error);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v->array()->at(0).string(), "\xf0\x9f\x98\x80");
    // Starting from NotUtf8 instead of Other would also reveal a parser that resets the error on
    // success.
    EXPECT_EQ(error, Error::NotUtf8);
}
