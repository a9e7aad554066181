/*
 * Runs the cookie store against real files in a temporary folder with the clock held at a fixed
 * time. The tests look at a store from two sides: sent shows what a request would carry, and
 * namesInFile shows what reached the disk. A restart is played by opening a second store on the
 * same path. Files that the store would not write itself are put there by hand before a store is
 * opened on them.
 */
#include "ads/serving/ZT_CookiesManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "ads/serving/ZT_RequestCookieData.h"
#include "ads/serving/ZT_RequestData.h"
#include "ads/serving/ZT_ResponseCookieData.h"
#include "platform/base/Clock.h"
#include "platform/system/Files.h"
#include "platform/system/PropertyList.h"

namespace base = platform::base;
using platform::system::Files;
using platform::system::PropertyList;
using platform::system::TemporaryFolder;

namespace {
// The time each test starts at, in seconds since 1970; expiries are mostly given relative to it.
constexpr double kNow = 1767225600.0;

// A part passed as nullopt stays unset in the record, which is how the tests make incomplete
// cookies.
std::shared_ptr<ZT_ResponseCookieData> serverCookie(std::optional<std::string> name, std::optional<std::string> value,
                                                    std::optional<double> expires) {
    auto c = std::make_shared<ZT_ResponseCookieData>();
    c->name = std::move(name);
    c->value = std::move(value);
    if (expires) c->expires = base::Date(*expires);
    return c;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Not a pure look: getRequestCookies drops expired cookies and then rewrites the file. The pairs
// come in order of name, because the store keeps them in a map.
Pairs sent(ZT_CookiesManager& store) {
    Pairs out;
    for (const auto& c : store.getRequestCookies()) out.emplace_back(c->name(), c->value());
    return out;
}

// Reads the file without a store, so nothing is filtered. A file that is missing or unreadable
// gives an empty list, just like one without cookies; tests that care ask Files::exists.
std::vector<std::string> namesInFile(const std::string& path) {
    std::vector<std::string> out;
    auto root = PropertyList::readDictionary(path);
    if (!root) return out;
    for (const auto& v : *root->at("names").array()) out.push_back(*v.text());
    return out;
}

struct ZT_CookiesManagerTest : ::testing::Test {
    // Must be declared before path, whose initialiser already uses the folder.
    TemporaryFolder folder{"cookies"};
    std::string path = folder.file("zentrel.cookies");
    // Set anew for each test, since a test may move the clock forward.
    void SetUp() override { base::Clock::setSecondsSince1970(kNow); }
};
}  // namespace

TEST_F(ZT_CookiesManagerTest, WithoutAFileTheStoreIsEmptyAndOnlyRealCookiesCreateIt) {
    ZT_CookiesManager store(path);
    EXPECT_TRUE(sent(store).empty());
    // Neither nil nor an empty list stores a cookie, so neither may cause a save.
    store.addResponseCookies(std::nullopt);
    store.addResponseCookies(std::vector<std::shared_ptr<ZT_ResponseCookieData>>{});
    EXPECT_FALSE(Files::exists(path));

    store.addResponseCookies(std::vector{serverCookie("a", "1", kNow + 60)});
    EXPECT_EQ(namesInFile(path), std::vector<std::string>{"a"});
}

TEST_F(ZT_CookiesManagerTest, AnEmptyListLeavesTheFileAlone) {
    ZT_CookiesManager store(path);
    store.addResponseCookies(std::vector{serverCookie("a", "1", kNow + 60)});
    auto before = Files::read(path);
    // The added comment works as a marker: any save would write the list afresh and lose it.
    Files::writeAtomically(path, *before + "<!-- untouched -->");
    store.addResponseCookies(std::vector<std::shared_ptr<ZT_ResponseCookieData>>{});
    EXPECT_EQ(Files::read(path), *before + "<!-- untouched -->");
}

TEST_F(ZT_CookiesManagerTest, TheLaterCookieOfANameWins) {
    ZT_CookiesManager store(path);
    // Both expire at the same time, so only their order in the list can decide.
    store.addResponseCookies(std::vector{serverCookie("s", "old", kNow + 60), serverCookie("s", "new", kNow + 60)});
    EXPECT_EQ(sent(store), (Pairs{{"s", "new"}}));
    EXPECT_EQ(namesInFile(path), std::vector<std::string>{"s"});
}

TEST_F(ZT_CookiesManagerTest, ExpiredCookiesAreDroppedFromRequestsAndFile) {
    ZT_CookiesManager store(path);
    // Expiry plays no part in adding, so all three reach the file. Only reading sorts them out,
    // and "now", which expires exactly at the current time, goes together with "past".
    store.addResponseCookies(std::vector{serverCookie("past", "1", kNow - 1), serverCookie("now", "2", kNow),
                                         serverCookie("ahead", "3", kNow + 1)});
    ASSERT_EQ(namesInFile(path).size(), 3u);
    EXPECT_EQ(sent(store), (Pairs{{"ahead", "3"}}));
    EXPECT_EQ(namesInFile(path), std::vector<std::string>{"ahead"});

    // One second on, "ahead" expires exactly now and is dropped too. The file stays, but with
    // empty arrays.
    base::Clock::setSecondsSince1970(kNow + 1);
    EXPECT_TRUE(sent(store).empty());
    EXPECT_TRUE(namesInFile(path).empty());
}

TEST_F(ZT_CookiesManagerTest, ASecondStoreOnTheFileReadsTheSameCookies) {
    {
        // The inner block ends the first store, so the second one can know the cookies only from
        // the file.
        ZT_CookiesManager store(path);
        // The empty value of "b" is deliberate: blank names are refused, blank values are not.
        store.addResponseCookies(std::vector{serverCookie("a", "x y", kNow + 3600), serverCookie("b", "", kNow + 7200)});
    }
    ZT_CookiesManager restarted(path);
    auto cookies = restarted.getNotExpiredCookies();
    // Must hold before the entries are indexed below. "a" comes before "b" by name, whatever the
    // order of adding.
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[0]->name(), "a");
    EXPECT_EQ(cookies[0]->value(), "x y");
    EXPECT_EQ(cookies[0]->expires().secondsSince1970(), kNow + 3600);
    EXPECT_EQ(cookies[1]->value(), "");
}

// The file is an XML property list of three parallel arrays, dates in UTC.
TEST_F(ZT_CookiesManagerTest, TheFileHoldsThreeParallelArrays) {
    ZT_CookiesManager store(path);
    store.addResponseCookies(std::vector{serverCookie("sid", "v 1", 1798761600.0)});
    auto root = PropertyList::readDictionary(path);
    ASSERT_TRUE(root);
    std::vector<std::string> keys;
    for (const auto& [k, v] : *root) keys.push_back(k);
    // Sorted so that the check does not depend on the order in which the dictionary yields its
    // keys.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"expirationDates", "names", "values"}));
    ASSERT_TRUE(root->at("names").array() && root->at("values").array() && root->at("expirationDates").array());
    EXPECT_EQ(*root->at("names").array()->at(0).text(), "sid");
    EXPECT_EQ(*root->at("values").array()->at(0).text(), "v 1");
    EXPECT_EQ(*root->at("expirationDates").array()->at(0).date(), base::Date(1798761600.0));
    std::string xml = Files::read(path).value_or("");
    // Searching backwards from position 0 can match only at the very start of the text.
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
    // The same moment as the 1798761600 seconds stored above, written out as a UTC date.
    EXPECT_NE(xml.find("<date>2027-01-01T00:00:00Z</date>"), std::string::npos);
}

// A server cookie lacking a part, or with a blank name that could never be
// sent back, is skipped; the others are kept.
TEST_F(ZT_CookiesManagerTest, IncompleteServerCookiesAreSkipped) {
    ZT_CookiesManager store(path);
    // Each record fails for a reason of its own: no name, no value, no expiry, a blank name, no
    // record at all. The good one stands last, so it is kept only if none of the others ends the
    // loop.
    store.addResponseCookies(std::vector<std::shared_ptr<ZT_ResponseCookieData>>{
        serverCookie(std::nullopt, "1", kNow + 60), serverCookie("v", std::nullopt, kNow + 60),
        serverCookie("e", "1", std::nullopt), serverCookie(" ", "1", kNow + 60), nullptr,
        serverCookie("ok", "1", kNow + 60)});
    EXPECT_EQ(sent(store), (Pairs{{"ok", "1"}}));
}

TEST_F(ZT_CookiesManagerTest, MalformedFilesReadAsEmpty) {
    base::Array oneName{base::Value("a")};
    base::Array oneValue{base::Value("1")};
    base::Array oneDate{base::Value(base::Date(kNow + 60))};
    auto plist = [](base::Dictionary d) { return *PropertyList::toXml(base::Value(std::move(d))); };
    // The cases fail at different steps of loadCookies. The first three give no dictionary; then
    // come lengths of 2, 1 and 1, a missing array, and a text that yields no array. The last has
    // arrays that line up, but entries of the wrong type, which are skipped one by one.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"not a property list", "garbage \x01\x02"},
        {"cut short", plist({{"names", oneName}, {"values", oneValue}, {"expirationDates", oneDate}}).substr(0, 120)},
        {"root is a list", *PropertyList::toXml(base::Value(oneName))},
        {"arrays of other lengths", plist({{"names", base::Array{base::Value("a"), base::Value("b")}},
                                           {"values", oneValue},
                                           {"expirationDates", oneDate}})},
        {"an array missing", plist({{"names", oneName}, {"values", oneValue}})},
        {"a text where a list belongs", plist({{"names", base::Value("a")}, {"values", oneValue}, {"expirationDates", oneDate}})},
        {"entries of other types", plist({{"names", base::Array{base::Value(7)}},
                                          {"values", base::Array{base::Value(true)}},
                                          {"expirationDates", base::Array{base::Value("tomorrow")}}})},
    };
    for (const auto& [what, content] : files) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(Files::writeAtomically(path, content));
        ZT_CookiesManager store(path);
        // Nothing was loaded, so nothing can have expired, and this read must not trigger a save.
        EXPECT_TRUE(sent(store).empty());
        EXPECT_EQ(Files::read(path), content);  // reading never rewrites the file
    }
}

// Raw bytes in a text of the file must not poison every later request body.
TEST_F(ZT_CookiesManagerTest, TextsOfRawBytesInTheFileAreSkipped) {
    base::Array names{base::Value("bad"), base::Value("nul"), base::Value("good")};
    base::Array values{base::Value("v-1"), base::Value("v-2"), base::Value("v-3")};
    // Three equal dates, one for each name, so that the arrays line up and only the texts can
    // cause a skip.
    base::Array dates(3, base::Value(base::Date(kNow + 60)));
    std::string xml = *PropertyList::toXml(base::Value(base::Dictionary{
        {"names", base::Value(names)}, {"values", base::Value(values)}, {"expirationDates", base::Value(dates)}}));
    // The raw bytes are patched into the finished XML, so the test does not depend on how the
    // writer treats them. FF FE is not valid UTF-8.
    xml.replace(xml.find("v-1"), 3, "\xff\xfe");
    // The length is given because a plain literal would end at the NUL and leave only "a".
    xml.replace(xml.find("v-2"), 3, std::string("a\0b", 3));
    ASSERT_TRUE(Files::writeAtomically(path, xml));
    ZT_CookiesManager store(path);
    auto request = std::make_shared<ZT_RequestData>();
    request->cookie = store.getRequestCookies();
    // The request as a whole must still turn into JSON; one bad text among its cookies would spoil
    // it.
    EXPECT_TRUE(request->toJSONAs("data"));
    Pairs kept = sent(store);
    // Only "good" and "bad" are checked; what becomes of "nul" is left open here.
    EXPECT_EQ(std::count(kept.begin(), kept.end(), std::pair<std::string, std::string>{"good", "v-3"}), 1);
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](const auto& p) { return p.first == "bad"; }), 0);
}

// A server cookie "a\0x" = "v1\0tail" was written as "a" = "v1": after a
// restart one cookie was lost and one renamed. Such cookies are refused now,
// and the others come back exactly.
TEST_F(ZT_CookiesManagerTest, CookiesHoldingANulAreRefusedAndTheRestSurviveARestart) {
    // The explicit lengths keep what follows the NUL: 1 + 1 + 1 = 3 characters and 2 + 1 + 4 = 7.
    const std::string nulName("a\0x", 3), nulValue("v1\0tail", 7);
    {
        ZT_CookiesManager store(path);
        // "a" stands beside a name that would also read "a" if it were cut at its NUL, so a mix-up
        // would show in the result.
        store.addResponseCookies(std::vector{serverCookie("a", "kept", kNow + 60), serverCookie(nulName, "v", kNow + 60),
                                             serverCookie("b", nulValue, kNow + 60),
                                             serverCookie("c", "x\x01y <&>", kNow + 60)});
        // A control character and XML's own signs are no reason to refuse a value; they have to
        // come back unchanged after the restart as well.
        EXPECT_EQ(sent(store), (Pairs{{"a", "kept"}, {"c", "x\x01y <&>"}}));
    }
    ZT_CookiesManager restarted(path);
    EXPECT_EQ(sent(restarted), (Pairs{{"a", "kept"}, {"c", "x\x01y <&>"}}));

    // A file from outside holding such a cookie reads without it.
    base::Array names{base::Value(nulName), base::Value("ok")};
    // Crosswise: the first cookie has the bad name and a good value, the second a good name and
    // the bad value, so both must go.
    base::Array values{base::Value("1"), base::Value(nulValue)};
    base::Array dates(2, base::Value(base::Date(kNow + 60)));
    // Written without a store, whose own check would never let these cookies reach the file.
    ASSERT_TRUE(PropertyList::write(path, base::Value(base::Dictionary{
        {"names", base::Value(names)}, {"values", base::Value(values)}, {"expirationDates", base::Value(dates)}})));
    ZT_CookiesManager fromOutside(path);
    EXPECT_TRUE(sent(fromOutside).empty());
}

// addCookie: and addCookies: took a blank name, and every later
// getRequestCookies then raised; they skip what addResponseCookies: skips.
TEST_F(ZT_CookiesManagerTest, CookiesAddedDirectlySkipWhatServerCookiesSkip) {
    auto cookie = [](std::string name, std::string value) {
        return std::make_shared<ZT_Cookie>(name, value, base::Date(kNow + 60));
    };
    ZT_CookiesManager store(path);
    // addCookie reports nothing back, so a refusal shows only in what is sent afterwards.
    store.addCookie(cookie("", "1"));
    store.addCookie(cookie(" \t", "2"));
    store.addCookie(cookie("n", std::string("\0", 1)));
    // Building a request record from a blank name would raise; the outer check catches that, the
    // inner one looks at the result.
    EXPECT_NO_THROW(EXPECT_TRUE(sent(store).empty()));

    store.addCookies({cookie(" ", "3")});
    EXPECT_FALSE(Files::exists(path)) << "nothing stored, nothing saved";
    // One storable cookie among refused ones is enough for a save, and the file then holds that
    // one alone.
    store.addCookies({cookie("\n", "4"), cookie("good", "5"), cookie(std::string("x\0", 2), "6")});
    EXPECT_NO_THROW(EXPECT_EQ(sent(store), (Pairs{{"good", "5"}})));
    EXPECT_EQ(namesInFile(path), std::vector<std::string>{"good"});
    EXPECT_THROW(store.addCookie(nullptr), std::exception);
}

// A cookie file nested 40,000 deep crashed the ad client at every start, a FIFO
// hung it and a link to /dev/zero filled memory: each reads as an empty store,
// and the next save replaces it atomically.
TEST_F(ZT_CookiesManagerTest, HostileCookieFilesReadAsEmptyAndAreReplaced) {
    // The nesting sits under a key the store does read, inside an otherwise well-formed list.
    std::string deep = "<?xml version=\"1.0\"?><plist><dict><key>names</key>";
    for (int i = 0; i < 40000; ++i) deep += "<array>";
    for (int i = 0; i < 40000; ++i) deep += "</array>";
    deep += "</dict></plist>";
    struct Case {
        const char* what;
        // Run only when the case's turn comes, since all cases share one path. A failed ASSERT
        // inside leaves just this function, not the test.
        std::function<void()> make;
    } cases[] = {
        {"nested 40,000 deep", [&] { ASSERT_TRUE(Files::writeAtomically(path, deep)); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"a link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left behind; mkfifo and symlink both fail on a path that
        // already exists.
        Files::remove(path);
        c.make();
        ZT_CookiesManager store(path);
        EXPECT_TRUE(sent(store).empty());
        store.addResponseCookies(std::vector{serverCookie("a", "1", kNow + 60)});
        // The path now leads to a regular file that can be read back, so the FIFO or link itself
        // was replaced rather than written through.
        EXPECT_EQ(namesInFile(path), std::vector<std::string>{"a"});
        // No copy of the unreadable file may be left beside it.
        EXPECT_FALSE(Files::exists(path + ".bad"));
    }
}
