/*
 * Checks how contracts are written as JSON and read back, and with that the date parser and the
 * text helpers. Many of the contract tests work on Sample, which has a member of each common field
 * kind, and read it through sampleMapper(), which sets the rules for dates, maps and nested
 * objects. The writing tests mostly compare exact text, so the declared order of members counts.
 * Some tests change settings shared by the whole process, such as the date format, the device zone
 * or the clock, so what they leave behind matters to the tests that follow.
 */
#include "ads/serving/ZT_NSObjectJSONSerializable.h"

#include <gtest/gtest.h>

#include <limits>

#include "ads/serving/ZT_DateParser.h"
#include "ads/serving/ZT_FenmoorDateFormatter.h"
#include "ads/serving/ZT_JSONMapperBase.h"
#include "ads/serving/ZT_NSStringJSONSerializable.h"
#include "ads/serving/ZT_RequestCookieData.h"
#include "ads/serving/ZT_TrkRequestData.h"
#include "platform/base/Clock.h"
#include "platform/base/Date.h"
#include "platform/base/Exception.h"
#include "platform/json/Reader.h"
#include "platform/system/test/TestEnvironment.h"

using platform::base::Calendar;
using platform::base::Clock;
using platform::base::Date;
using platform::base::DateParts;
using platform::base::Exception;
using platform::base::TimeZone;

namespace {

// A small contract with one member of each kind the writer and reader know.
class Sample : public ZT_NSObjectJSONSerializable {
public:
    // Unset members like this one are left out when writing, so tests can tell "not stored" from
    // "stored empty".
    std::optional<std::string> a;
    // A number has no unset state: it is written even when untouched, which is why "b":0 turns up
    // in so many expected texts.
    std::int32_t b = 0;
    std::optional<ZT_Date> when;
    std::optional<std::vector<std::string>> sizes;
    std::optional<ZT_Map> extra;
    // Can be read, but not written: a Sample holding a child has no JSON text.
    std::shared_ptr<Sample> child;
    std::optional<std::vector<std::shared_ptr<Sample>>> children;

    // Without this override the writer would use the base class's empty table and find no members.
    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject() {
        static const auto* c = new ZT_Class(ZT_makeClass<Sample, ZT_NSObjectJSONSerializable>(
            "Sample", [](ZT_Members<Sample>& m) {
                // This is also the order of the members in the written text, so moving a call
                // changes the expected strings below.
                m.text("a", &Sample::a)
                    .number("b", &Sample::b)
                    .date("when", &Sample::when)
                    .textList("sizes", &Sample::sizes)
                    .map("extra", &Sample::extra)
                    .object("child", &Sample::child)
                    .objectList("children", &Sample::children);
            }));
        return *c;
    }
};

// The root mapper has a date rule for "when", a map rule for "extra", and sub-mappers for "child"
// and "children". "a", "b" and "sizes" have no rule and are stored by the kind of their value.
std::shared_ptr<ZT_JSONMapperBase> sampleMapper() {
    auto m = std::make_shared<ZT_JSONMapperBase>(&Sample::classObject(), ZT_JSONMapperBase::MapperMap{},
                                                 ZT_JSONMapperBase::MapperMap{}, std::vector<std::string>{"when"},
                                                 std::vector<std::string>{"extra"});
    // The leaf has no rules of its own. A child within a child is therefore read as the default
    // class, the plain base, and the object member drops it because it is no Sample.
    auto leaf = std::make_shared<ZT_JSONMapperBase>(&Sample::classObject(), ZT_JSONMapperBase::MapperMap{},
                                                    ZT_JSONMapperBase::MapperMap{}, std::vector<std::string>{});
    // One leaf serves both members; the root's maps keep it alive after this function returns.
    m->setPropertyMappers({{"child", leaf}});
    m->setCollectionElementMappers({{"children", leaf}});
    return m;
}

// Gives null when the object read is not a Sample, so callers assert the result before using it.
// Exceptions from the reader pass through.
std::shared_ptr<Sample> read(const std::string& text) {
    auto mapper = sampleMapper();
    ZT_Value v = ZT_NSObjectJSONSerializable::fromJSONDataAndMapper(text, mapper.get());
    return std::dynamic_pointer_cast<Sample>(v.asObject());
}

// Turns clock time in a given zone into an instant, so that a test can state a local time and
// expect the result in another zone.
Date at(int y, int mo, int d, int h, int mi, int s, const TimeZone& zone) {
    DateParts p;
    p.year = y, p.month = mo, p.day = d, p.hour = h, p.minute = mi, p.second = s;
    return Calendar::dateFrom(p, zone);
}

}  // namespace

TEST(ZT_JSONWriting, MembersAreWrittenCompactlyUnsetOnesLeftOut) {
    struct Case {
        const char* what;
        std::function<void(Sample&)> fill;
        const char* expected;
    };
    // An empty list is set and appears as [], whereas an unset list does not appear at all. The
    // slash row makes sure that "/" is not written as "\/".
    const std::vector<Case> cases = {
        {"nothing set: the number is still written", [](Sample&) {}, R"({"data":{"b":0}})"},
        {"text and number", [](Sample& s) { s.a = "x", s.b = 1; }, R"({"data":{"a":"x","b":1}})"},
        {"empty list", [](Sample& s) { s.sizes = std::vector<std::string>{}; }, R"({"data":{"b":0,"sizes":[]}})"},
        {"list of texts", [](Sample& s) { s.sizes = std::vector<std::string>{"320x48", "320x24"}; },
         R"({"data":{"b":0,"sizes":["320x48","320x24"]}})"},
        {"negative number", [](Sample& s) { s.b = -7; }, R"({"data":{"b":-7}})"},
        {"slash and non-ASCII unchanged", [](Sample& s) { s.a = "http://x/y é"; },
         R"({"data":{"a":"http://x/y é","b":0}})"},
        {"map member as it is", [](Sample& s) { s.extra = ZT_Map{{"k", ZT_Value::integer(2)}}; },
         R"({"data":{"b":0,"extra":{"k":2}}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Sample for each row, so no member carries over from the row before.
        auto s = std::make_shared<Sample>();
        c.fill(*s);
        EXPECT_EQ(s->toJSONAs("data").value_or("<none>"), c.expected);
    }
}

TEST(ZT_JSONWriting, DatesAreWrittenAsTheirDayInGmt) {
    auto s = std::make_shared<Sample>();
    // 23:30 on 1 May, five hours behind GMT, is 04:30 on 2 May in GMT, so the day written differs
    // from the local one.
    s->when = at(2024, 5, 1, 23, 30, 0, TimeZone::forSecondsFromGmt(-5 * 3600));
    EXPECT_EQ(s->toJSONAs("data").value_or(""), R"({"data":{"b":0,"when":"2024-05-02"}})");
}

// A date far outside the calendar is written at its edge instead of wrapping round.
TEST(ZT_JSONWriting, DatesOutsideTheCalendarAreWrittenAtItsEdge) {
    // 1e18 seconds is more than 31 billion years, far past year 9999. Format 0 writes the day
    // alone, format 1 the day and time in GMT, and both must stop at the same edges.
    struct Case {
        double seconds;
        std::int32_t serializeFormat;
        const char* text;
    } cases[] = {
        {1e18, 0, "9999-12-31"},
        {-1e18, 0, "0001-01-01"},
        {1e18, 1, "9999-12-31T23:59:59Z"},
        {-1e18, 1, "0001-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        // This setting is shared by the whole process and not tied to the Sample being written.
        ZT_FenmoorDateFormatter::setSerializeFormat(c.serializeFormat);
        auto s = std::make_shared<Sample>();
        s->when = Date(c.seconds);
        EXPECT_EQ(s->toJSONAs("data").value_or(""), std::string(R"({"data":{"b":0,"when":")") + c.text + "\"}}");
    }
    // Left at 1, the format would add a time to dates in later tests that expect the day alone.
    ZT_FenmoorDateFormatter::setSerializeFormat(0);
}

// Texts with quotes, backslashes and line breaks must not break the body or
// add members: the body stays JSON and reads back the same text.
TEST(ZT_JSONWriting, AwkwardTextsKeepTheBodyValidJson) {
    // The fourth text would, if its quotes were not escaped, close "a" early and add a member "b"
    // of 99. The last is a control character, which JSON allows in a text only when escaped.
    for (std::string text : {std::string("say \"hi\""), std::string("C:\\dir\\"), std::string("two\nlines\t!"),
                             std::string("\",\"b\":99,\"a\":\""), std::string("\x01")}) {
        SCOPED_TRACE(text);
        auto s = std::make_shared<Sample>();
        s->a = text;
        auto body = s->toJSONAs("data");
        ASSERT_TRUE(body);
        // The body goes through the JSON reader instead of being compared as text, so any valid
        // way of escaping passes.
        auto parsed = platform::json::Reader::parse(*body);
        ASSERT_TRUE(parsed) << *body;
        const auto* data = parsed->member("data");
        ASSERT_TRUE(data && data->object());
        // Exactly "a" and "b": a text that broke out of its quotes would add members or change b's
        // 0.
        EXPECT_EQ(data->object()->size(), 2u);
        EXPECT_EQ(*data->member("a")->string(), text);
        EXPECT_EQ(*data->member("b")->integer(), 0);
    }
}

TEST(ZT_JSONWriting, ExclusionsTranslationsAndBaseMembers) {
    auto s = std::make_shared<Sample>();
    s->a = "x";
    // "b" is always written unless excluded, so its absence shows the exclusion at work, while "a"
    // appears under its translated name.
    EXPECT_EQ(s->toJSONAsExcludingInArrayWithTranslations("o", {"b"}, {{"a", "alpha"}}).value_or(""),
              R"({"o":{"alpha":"x"}})");

    // A contract's members include those of its bases, under their exact names.
    auto trk = std::make_shared<ZT_TrkRequestData>();
    trk->setId(std::string("0A1B2C3D"));
    // Cookies are contracts too, yet they can be written, so their serialize() must give something
    // other than the object itself, unlike the base class's.
    trk->cookie = std::vector{std::make_shared<ZT_RequestCookieData>(std::string("k"), std::string("v"))};
    // Nothing here sets "type"; its "tq" comes from the class. "Id" keeps its capital, as names
    // are written exactly as declared.
    EXPECT_EQ(trk->toJSONAs("data").value_or(""),
              R"({"data":{"Id":"0A1B2C3D","type":"tq","cookie":[{"name":"k","value":"v"}]}})");
    // Lowering the first letter gives "zT_TrkRequestData". Each capital then becomes an underscore
    // and a small letter, and with the underscore already there "_T" turns into "__t".
    EXPECT_EQ(trk->jsonClassName(), "z_t__trk_request_data");
}

// Sample keeps the base serialize(), which returns the object itself. One member that cannot be
// written makes the whole text none; it is not skipped like an unset one.
TEST(ZT_JSONWriting, ANestedContractCannotBeWritten) {
    auto s = std::make_shared<Sample>();
    s->child = std::make_shared<Sample>();
    EXPECT_FALSE(s->toJSONAs("data"));
}

// "unknown" stands between two known keys, so this also shows that a miss does not disturb the
// search for "b".
TEST(ZT_JSONReading, MembersAreMatchedByExactNameAndUnknownKeysIgnored) {
    auto s = read(R"({"a":"7","unknown":1,"b":3})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->a, "7");
    EXPECT_EQ(s->b, 3);

    s = read(R"({"A":"7"})");
    ASSERT_TRUE(s);
    // An object in which no key matches still gives a Sample, with its defaults.
    EXPECT_FALSE(s->a);

    // "id" stands for "<first key>_id", which no member is.
    s = read(R"({"x":1,"id":"9"})");
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->a);
    EXPECT_EQ(ZT_NSObjectJSONSerializable::convertPropertyAndClassName("id", "x"), "x_id");
}

// b starts at 0, so an expected 0 has two meanings: "abc" is stored as 0, while a list or map is
// dropped and leaves the default.
TEST(ZT_JSONReading, ValuesAreConvertedOrLeftOutByKind) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        const char* json;
        std::optional<std::string> a;
        std::int32_t b;
    };
    // Texts give their leading integer, fractions are cut toward zero, and what exceeds 32 bits
    // stops at kMax or kMin. Nothing is converted the other way: a number or boolean does not
    // become the text of "a".
    const std::vector<Case> cases = {
        {R"({"a":"<null>"})", std::nullopt, 0},
        {R"({"a":null})", std::nullopt, 0},
        {R"({"b":"12"})", std::nullopt, 12},
        {R"({"b":" -4xyz"})", std::nullopt, -4},
        {R"({"b":"abc"})", std::nullopt, 0},
        {R"({"b":12.9})", std::nullopt, 12},
        {R"({"b":-12.9})", std::nullopt, -12},
        {R"({"b":true})", std::nullopt, 1},
        {R"({"b":1e20})", std::nullopt, kMax},
        {R"({"b":-1e300})", std::nullopt, kMin},
        {R"({"b":9223372036854775807})", std::nullopt, kMax},
        {R"({"b":"99999999999999999999"})", std::nullopt, kMax},
        // Kinds a member cannot hold are left out rather than stored.
        {R"({"a":["x"],"b":[1]})", std::nullopt, 0},
        {R"({"a":{"k":1},"b":{"k":1}})", std::nullopt, 0},
        {R"({"a":5})", std::nullopt, 0},
        {R"({"a":true})", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto s = read(c.json);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->a, c.a);
        EXPECT_EQ(s->b, c.b);
    }
}

// The first text holds values that fit their rules, with some unfit list elements among them. The
// second gives each member a value of the wrong form or kind, none of which raises.
TEST(ZT_JSONReading, NestedObjectsListsDatesAndMapsFollowTheMapper) {
    auto s = read(R"({"child":{"a":"c","b":2},"children":[{"a":"1"},"junk",null,{"a":"2"}],)"
                  R"("when":"Tue, 15 Nov 1994 08:12:31 GMT","extra":{"bd":"FF8800"},"sizes":["a",1,"b"]})");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->child);
    EXPECT_EQ(s->child->a, "c");
    EXPECT_EQ(s->child->b, 2);
    ASSERT_TRUE(s->children);
    // Of four elements two remain: null reads as nothing, and "junk" is read as a text but dropped
    // when stored, as it is no Sample. The second object thus moves from index 3 to 1.
    ASSERT_EQ(s->children->size(), 2u);
    EXPECT_EQ((*s->children)[1]->a, "2");
    ASSERT_TRUE(s->when);
    EXPECT_EQ(s->when->secondsSince1970(), 784887151.0);
    ASSERT_TRUE(s->extra);
    // Wrapped in a ZT_Value to look the entry up by key.
    EXPECT_EQ(ZT_Value::map(*s->extra)["bd"].asText(), "FF8800");
    // The 1 survives reading, which keeps plain values, and is dropped by the text list when it is
    // stored.
    EXPECT_EQ(s->sizes, (std::vector<std::string>{"a", "b"}));

    s = read(R"({"when":"1994-11-15","extra":null,"child":"no","children":{"a":"x"}})");
    ASSERT_TRUE(s);
    // The text is a date, but not in the one form the parser takes, so the member is cleared.
    EXPECT_FALSE(s->when);
    // Null for a map member stores an empty map, so the member is set.
    ASSERT_TRUE(s->extra);
    EXPECT_TRUE(s->extra->empty());
    EXPECT_FALSE(s->child);
    // A single object is not turned into a list of one; a list member ignores it.
    EXPECT_FALSE(s->children);
}

TEST(ZT_JSONReading, TopLevelShapes) {
    auto mapper = sampleMapper();
    auto parse = [&](const std::string& t) { return ZT_NSObjectJSONSerializable::fromJSONDataAndMapper(t, mapper.get()); };
    // At the top a list is read with the mapper's class for its elements, so the result is a list
    // and not a Sample.
    EXPECT_TRUE(parse("[]").isList());
    EXPECT_TRUE(parse("[]").asList().empty());
    EXPECT_EQ(parse(R"([{"a":"1"},{"a":"2"}])").asList().size(), 2u);
    auto fresh = std::dynamic_pointer_cast<Sample>(parse("{}").asObject());
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->a);
    // The first three are valid JSON but neither object nor list, the rest are broken or empty.
    // All give nil without raising.
    for (const char* notJson : {"\"abc\"", "12", "null", "", "{\"a\":1,}", "<html>", "{\"a\":"}) {
        SCOPED_TRACE(notJson);
        EXPECT_TRUE(parse(notJson).isNil());
    }
}

namespace {

// Compares two contracts member by member, going down into child and children; a null child ends
// the descent. A failed ASSERT leaves this call alone, and the calling test goes on.
void expectSame(const std::shared_ptr<Sample>& x, const std::shared_ptr<Sample>& y) {
    ASSERT_EQ(x == nullptr, y == nullptr);
    if (!x) return;
    EXPECT_EQ(x->a, y->a);
    EXPECT_EQ(x->b, y->b);
    EXPECT_EQ(x->when.has_value(), y->when.has_value());
    if (x->when && y->when) {
        EXPECT_EQ(x->when->secondsSince1970(), y->when->secondsSince1970());
    }
    EXPECT_EQ(x->sizes, y->sizes);
    EXPECT_EQ(x->extra.has_value(), y->extra.has_value());
    if (x->extra && y->extra) {
        // Wrapped in ZT_Value so that nested entries are compared by value.
        EXPECT_EQ(ZT_Value::map(*x->extra), ZT_Value::map(*y->extra));
    }
    expectSame(x->child, y->child);
    ASSERT_EQ(x->children.has_value(), y->children.has_value());
    if (!x->children) return;
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(x->children->size(), y->children->size());
    for (std::size_t i = 0; i < x->children->size(); ++i) expectSame((*x->children)[i], (*y->children)[i]);
}

// A contract that declares a member of its base's name again.
class Shadowing : public Sample {
public:
    // Stored under the name "a", which the table already holds from Sample. The table then has two
    // entries of that name, Sample's at index 0 and this one at index 7.
    std::optional<std::string> shadow;

    const ZT_Class& jsonClass() const override { return classObject(); }
    static const ZT_Class& classObject() {
        static const auto* c = new ZT_Class(ZT_makeClass<Shadowing, Sample>(
            "Shadowing", [](ZT_Members<Shadowing>& m) { m.text("a", &Shadowing::shadow); }));
        return *c;
    }
};

// A mapper that answers its date members itself.
class DatesByOverride : public ZT_JSONMapperBase {
public:
    DatesByOverride() : ZT_JSONMapperBase(&Sample::classObject(), {}, {}, {"extra"}) {}
    // The constructor call above does not name "when", so the date rule can come only from asking
    // this method.
    const std::vector<std::string>& dateProperties() const override { return _dates; }

private:
    std::vector<std::string> _dates{"when"};
};

}  // namespace

// Texts are read straight from the parsed tree, values through the same
// rules: both give the same contracts.
TEST(ZT_JSONReading, TextsAndParsedValuesGiveTheSameContracts) {
    // Between them the texts cover a child within a child, elements that are dropped, null for
    // several kinds of member, and a list at the top.
    const char* texts[] = {
        R"({"child":{"a":"c","b":2,"child":{"b":"7"}},"children":[{"a":"1"},"junk",null,{"a":"2","b":true}],)"
        R"("when":"Tue, 15 Nov 1994 08:12:31 GMT","extra":{"bd":"FF8800","n":[1,{"k":null}]},"sizes":["a",1,"b"]})",
        R"({"b":-12.9,"a":"<null>","extra":null,"child":null,"children":[]})",
        R"([{"a":"x"},{"b":3},[],"y"])",
    };
    auto mapper = sampleMapper();
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // This way takes the parsed tree apart, while the call below copies from a finished value;
        // the two share the rules but not the input code.
        ZT_Value fromText = ZT_NSObjectJSONSerializable::fromJSONDataAndMapper(text, mapper.get());
        ZT_Value fromValue = ZT_NSObjectJSONSerializable::deserializeJSONMapper(
            ZT_NSStringJSONSerializable(text).JSONValue(), mapper.get());
        ASSERT_EQ(fromText.kind(), fromValue.kind());
        if (fromText.isList()) {
            // All four elements of the last text stay, since neither an empty list nor a text
            // reads as nil.
            ASSERT_EQ(fromText.asList().size(), fromValue.asList().size());
            for (std::size_t i = 0; i < fromText.asList().size(); ++i)
                expectSame(std::dynamic_pointer_cast<Sample>(fromText.asList()[i].asObject()),
                           std::dynamic_pointer_cast<Sample>(fromValue.asList()[i].asObject()));
        } else {
            expectSame(std::dynamic_pointer_cast<Sample>(fromText.asObject()),
                       std::dynamic_pointer_cast<Sample>(fromValue.asObject()));
        }
    }
}

// In the reversed text the member expected next is wrong for each top-level key, so all five are
// found through the index.
TEST(ZT_JSONReading, KeysInAnyOrderAndNamesDeclaredTwice) {
    // Keys in the reverse of the declared order find their members too.
    auto s = read(R"({"children":[{"b":2,"a":"y"}],"child":{"a":"c"},"sizes":["s"],"b":5,"a":"x"})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->a, "x");
    EXPECT_EQ(s->b, 5);
    EXPECT_EQ(s->sizes, (std::vector<std::string>{"s"}));
    ASSERT_TRUE(s->child);
    EXPECT_EQ(s->child->a, "c");
    ASSERT_TRUE(s->children);
    EXPECT_EQ((*s->children)[0]->a, "y");
    EXPECT_EQ((*s->children)[0]->b, 2);

    // A name declared twice is its first member, however it is reached.
    ZT_JSONMapperBase mapper(&Shadowing::classObject(), {}, {}, {});
    // In the first text "a" is met at the expected place, in the second it is found through the
    // index after "b". Both must reach Sample's member and leave the later one unset.
    for (const char* text : {R"({"a":"x","b":1})", R"({"b":1,"a":"x"})"}) {
        SCOPED_TRACE(text);
        auto d = std::dynamic_pointer_cast<Shadowing>(
            ZT_NSObjectJSONSerializable::fromJSONDataAndMapper(text, &mapper).asObject());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->a, "x");
        EXPECT_FALSE(d->shadow);
    }
    // setProperties uses the plain lookup by name, a third way to the same member.
    Shadowing direct;
    direct.setProperties({{"a", ZT_Value::text("y")}});
    EXPECT_EQ(direct.a, "y");
    EXPECT_FALSE(direct.shadow);
}

TEST(ZT_JSONReading, AMapperSubclassAnsweringItsListsIsAsked) {
    DatesByOverride mapper;
    auto s = std::dynamic_pointer_cast<Sample>(
        ZT_NSObjectJSONSerializable::fromJSONDataAndMapper(R"({"when":"Tue, 15 Nov 1994 08:12:31 GMT"})", &mapper)
            .asObject());
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->when);
    EXPECT_EQ(s->when->secondsSince1970(), 784887151.0);
    // Without the date rule a 5 would simply be dropped, so the exception shows that the
    // overridden list was used.
    EXPECT_THROW(ZT_NSObjectJSONSerializable::fromJSONDataAndMapper(R"({"when":5})", &mapper), Exception);
}

// Values handed to a contract are moved in only where nothing else holds them.
TEST(ZT_JSONReading, StoringSharedValuesLeavesThemWhole) {
    const ZT_Map values = {{"sizes", ZT_Value::list({ZT_Value::text("320x48")})},
                           {"extra", ZT_Value::map({{"k", ZT_Value::text("v")}})},
                           {"a", ZT_Value::text("kept")}};
    Sample s;
    s.setProperties(values);
    // The second contract is filled from the same values: had the first taken their contents, this
    // one would come out empty.
    Sample again;
    again.setProperties(values);
    for (const Sample* x : {&s, &again}) {
        EXPECT_EQ(x->sizes, (std::vector<std::string>{"320x48"}));
        ASSERT_TRUE(x->extra);
        EXPECT_EQ(x->extra->size(), 1u);
        EXPECT_EQ(x->a, "kept");
    }
    // The map keeps its entries in the order given, so they can be checked by position.
    EXPECT_EQ(values[0].second.asList().size(), 1u);
    EXPECT_EQ(values[1].second.asMap().size(), 1u);
    EXPECT_EQ(values[2].second.asText(), "kept");
}

// Null for a number, a date that is no text, a map member that is no map:
// the whole reading is abandoned.
TEST(ZT_JSONReading, UnstorableValuesAndNonUtf8Raise) {
    // "<null>" reads as nil and so fails for a number just as null does, and a null "when" raises
    // because the date rule wants a text. The last row shows that an error inside a nested object
    // ends the outer reading too.
    for (const char* bad : {R"({"b":null})", R"({"b":"<null>"})", R"({"when":5})", R"({"when":null})",
                            R"({"extra":[1]})", R"({"extra":"x"})", R"({"child":{"b":null}})"}) {
        SCOPED_TRACE(bad);
        try {
            read(bad);
            // Reached only when read() returns normally, and it names the text through the trace
            // above.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.name(), "NSInvalidArgumentException");
        }
    }
    // 0xC3 opens a two-byte UTF-8 sequence, and 0x28 is not a byte that can continue it.
    EXPECT_THROW(read("{\"a\":\"\xC3\x28\"}"), Exception);
}

TEST(ZT_NSStringJSONSerializableTest, JsonValueTakesObjectsAndListsOnly) {
    ZT_Value v = ZT_NSStringJSONSerializable(R"({"w":320,"n":"x"})").JSONValue();
    ASSERT_TRUE(v.isMap());
    EXPECT_EQ(v["w"].kind(), ZT_Value::Kind::Integer);
    EXPECT_EQ(v["w"].asInteger(), 320);
    // Entries keep the order of the text, which the reader depends on when it takes an object's
    // first key to translate "id".
    EXPECT_EQ(v.asMap().front().first, "w");
    EXPECT_TRUE(ZT_NSStringJSONSerializable(R"({"w":320,})").JSONValue().isNil());
    EXPECT_TRUE(ZT_NSStringJSONSerializable("320").JSONValue().isNil());
    // A bare number is refused by JSONValue() but accepted as a fragment.
    EXPECT_EQ(ZT_NSStringJSONSerializable("320").JSONFragmentValue().asInteger(), 320);
}

TEST(ZT_NSStringJSONSerializableTest, Inflections) {
    using S = ZT_NSStringJSONSerializable;
    EXPECT_EQ(S("ad_data").camelize(), "adData");
    // A run of dashes counts as one break, and the letter after it becomes a capital.
    EXPECT_EQ(S("a--b").camelize(), "aB");
    EXPECT_EQ(S("Ad_x").camelize(), "AdX");
    // The leading capital gets an underscore as well, which is why jsonClassName() lowers the
    // first letter beforehand.
    EXPECT_EQ(S("AdData").underscore(), "_ad_data");
    EXPECT_EQ(S("AdData").dasherize(), "-ad-data");
    EXPECT_EQ(S("ad_data").toClassName(), "AdData");
    // Both spaces stay, and letters after the first of a word are lowered.
    EXPECT_EQ(S("hELLO  wORLD").titleize(), "Hello  World");
    // The pairs are applied in order, each to the result of the one before: "a-b-a" becomes
    // "1-b-1", in which "1-b" is then found and gives "z-1".
    EXPECT_EQ(S("a-b-a").gsub({{"a", ZT_Value::integer(1)}, {"1-b", ZT_Value::text("z")}}), "z-1");
}

TEST(ZT_DateParserTest, ClientDateTimeIsWeekdayAndClockInTheDeviceZone) {
    tests::TestEnvironment env;
    const TimeZone zone = TimeZone::forSecondsFromGmt(2 * 3600);
    TimeZone::setDevice(zone);
    struct Case {
        Date when;
        const char* text;
    };
    // Weekdays count from Sunday as 1 to Saturday as 7. The clock is hour times 100 plus minute
    // without leading zeros, so 14:05 gives 1405 and 00:07 gives 7.
    const Case cases[] = {
        {at(2024, 6, 1, 9, 0, 0, zone), "7,900"},    // a Saturday
        {at(2024, 6, 4, 14, 5, 0, zone), "3,1405"},  // a Tuesday
        {at(2024, 6, 2, 0, 7, 0, zone), "1,7"},      // a Sunday
    };
    for (const auto& c : cases) {
        // Sets the current time to the row's instant, since getClientDateTime() takes no time as
        // an argument.
        Clock::setSecondsSince1970(c.when.secondsSince1970());
        EXPECT_EQ(ZT_DateParser::getClientDateTime(), c.text);
    }
}

TEST(ZT_DateParserTest, AnswerDatesHaveOneForm) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // The first three are one instant: 03:12:31 EST is five hours behind GMT, 09:12:31 at +01:00
    // one hour ahead. A text without a zone, a day that does not exist, or anything after the zone
    // gives no date; 31 November does not roll over into December.
    const Case cases[] = {
        {"Tue, 15 Nov 1994 08:12:31 GMT", 784887151.0},
        {"Tue, 15 Nov 1994 03:12:31 EST", 784887151.0},
        {"Tue, 15 Nov 1994 09:12:31 GMT+01:00", 784887151.0},
        {"1994-11-15", std::nullopt},
        {"Tue, 15 Nov 1994 08:12:31", std::nullopt},
        {"Tue, 31 Nov 1994 08:12:31 GMT", std::nullopt},
        {"Tue, 15 Nov 1994 08:12:31 GMT trailing", std::nullopt},
        {"", std::nullopt},
    };
    // Twice over, and in another device zone: texts read lately are
    // remembered, with the same answers.
    for (int round = 0; round < 3; ++round) {
        // Each accepted text names its own zone, so another device zone must not change the
        // answers, remembered or not.
        if (round == 2) TimeZone::setDevice(TimeZone::forSecondsFromGmt(-5 * 3600));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            auto d = ZT_DateParser::parseDate(std::string(c.text));
            EXPECT_EQ(d.has_value(), c.seconds.has_value());
            if (d && c.seconds) {
                EXPECT_EQ(d->secondsSince1970(), *c.seconds);
            }
        }
    }
    // The device zone is shared by the process, so it is set to GMT for the tests that follow.
    TimeZone::setDevice(TimeZone::gmt());
    // No text at all raises, whereas the empty text above just gives no date.
    EXPECT_THROW(ZT_DateParser::parseDate(std::nullopt), Exception);
}
