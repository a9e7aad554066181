/*
 * Exercises the settings through their public functions: how numbers are clamped or fall back, how
 * values are refused and in what words, and how zone and locale reach the device. The settings and
 * the log are process-wide, so within a test a later case replaces the override of an earlier one,
 * and the log is cleared wherever its lines are counted. One test reads the README from the source
 * tree and compares its table with the list.
 */
#include "platform/system/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <limits>

#include "platform/base/DateFormatter.h"
#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"
#include "platform/system/test/TestEnvironment.h"

using namespace platform::base;
using namespace platform::system;

namespace {
struct SettingsTest : ::testing::Test {
    tests::TestEnvironment env;
    // The echo is the program's choice, which the environment leaves alone.
    void SetUp() override { Log::setEcho(false); }
    void TearDown() override { Log::setEcho(true); }
    // Counts the lines that contain the text, not the hits, so a line holding it twice counts
    // once.
    static long linesWith(const std::string& text) {
        auto lines = Log::lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    }
};
}  // namespace

// "inf" and "1e300" once converted out of range (undefined behaviour); numbers
// are now held to the setting's range and nonsense gives the default.
TEST_F(SettingsTest, NumbersOutOfRangeAreClampedAndNonsenseGivesTheDefault) {
    // net.timeout: 60 seconds by default, 0.001 to 86400.
    struct Case {
        const char* value;
        double number;
        // True only for text that is there but is no number. Infinities and overflowing numbers
        // are clamped silently, and an empty value gives the default silently.
        bool logged;
    } cases[] = {
        {"5", 5, false},         {" 7.5 ", 7.5, false},  {"inf", 86400, false}, {"1e300", 86400, false},
        {"1e999", 86400, false}, {"-inf", 0.001, false}, {"-3", 0.001, false},  {"0", 0.001, false},
        {"nan", 60, true},       {"abc", 60, true},      {"12abc", 60, true},   {"", 60, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Each case counts only its own lines; those of the case before would otherwise still be
        // there.
        Log::clear();
        Settings::set("net.timeout", c.value);
        // Exact comparison of doubles works here because the getter returns the parsed number or
        // the limit itself, with no arithmetic in between.
        EXPECT_EQ(Settings::getDouble("net.timeout"), c.number);
        // The message quotes the value as it was set, before trimming.
        EXPECT_EQ(linesWith("Setting net.timeout=" + std::string(c.value) + " is not a number; using 60"),
                  c.logged ? 1 : 0);
    }
    ResetRegistry::resetAll();
    EXPECT_EQ(Settings::getDouble("net.timeout"), 60);

    // Told once per value, not at every read.
    Log::clear();
    Settings::set("net.timeout", "soon");
    // The first read logs and remembers "net.timeout=soon"; the other two find it remembered and
    // stay silent.
    for (int i = 0; i < 3; ++i) Settings::getDouble("net.timeout");
    EXPECT_EQ(linesWith("net.timeout=soon"), 1);
}

TEST_F(SettingsTest, CountsAreWholeAndHeldToTheirRange) {
    const auto most = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        // The cases cover each way out of getCount(): "12.9" is rounded down to 12, "1e30" stops
        // at the limit of 4294967296, "-1" rises to the lowest count of its own setting, and "x"
        // gives the default. 18446744073709551615 becomes 2^64 as a double and must still come
        // back as the exact limit.
        const char* name;
        const char* value;
        std::uint64_t count;
    } cases[] = {
        {"store.maxEntries", "1000", 1000},
        {"store.maxEntries", "12.9", 12},
        {"store.maxEntries", "1e30", std::uint64_t(1) << 32},
        {"store.maxEntries", "-1", 0},
        {"store.maxEntries", "x", 10000},
        {"gallery.maxAnswerBytes", "-1", 1},
        {"gallery.maxAnswerBytes", "inf", most},
        {"gallery.maxAnswerBytes", "18446744073709551615", most},
        // A default above what a double holds exactly stays exact.
        {"store.maxUnpackedBytes", "", 256ull << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        Settings::set(c.name, c.value);
        EXPECT_EQ(Settings::getCount(c.name), c.count);
    }
}

// Every setting read is in the one list; a reader of a name that is not, or
// of another kind, is a programming error.
TEST_F(SettingsTest, NumbersAreReadOnlyForSettingsOfTheirKindInTheList) {
    // Three different mistakes: a name that is not listed, a Seconds setting read as a count, and
    // a Count setting read as seconds.
    EXPECT_THROW(Settings::getDouble("net.timeouts"), Exception);
    EXPECT_THROW(Settings::getCount("net.timeout"), Exception);
    EXPECT_THROW(Settings::getDouble("net.maxBodyBytes"), Exception);
    for (const auto& s : Settings::list()) {
        SCOPED_TRACE(s.name);
        // Holds only while no override is set, so this test relies on starting with clean
        // settings.
        EXPECT_EQ(Settings::get(s.name), s.defaultValue);
        // The built-in default is a value the setting takes.
        EXPECT_EQ(Settings::problemWith(s.name, s.defaultValue), std::nullopt);
        EXPECT_FALSE(s.meaning.empty());
    }
}

TEST_F(SettingsTest, ValuesAreCheckedAgainstTheListAndUnknownNamesGetTheClosest) {
    struct Case {
        const char* name;
        const char* value;
        // Matched as a part of the message, so a case may give just the words it is about.
        const char* problem;  // nullptr: taken
    } cases[] = {
        {"gallery.bse", "http://x", "no setting is named gallery.bse; the closest is gallery.base"},
        {"NET.TIMEOUT", "5", "the closest is net.timeout"},
        {"adnetworks.admob", "http://x", "the closest is adnetworks.admob.server"},
        {"net.timeout", "5", nullptr},
        {"net.timeout", "0", "net.timeout takes seconds, 0.001 to 86400, not '0'"},
        {"net.timeout", "soon", "net.timeout takes seconds, 0.001 to 86400, not 'soon'"},
        {"net.timeout", "nan", "not 'nan'"},
        {"store.downloadTimeout", "86400", nullptr},  // the highest value allowed
        {"store.downloadTimeout", "86400.5", "store.downloadTimeout takes seconds, 0.001 to 86400, not '86400.5'"},
        {"store.maxEntries", "12.5", "store.maxEntries takes a whole number, 0 to 4294967296, not '12.5'"},
        {"store.maxEntries", "4294967297", "not '4294967297'"},
        {"net.maxBodyBytes", "-1", "net.maxBodyBytes takes a whole number, 0 or more, not '-1'"},
        {"net.maxBodyBytes", "1048576", nullptr},
        {"gallery.base", "https://gallery.example:8443", nullptr},
        {"gallery.base", "127.0.0.1:8080", "gallery.base takes an http(s) address, not '127.0.0.1:8080'"},
        {"gallery.base", "", "not ''"},
        {"gallery.base", "http://", "not 'http://'"},
        {"gallery.base", "http:///gallery", "gallery.base takes an http(s) address, not 'http:///gallery'"},
        {"ads.server", "http://127.0.0.1:1/ads", "ads.server takes an http(s) address ending in /"},
        {"ads.server", "http://127.0.0.1:1/ads/", nullptr},
        {"adnetworks.quattro.server", "", nullptr},  // unset: the network never fills
        {"adnetworks.quattro.server", "ftp://x/", "takes an http(s) address, or empty"},
        {"device.timeZone", "Europe/Berlin", nullptr},
        {"device.timeZone", "Nowhere/Land", "device.timeZone: no time zone is named 'Nowhere/Land'"},
        {"device.locale", "de_DE", nullptr},
        {"device.locale", "xx_YY", "device.locale: no locale data for 'xx_YY'"},
        {"ads.storeSchemes", "itms, itms-apps", nullptr},
        {"ads.storeSchemes", "itms,1x", "ads.storeSchemes: '1x' is not a scheme name"},
        {"ads.zone", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        // Nothing is set in this test: problemWith() judges a value without storing it, so the
        // cases do not affect one another.
        auto problem = Settings::problemWith(c.name, c.value);
        if (!c.problem) {
            EXPECT_EQ(problem, std::nullopt);
            continue;
        }
        // Ends the test if there is no message, since the next line dereferences it.
        ASSERT_TRUE(problem);
        EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
    }
}

// The README's table is the list's: a setting added or changed in the code
// shows there (scripts/settings-table writes it).
TEST_F(SettingsTest, TheReadmeTableIsTheList) {
    std::ifstream in(std::string(VORL_SOURCE_DIR) + "/README.md");
    // Without this check an unreadable README would look like one that lacks the table.
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const std::string begin = "<!-- settings table: scripts/settings-table writes it -->\n";
    const std::string end = "<!-- end of the settings table -->";
    auto from = readme.find(begin);
    auto to = readme.find(end);
    ASSERT_NE(from, std::string::npos) << "README.md has no settings table";
    ASSERT_NE(to, std::string::npos);
    // Moves past the opening marker and its newline, so the piece compared starts at the table's
    // header row and ends with the newline of its last row, as markdownTable() does. This must
    // follow the checks above: adding to npos would wrap round to a small offset.
    from += begin.size();
    EXPECT_EQ(readme.substr(from, to - from), Settings::markdownTable())
        << "README.md's settings table is out of date: run scripts/settings-table";
}

// The device's zone and locale follow their settings as they are set, and an
// unknown name says so in the log and leaves the system's.
TEST_F(SettingsTest, ZoneAndLocaleSettingsReachTheDevice) {
    // Both are noted before the first case changes them, as the machine's own zone and locale are
    // not known beforehand.
    const TimeZone system = TimeZone::device();
    const std::string systemLocale = Locale::device();
    struct Case {
        // The order of the cases matters. The unknown zone follows a valid one, which shows that
        // the system's zone comes back instead of the last one staying; the unknown locale follows
        // fr-FR for the same reason. The empty zone ends the zone cases, so the locale cases run
        // with the system's zone again.
        const char* assignment;
        std::string zone;    // empty: the system's
        std::string locale;  // empty: the system's
        const char* logged;  // nullptr: nothing
    } cases[] = {
        {"device.timeZone=Europe/Berlin", "Europe/Berlin", "", nullptr},
        {"device.timeZone=EDT", "America/New_York", "", nullptr},  // an abbreviation, not a name
        {"device.timeZone=GMT+05:30", "GMT+05:30", "", nullptr},
        {"device.timeZone=Nowhere/Land", "", "", "device.timeZone: no time zone is named 'Nowhere/Land'"},
        {"device.timeZone=", "", "", nullptr},
        {"device.locale=de_DE", "", "de_DE", nullptr},
        {"device.locale=fr-FR", "", "fr_FR", nullptr},
        {"device.locale=xx_YY", "", "", "device.locale: no locale data for 'xx_YY'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        Log::clear();
        // apply() judges only the form "name=value", so it returns true even for the zone and
        // locale that do not exist.
        ASSERT_TRUE(Settings::apply(c.assignment));
        EXPECT_EQ(TimeZone::device().name(), c.zone.empty() ? system.name() : c.zone);
        EXPECT_EQ(Locale::device(), c.locale.empty() ? systemLocale : c.locale);
        // A case without a message demands an entirely empty log, so any stray line fails it.
        if (c.logged) EXPECT_TRUE(Log::contains(c.logged));
        else EXPECT_TRUE(Log::lines().empty());
    }
    Settings::set("device.timeZone", "Asia/Tokyo");
    Settings::set("device.locale", "de_DE");
    // 784887151 seconds are 9084 days and 29551 seconds, which is 08:12 UTC on 15 November 2025
    // when counted from the start of 2001; Tokyo is nine hours ahead, hence 17:12.
    EXPECT_EQ(DateFormatter("d. MMMM HH:mm").stringFromDate(Date(784887151)), "15. November 17:12");
    ResetRegistry::resetAll();
    // Clearing the overrides alone would leave Tokyo and de_DE in the base layer; resetAll() has
    // to run that layer's resets too.
    EXPECT_EQ(TimeZone::device(), system);
    EXPECT_EQ(Locale::device(), systemLocale);
}
