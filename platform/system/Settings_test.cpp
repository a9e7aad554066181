#include "platform/system/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "platform/base/DateFormatter.h"
#include "platform/base/Log.h"
#include "platform/system/TestEnvironment.h"

using namespace platform::base;
using namespace platform::system;

namespace {
struct SettingsTest : ::testing::Test {
    TestEnvironment env;
    // The echo is the program's choice, which the environment leaves alone.
    void SetUp() override { Log::setEcho(false); }
    void TearDown() override { Log::setEcho(true); }
    static long linesWith(const std::string& text) {
        auto lines = Log::lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    }
};
}  // namespace

// "inf" and "1e300" once converted out of range (undefined behaviour); numbers
// are now held to the setting's range and nonsense gives the default.
TEST_F(SettingsTest, NumbersOutOfRangeAreClampedAndNonsenseGivesTheDefault) {
    struct Case {
        const char* value;
        double number;
        bool logged;
    } cases[] = {
        {"5", 5, false},      {" 7.5 ", 7.5, false}, {"inf", 100, false}, {"1e300", 100, false},
        {"1e999", 100, false}, {"-inf", 1, false},   {"-3", 1, false},    {"0", 1, false},
        {"nan", 60, true},    {"abc", 60, true},     {"12abc", 60, true}, {"", 60, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Log::clear();
        Settings::set("test.seconds", c.value);
        EXPECT_EQ(Settings::getDouble("test.seconds", 60, 1, 100), c.number);
        EXPECT_EQ(linesWith("Setting test.seconds=" + std::string(c.value) + " is not a number; using 60"),
                  c.logged ? 1 : 0);
    }
    EXPECT_EQ(Settings::getDouble("test.unset", 60, 1, 100), 60);

    // Told once per value, not at every read.
    Log::clear();
    Settings::set("test.seconds", "soon");
    for (int i = 0; i < 3; ++i) Settings::getDouble("test.seconds", 60, 1, 100);
    EXPECT_EQ(linesWith("test.seconds=soon"), 1);
}

TEST_F(SettingsTest, CountsAreWholeAndHeldToTheirRange) {
    const auto most = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* value;
        std::uint64_t count;
    } cases[] = {
        {"1000", 1000}, {"12.9", 12}, {"1e30", most}, {"inf", most}, {"-1", 5}, {"x", 262144},
        {"18446744073709551615", most},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Settings::set("test.bytes", c.value);
        EXPECT_EQ(Settings::getCount("test.bytes", 262144, 5, most), c.count);
    }
    Settings::set("test.bytes", "1e30");
    EXPECT_EQ(Settings::getCount("test.bytes", 10, 0, 4096), 4096u);
}

// The device's zone and locale follow their settings as they are set, and an
// unknown name says so in the log and leaves the system's.
TEST_F(SettingsTest, ZoneAndLocaleSettingsReachTheDevice) {
    const TimeZone system = TimeZone::device();
    const std::string systemLocale = Locale::device();
    struct Case {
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
        ASSERT_TRUE(Settings::apply(c.assignment));
        EXPECT_EQ(TimeZone::device().name(), c.zone.empty() ? system.name() : c.zone);
        EXPECT_EQ(Locale::device(), c.locale.empty() ? systemLocale : c.locale);
        if (c.logged) EXPECT_TRUE(Log::contains(c.logged));
        else EXPECT_TRUE(Log::lines().empty());
    }
    Settings::set("device.timeZone", "Asia/Tokyo");
    Settings::set("device.locale", "de_DE");
    EXPECT_EQ(DateFormatter("d. MMMM HH:mm").stringFromDate(Date(784887151)), "15. November 17:12");
    Settings::resetToDefaults();
    EXPECT_EQ(TimeZone::device(), system);
    EXPECT_EQ(Locale::device(), systemLocale);
}
