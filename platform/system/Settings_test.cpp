#include "platform/system/Settings.h"

#include <gtest/gtest.h>

#include "platform/base/DateFormatter.h"
#include "platform/base/Log.h"

using namespace platform::base;
using platform::system::Settings;

namespace {
struct SettingsTest : ::testing::Test {
    void SetUp() override {
        Settings::resetToDefaults();
        Log::setEcho(false);
        Log::clear();
    }
    void TearDown() override { Settings::resetToDefaults(); }
};
}  // namespace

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
