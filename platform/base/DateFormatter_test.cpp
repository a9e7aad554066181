#include "platform/base/DateFormatter.h"

#include <gtest/gtest.h>

#include "platform/base/Clock.h"

using namespace platform::base;

namespace {
const TimeZone kFiveBehind = TimeZone::forSecondsFromGmt(-5 * 3600);

Date utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return Calendar::dateFrom({y, mo, d, h, mi, s, ms, 0}, TimeZone::gmt());
}

struct DeviceZoneGuard {
    explicit DeviceZoneGuard(const TimeZone& z) { TimeZone::setDevice(z); }
    ~DeviceZoneGuard() { TimeZone::setDevice(TimeZone::gmt()); }
};
}  // namespace

TEST(Calendar, SplitsMomentsIntoFieldsOfAZone) {
    struct Case {
        Date date;
        TimeZone zone;
        DateParts parts;
    } cases[] = {
        {Date(0), TimeZone::gmt(), {1970, 1, 1, 0, 0, 0, 0, 5}},
        {Date(784887151), TimeZone::gmt(), {1994, 11, 15, 8, 12, 31, 0, 3}},  // a Tuesday
        {utc(2024, 2, 29, 23, 59, 59, 999), TimeZone::gmt(), {2024, 2, 29, 23, 59, 59, 999, 5}},
        {utc(2024, 5, 2, 4, 30), kFiveBehind, {2024, 5, 1, 23, 30, 0, 0, 4}},
        {Date(-1), TimeZone::gmt(), {1969, 12, 31, 23, 59, 59, 0, 4}},
        {utc(2000, 1, 1), TimeZone::forSecondsFromGmt(5 * 3600 + 1800), {2000, 1, 1, 5, 30, 0, 0, 7}},
    };
    for (const auto& c : cases) {
        DateParts p = Calendar::partsOf(c.date, c.zone);
        EXPECT_EQ(std::tie(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond, p.weekday),
                  std::tie(c.parts.year, c.parts.month, c.parts.day, c.parts.hour, c.parts.minute, c.parts.second,
                           c.parts.millisecond, c.parts.weekday))
            << c.date.secondsSince1970();
        EXPECT_DOUBLE_EQ(Calendar::dateFrom(p, c.zone).secondsSince1970(), c.date.secondsSince1970());
    }
}

TEST(DateFormatter, FormatsPatternsInTheirZone) {
    struct Case {
        std::string pattern;
        TimeZone zone;
        Date date;
        std::string text;
    } cases[] = {
        // A date-only text is written in GMT, whatever the device zone.
        {"yyyy-MM-dd", TimeZone::gmt(), utc(2024, 5, 2, 4, 30), "2024-05-02"},
        {"yyyy-MM-dd", kFiveBehind, utc(2024, 5, 2, 4, 30), "2024-05-01"},
        {"yyyy-MM-dd'T'HH:mm:ss'Z'", TimeZone::gmt(), utc(2009, 7, 4, 13, 5, 9), "2009-07-04T13:05:09Z"},
        {"yyyy-MM-dd'T'HH:mm:ssz", kFiveBehind, utc(2009, 7, 4, 13, 5, 9), "2009-07-04T08:05:09GMT-5"},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", TimeZone::gmt(), Date(784887151), "Tue, 15 Nov 1994 08:12:31 GMT"},
        {"yyyyMMddHHmmssAA", TimeZone::gmt(), utc(2010, 3, 4, 0, 0, 0, 5), "2010030400000005"},
        {"yyyyMMddHHmmssAA", TimeZone::gmt(), utc(2010, 3, 4, 5, 6, 7, 89), "2010030405060718367089"},
        {"yyyy-MM-dd HH:mm:ss", kFiveBehind, utc(2010, 1, 1, 2, 0, 0), "2009-12-31 21:00:00"},
        {"EEEE d MMMM yy h:mm a", TimeZone::gmt(), utc(2011, 8, 7, 0, 5), "Sunday 7 August 11 12:05 AM"},
        {"HH:mm:ss.SSS Z", TimeZone::forSecondsFromGmt(3600), utc(2011, 8, 7, 12, 0, 0, 250), "13:00:00.250 +0100"},
        {"'it''s' yyyy", TimeZone::gmt(), utc(1999, 1, 1), "it's 1999"},
    };
    // One formatter given each pattern in turn writes with the newest one.
    DateFormatter reused("HH:mm", TimeZone::gmt());
    for (const auto& c : cases) {
        EXPECT_EQ(DateFormatter(c.pattern, c.zone).stringFromDate(c.date), c.text) << c.pattern;
        reused.setDateFormat(c.pattern);
        reused.setTimeZone(c.zone);
        EXPECT_EQ(reused.stringFromDate(c.date), c.text) << c.pattern;
    }
}

TEST(DateFormatter, ParsesWholeTextsOrGivesNone) {
    struct Case {
        std::string pattern;
        std::string text;
        std::optional<double> seconds;
    } cases[] = {
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Tue, 15 Nov 1994 08:12:31 GMT", 784887151},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Tue, 15 Nov 1994 03:12:31 EST", 784887151},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Tue, 15 Nov 1994 09:12:31 GMT+01:00", 784887151},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "tue, 15 nov 1994 08:12:31 GMT", 784887151},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "1994-11-15", std::nullopt},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Tue, 15 Nov 1994 08:12:31", std::nullopt},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Tue, 15 Nov 1994 08:12:31 GMT trailing", std::nullopt},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Tue, 31 Feb 1994 08:12:31 GMT", std::nullopt},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Tue, 15 Nov 1994 25:12:31 GMT", std::nullopt},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Tue, 15 Nov 1994 08:12:31 XYZ", std::nullopt},
        {"yyyy-MM-dd", "1994-11-15", 784857600},
        {"yyyy-MM-dd", "1994-11-15x", std::nullopt},
        {"yyyy-MM-dd'T'HH:mm:ss'Z'", "2009-07-04T13:05:09Z", 1246712709},
        {"yyyy-MM-dd'T'HH:mm:ssz", "2009-07-04T08:05:09GMT-05:00", 1246712709},
        {"yyyyMMddHHmmssAA", "2010030405060718367089", 1267679167.089},
        {"yyyyMMddHHmmssAA", "2010030405060", std::nullopt},
        {"yyyy-MM-dd HH:mm:ss", "2024-02-29 12:00:00", 1709208000},
        {"yyyy-MM-dd HH:mm:ss", "2023-02-29 12:00:00", std::nullopt},
    };
    for (const auto& c : cases) {
        auto d = DateFormatter(c.pattern, TimeZone::gmt()).dateFromString(c.text);
        ASSERT_EQ(d.has_value(), c.seconds.has_value()) << c.pattern << " / " << c.text;
        if (d) {
            EXPECT_NEAR(d->secondsSince1970(), *c.seconds, 1e-6) << c.text;
        }
    }
}

TEST(DateFormatter, DeviceZoneIsSettableAndUsedByDefault) {
    DeviceZoneGuard guard(kFiveBehind);
    Date d = utc(2010, 1, 1, 2, 0, 0);
    DateFormatter local("yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(local.stringFromDate(d), "2009-12-31 21:00:00");
    EXPECT_EQ(local.dateFromString("2009-12-31 21:00:00"), d);
    // Weekday and time of day as a client in that zone sees them: Thursday 21:00.
    DateParts p = Calendar::partsOf(d, TimeZone::device());
    EXPECT_EQ(p.weekday, 5);
    EXPECT_EQ(p.hour * 100 + p.minute, 2100);
}

TEST(DateFormatter, RoundTripsTheHistoryPatterns) {
    Clock::useVirtual(1267679167.089);
    Date now = Date::now();
    for (const char* pattern : {"yyyyMMddHHmmssAA", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd'T'HH:mm:ss'Z'"}) {
        DateFormatter f(pattern, kFiveBehind);
        auto back = f.dateFromString(f.stringFromDate(now));
        ASSERT_TRUE(back) << pattern;
        EXPECT_NEAR(back->secondsSince1970(), now.secondsSince1970(), 1.0) << pattern;
    }
    EXPECT_LT(Date::distantPast(), now);
    EXPECT_GT(now.timeIntervalSince(Date::distantPast()), 6e10);
}
