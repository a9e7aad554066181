/*
 * Holds calendar arithmetic, time zone rules and date formatting to fixed moments, given as
 * seconds since 1970, and to the exact texts and fields those moments must yield. Tables of cases
 * drive most of the checks: a moment goes through a zone into fields or text, and in many tests
 * the result is read back to the moment or the text it came from. Formatters mostly get zone and
 * locale explicitly. The rest depend on process-wide state (device zone, device locale, the TZ
 * variable), so such tests create a guard before building a formatter or asking for the device's
 * zone.
 */
#include "platform/base/DateFormatter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/ResetRegistry.h"

using namespace platform::base;

namespace {
// A fixed offset without daylight saving, so its texts end in "GMT-5" in summer and winter alike,
// where kNewYork writes EST or EDT.
const TimeZone kFiveBehind = TimeZone::forSecondsFromGmt(-5 * 3600);

// Builds a moment from GMT fields; the closing 0 fills the weekday, which dateFrom ignores.
Date utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return Calendar::dateFrom({y, mo, d, h, mi, s, ms, 0}, TimeZone::gmt());
}

// Dereferenced without a check, so the tz database of the machine must know both names before any
// test runs.
const TimeZone kBerlin = *TimeZone::withName("Europe/Berlin");
const TimeZone kNewYork = *TimeZone::withName("America/New_York");

// The device's zone and locale for one test; the machine's own never leak in.
struct DeviceGuard {
    // Fixes both defaults a DateFormatter picks up when its caller leaves out zone and locale.
    // Construct the guard first: a formatter takes its defaults when it is made and does not
    // follow later changes.
    explicit DeviceGuard(const TimeZone& z) {
        TimeZone::setDevice(z);
        Locale::setDevice("en_US");
    }
    // Runs on an early return from a failed ASSERT too, so one failing test does not pass its zone
    // on to the next.
    ~DeviceGuard() { ResetRegistry::resetAll(); }
};

// Sets TZ for one test and puts the old value back.
struct TzGuard {
    // Empty when TZ was not set at all, which is not the same as set to an empty text; the
    // destructor needs the difference to choose between setenv and unsetenv.
    std::optional<std::string> saved;
    TzGuard() {
        // The value is copied into a string because a later setenv may invalidate the pointer
        // getenv returned.
        if (const char* tz = std::getenv("TZ")) saved = tz;
        ResetRegistry::resetAll();  // no zone chosen for the device
    }
    // The 1 lets setenv replace a value that is already there. Changing the environment races with
    // getenv on other threads, so use this guard only where no other thread is running.
    void set(const char* tz) { setenv("TZ", tz, 1); }
    // Puts back only the variable. A zone chosen with setDevice during the test has to be dropped
    // by the test itself, through setDeviceToSystem.
    ~TzGuard() {
        if (saved) setenv("TZ", saved->c_str(), 1);
        else unsetenv("TZ");
    }
};
}  // namespace

// Takes each moment apart and joins the fields again, so partsOf and dateFrom are held to be
// inverses of each other here. The row at -1 second needs rounding down before 1970: it belongs to
// 23:59:59 on the previous day, not to a negative second. 04:30 GMT on 2 May, five hours behind,
// is 23:30 on 1 May, and the weekday must move back with the day.
TEST(Calendar, SplitsMomentsIntoFieldsOfAZone) {
    struct Case {
        Date date;
        TimeZone zone;
        // Weekday comes last and counts from Sunday as 1, so 5 is a Thursday.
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
        // Compares all eight fields in one go; the seconds streamed after it tell which row
        // failed.
        EXPECT_EQ(std::tie(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond, p.weekday),
                  std::tie(c.parts.year, c.parts.month, c.parts.day, c.parts.hour, c.parts.minute, c.parts.second,
                           c.parts.millisecond, c.parts.weekday))
            << c.date.secondsSince1970();
        // Compares with a few units of rounding allowed, since a fraction such as .999 has no
        // exact double.
        EXPECT_DOUBLE_EQ(Calendar::dateFrom(p, c.zone).secondsSince1970(), c.date.secondsSince1970());
    }
}

// Writes each case twice, with a new formatter and with a shared one. For the AA rows, A is the
// milliseconds of the local day: 05:06:07.089 is 18367 seconds and 89 ms, so 18367089 follows the
// fourteen digits of date and time. Two letters are a minimum width only, so 5 ms after midnight
// gives "05".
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
    DateFormatter reused("HH:mm", TimeZone::gmt(), "en_US");
    for (const auto& c : cases) {
        EXPECT_EQ(DateFormatter(c.pattern, c.zone, "en_US").stringFromDate(c.date), c.text) << c.pattern;
        // Setting pattern and zone has to take effect at once: stringFromDate looks up the ICU
        // formatter by pattern, zone and locale on each call, so nothing of the previous case may
        // show.
        reused.setDateFormat(c.pattern);
        reused.setTimeZone(c.zone);
        EXPECT_EQ(reused.stringFromDate(c.date), c.text) << c.pattern;
    }
}

// Reads texts with a GMT formatter and expects either one moment or none. A zone in the text
// shifts the result: 03:12:31 EST is five hours behind, hence 08:12:31 GMT. In
// "2010030405060718367089" the 22 closing digits less 14 for date and time leave 8 for the last
// field, so dateFromString reads it with a pattern of eight A's instead of two. Thirteen digits
// are too few for the pattern and give none.
TEST(DateFormatter, ParsesWholeTextsOrGivesNone) {
    struct Case {
        std::string pattern;
        std::string text;
        // No value means the text has to be refused.
        std::optional<double> seconds;
    } cases[] = {
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Tue, 15 Nov 1994 08:12:31 GMT", 784887151},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Tue, 15 Nov 1994 03:12:31 EST", 784887151},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Tue, 15 Nov 1994 09:12:31 GMT+01:00", 784887151},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "tue, 15 nov 1994 08:12:31 GMT", 784887151},
        // Names in any case, UTC and UT for GMT, a weekday that is read but not checked.
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "tue, 15 nov 1994 08:12:31 gmt", 784887151},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "TUE, 15 NOV 1994 08:12:31 GMT", 784887151},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Tue, 15 Nov 1994 08:12:31 UTC", 784887151},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "tue, 15 nov 1994 08:12:31 utc", 784887151},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Tue, 15 Nov 1994 08:12:31 UT", 784887151},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Wed, 15 Nov 1994 08:12:31 GMT", 784887151},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Tue, 15 Nov 1994 03:12:31 -0500", 784887151},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Fri, 15 Jul 1994 04:12:31 EDT", 774259951},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", "Tue, 15 Nov 1994 08:12:31 CET", std::nullopt},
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
        auto d = DateFormatter(c.pattern, TimeZone::gmt(), "en_US").dateFromString(c.text);
        // Has to be an ASSERT: past this point a parsed date implies an expected value, so the
        // dereference of c.seconds below is valid.
        ASSERT_EQ(d.has_value(), c.seconds.has_value()) << c.pattern << " / " << c.text;
        if (d) {
            // The tolerance is for results with milliseconds, such as 1267679167.089, which a
            // double holds only approximately.
            EXPECT_NEAR(d->secondsSince1970(), *c.seconds, 1e-6) << c.text;
        }
    }
    // One text read in two zones gives two moments, however often it is read.
    for (int i = 0; i < 2; ++i) {
        // By the second pass both answers come from the reads this thread remembers. Those are
        // kept per pattern, zone and locale; if the zone were left out of the key, the second
        // formatter would return the GMT moment, 18000 seconds too early.
        EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm:ss", TimeZone::gmt(), "en_US").dateFromString("2024-02-29 12:00:00"),
                  Date(1709208000));
        EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm:ss", kFiveBehind, "en_US").dateFromString("2024-02-29 12:00:00"),
                  Date(1709226000));
    }
}

TEST(DateFormatter, DeviceZoneIsSettableAndUsedByDefault) {
    DeviceGuard guard(kFiveBehind);
    Date d = utc(2010, 1, 1, 2, 0, 0);
    // Zone and locale are left to the defaults, so this has to come after the guard.
    DateFormatter local("yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(local.stringFromDate(d), "2009-12-31 21:00:00");
    EXPECT_EQ(local.dateFromString("2009-12-31 21:00:00"), d);
    // Weekday and time of day as a client in that zone sees them: Thursday 21:00.
    DateParts p = Calendar::partsOf(d, TimeZone::device());
    EXPECT_EQ(p.weekday, 5);
    EXPECT_EQ(p.hour * 100 + p.minute, 2100);
}

// Writes the current moment, reads it back and expects to land within a second of it.
TEST(DateFormatter, RoundTripsTheHistoryPatterns) {
    Clock::useVirtual(1267679167.089);
    Date now = Date::now();
    for (const char* pattern : {"yyyyMMddHHmmssAA", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd'T'HH:mm:ss'Z'"}) {
        // The quoted 'Z' is plain text here, not a zone. The text therefore carries local time
        // five hours behind GMT, and leads back to the same moment only because the same formatter
        // reads it.
        DateFormatter f(pattern, kFiveBehind, "en_US");
        auto back = f.dateFromString(f.stringFromDate(now));
        ASSERT_TRUE(back) << pattern;
        // Two of the patterns drop the fraction, so up to a second may be lost; here it is 0.089.
        EXPECT_NEAR(back->secondsSince1970(), now.secondsSince1970(), 1.0) << pattern;
    }
    EXPECT_LT(Date::distantPast(), now);
    // The distance is about 6.34e10 seconds, the 1.27e9 since 1970 plus 6.21e10 before it.
    EXPECT_GT(now.timeIntervalSince(Date::distantPast()), 6e10);
}

// Every pattern the system writes with, in GMT and in fixed offsets: the texts it
// has always written, and each reads back to the same text.
TEST(DateFormatter, PatternsInUseWriteTheirTextsInFixedZones) {
    // The order is tied to the three columns of texts in each row below; a zone added or moved
    // here needs the same change in each row and in the loop bound.
    const TimeZone zones[] = {TimeZone::gmt(), kFiveBehind, TimeZone::forSecondsFromGmt(5 * 3600 + 1800)};
    // The moments sit next to day, month and year boundaries. 1709251199.999 is the last
    // millisecond of 29 February 2024 in GMT; it is still 18:59:59 that day five hours behind, and
    // already 05:29:59 on 1 March at +5:30. The seconds are cut, not rounded, so 59.999 writes 59,
    // while AA keeps the rest as 86399999 in GMT.
    struct Case {
        const char* pattern;
        double seconds;
        const char* texts[3];  // in the zones above
    } cases[] = {
        {"yyyy-MM-dd", 784887151, {"1994-11-15", "1994-11-15", "1994-11-15"}},
        {"yyyy-MM-dd", 1709251199.999, {"2024-02-29", "2024-02-29", "2024-03-01"}},
        {"yyyy-MM-dd", -1, {"1969-12-31", "1969-12-31", "1970-01-01"}},
        {"yyyy-MM-dd", 64092211200, {"4001-01-01", "4000-12-31", "4001-01-01"}},
        {"yyyy-MM-dd'T'HH:mm:ss'Z'", 784887151, {"1994-11-15T08:12:31Z", "1994-11-15T03:12:31Z", "1994-11-15T13:42:31Z"}},
        {"yyyy-MM-dd'T'HH:mm:ss'Z'", 1709251199.999,
         {"2024-02-29T23:59:59Z", "2024-02-29T18:59:59Z", "2024-03-01T05:29:59Z"}},
        {"yyyy-MM-dd'T'HH:mm:ss'Z'", -1, {"1969-12-31T23:59:59Z", "1969-12-31T18:59:59Z", "1970-01-01T05:29:59Z"}},
        {"yyyy-MM-dd'T'HH:mm:ss'Z'", 1267679167.089,
         {"2010-03-04T05:06:07Z", "2010-03-04T00:06:07Z", "2010-03-04T10:36:07Z"}},
        {"yyyy-MM-dd'T'HH:mm:ssz", 784887151,
         {"1994-11-15T08:12:31GMT", "1994-11-15T03:12:31GMT-5", "1994-11-15T13:42:31GMT+5:30"}},
        {"yyyy-MM-dd'T'HH:mm:ssz", -1, {"1969-12-31T23:59:59GMT", "1969-12-31T18:59:59GMT-5", "1970-01-01T05:29:59GMT+5:30"}},
        {"yyyy-MM-dd'T'HH:mm:ssz", 64092211200,
         {"4001-01-01T00:00:00GMT", "4000-12-31T19:00:00GMT-5", "4001-01-01T05:30:00GMT+5:30"}},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", 784887151,
         {"Tue, 15 Nov 1994 08:12:31 GMT", "Tue, 15 Nov 1994 03:12:31 GMT-5", "Tue, 15 Nov 1994 13:42:31 GMT+5:30"}},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", 1709251199.999,
         {"Thu, 29 Feb 2024 23:59:59 GMT", "Thu, 29 Feb 2024 18:59:59 GMT-5", "Fri, 01 Mar 2024 05:29:59 GMT+5:30"}},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", -1,
         {"Wed, 31 Dec 1969 23:59:59 GMT", "Wed, 31 Dec 1969 18:59:59 GMT-5", "Thu, 01 Jan 1970 05:29:59 GMT+5:30"}},
        {"EEE, dd MMM yyyy HH:mm:ss zzz", 64092211200,
         {"Mon, 01 Jan 4001 00:00:00 GMT", "Sun, 31 Dec 4000 19:00:00 GMT-5", "Mon, 01 Jan 4001 05:30:00 GMT+5:30"}},
        {"yyyy-MM-dd HH:mm:ss", 784887151, {"1994-11-15 08:12:31", "1994-11-15 03:12:31", "1994-11-15 13:42:31"}},
        {"yyyy-MM-dd HH:mm:ss", 1709251199.999, {"2024-02-29 23:59:59", "2024-02-29 18:59:59", "2024-03-01 05:29:59"}},
        {"yyyy-MM-dd HH:mm:ss", 1267679167.089, {"2010-03-04 05:06:07", "2010-03-04 00:06:07", "2010-03-04 10:36:07"}},
        {"yyyy-MM-dd HH:mm:ss", 64092211200, {"4001-01-01 00:00:00", "4000-12-31 19:00:00", "4001-01-01 05:30:00"}},
        {"yyyyMMddHHmmssAA", 784887151, {"1994111508123129551000", "1994111503123111551000", "1994111513423149351000"}},
        {"yyyyMMddHHmmssAA", 1709251199.999,
         {"2024022923595986399999", "2024022918595968399999", "2024030105295919799999"}},
        {"yyyyMMddHHmmssAA", -1, {"1969123123595986399000", "1969123118595968399000", "1970010105295919799000"}},
        {"yyyyMMddHHmmssAA", 1267679167.089, {"2010030405060718367089", "20100304000607367089", "2010030410360738167089"}},
        {"yyyyMMddHHmmssAA", 64092211200, {"4001010100000000", "4000123119000068400000", "4001010105300019800000"}},
    };
    for (const auto& c : cases) {
        for (int z = 0; z < 3; ++z) {
            SCOPED_TRACE(std::string(c.pattern) + " in " + zones[z].name());
            DateFormatter f(c.pattern, zones[z], "en_US");
            EXPECT_EQ(f.stringFromDate(Date(c.seconds)), c.texts[z]);
            auto back = f.dateFromString(c.texts[z]);
            ASSERT_TRUE(back);
            // Compares texts and not moments, because a pattern may lose part of the moment:
            // "1994-11-15" reads back as midnight, not as 08:12:31.
            EXPECT_EQ(f.stringFromDate(*back), c.texts[z]);
        }
    }
}

// Looks at the last second before and the first second after each change, in a zone with names in
// en_US (EST, EDT) and in one written as an offset (GMT+1, GMT+2).
TEST(TimeZone, DaylightSavingGivesTheRightHourOnBothSidesOfAChange) {
    struct Case {
        const TimeZone& zone;
        double seconds;
        const char* text;
        int offset;
        bool fieldsLeadBack;  // false: the first of two equal local times
    } cases[] = {
        {kBerlin, 1711846799, "2024-03-31 01:59:59 GMT+1", 3600, true},  // a second before the spring change
        {kBerlin, 1711846800, "2024-03-31 03:00:00 GMT+2", 7200, true},
        {kBerlin, 1729990799, "2024-10-27 02:59:59 GMT+2", 7200, false},  // and the autumn one
        {kBerlin, 1729990800, "2024-10-27 02:00:00 GMT+1", 3600, true},
        {kNewYork, 1710053999, "2024-03-10 01:59:59 EST", -18000, true},
        {kNewYork, 1710054000, "2024-03-10 03:00:00 EDT", -14400, true},
        {kNewYork, 1730613599, "2024-11-03 01:59:59 EDT", -14400, false},
        {kNewYork, 1730613600, "2024-11-03 01:00:00 EST", -18000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Date d(c.seconds);
        DateFormatter f("yyyy-MM-dd HH:mm:ss z", c.zone, "en_US");
        EXPECT_EQ(f.stringFromDate(d), c.text);
        EXPECT_EQ(c.zone.secondsFromGmt(d), c.offset);
        // The date and time take 19 characters and a space, so the zone's abbreviation starts at
        // position 20; the hour below is at 11.
        EXPECT_EQ(c.zone.abbreviation(d), std::string(c.text).substr(20));
        DateParts p = Calendar::partsOf(d, c.zone);
        EXPECT_EQ(p.hour, std::stoi(std::string(c.text).substr(11, 2)));
        // Fields alone name the later of two equal local times.
        EXPECT_EQ(Calendar::dateFrom(p, c.zone) == d, c.fieldsLeadBack);
        // Unlike the bare fields, the text names its offset, so both of two equal local times lead
        // back to their own moment.
        EXPECT_EQ(f.dateFromString(c.text), d);
    }
    // Local times the change skips or repeats.
    DateFormatter berlin("yyyy-MM-dd HH:mm:ss", kBerlin, "en_US");
    // Counted in the offset before the change, GMT+1, 02:30 is 01:30 GMT, half an hour after the
    // change at 1711846800.
    EXPECT_EQ(Calendar::dateFrom({2024, 3, 31, 2, 30, 0, 0, 0}, kBerlin), Date(1711848600));  // 03:30 summer time
    // Reading is strict where dateFrom rolls over: the ICU formatter is not lenient and refuses a
    // local time that never occurred.
    EXPECT_FALSE(berlin.dateFromString("2024-03-31 02:30:00"));
    EXPECT_EQ(Calendar::dateFrom({2024, 10, 27, 2, 30, 0, 0, 0}, kBerlin), Date(1729992600));  // the later 02:30
    EXPECT_EQ(berlin.dateFromString("2024-10-27 02:30:00"), Date(1729992600));
    // A zone named in the text picks the side.
    DateFormatter answers("EEE, dd MMM yyyy HH:mm:ss zzz", kBerlin, "en_US");
    // The formatter's own zone, Berlin, plays no part here. 01:00 EDT is 05:00 GMT and 01:00 EST
    // is 06:00 GMT, so the two moments are 3600 seconds apart.
    EXPECT_EQ(answers.dateFromString("Sun, 03 Nov 2024 01:00:00 EDT"), Date(1730610000));
    EXPECT_EQ(answers.dateFromString("Sun, 03 Nov 2024 01:00:00 EST"), Date(1730613600));
}

TEST(TimeZone, NamesAndAbbreviations) {
    const Date winter(1705320000), summer(1720958400);  // mid-January and mid-July 2024
    struct Case {
        std::optional<TimeZone> zone;
        // No name means the lookup has to fail; the offsets of such a row are not looked at.
        std::optional<std::string> name;
        int winterOffset, summerOffset;
    } cases[] = {
        {TimeZone::withName("Europe/Berlin"), "Europe/Berlin", 3600, 7200},
        {TimeZone::withName("UTC"), "UTC", 0, 0},
        {TimeZone::withName("Nowhere/Land"), std::nullopt, 0, 0},
        {TimeZone::withName(""), std::nullopt, 0, 0},
        {TimeZone::withAbbreviation("GMT"), "GMT", 0, 0},
        {TimeZone::withAbbreviation("EST"), "America/New_York", -18000, -14400},
        {TimeZone::withAbbreviation("PDT"), "America/Los_Angeles", -28800, -25200},
        {TimeZone::withAbbreviation("GMT+05:30"), "GMT+05:30", 19800, 19800},
        {TimeZone::withAbbreviation("UTC-0330"), "GMT-03:30", -12600, -12600},
        {TimeZone::withAbbreviation("GMT+19"), std::nullopt, 0, 0},
        {TimeZone::withAbbreviation("CET"), std::nullopt, 0, 0},
        {TimeZone::forSecondsFromGmt(-5 * 3600), "GMT-05:00", -18000, -18000},
    };
    // An abbreviation can stand for a whole zone: EST yields America/New_York, whose summer offset
    // is -14400, not a fixed -18000. Offset forms come back under one spelling, so "UTC-0330" is
    // named "GMT-03:30", and 3 h 30 min make 12600 seconds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("(none)"));
        ASSERT_EQ(c.zone.has_value(), c.name.has_value());
        if (!c.zone) continue;
        EXPECT_EQ(c.zone->name(), *c.name);
        EXPECT_EQ(c.zone->secondsFromGmt(winter), c.winterOffset);
        EXPECT_EQ(c.zone->secondsFromGmt(summer), c.summerOffset);
        // A zone's name has to find an equal zone again, fixed offsets included, so that a name
        // alone is enough to store one.
        EXPECT_EQ(*TimeZone::withName(c.zone->name()), *c.zone);
    }
    EXPECT_EQ(TimeZone::withAbbreviation("EST")->abbreviation(summer), "EDT");
    // Asks for the abbreviation at the current moment, which is harmless in a test because a fixed
    // offset does not depend on the date.
    EXPECT_EQ(TimeZone::forSecondsFromGmt(5 * 3600 + 1800).abbreviation(), "GMT+5:30");
    // Both are at offset 0 all year, yet they differ; == does not answer whether two zones show
    // the same time.
    EXPECT_FALSE(TimeZone::gmt() == *TimeZone::withName("UTC"));
}

TEST(TimeZone, DeviceZoneFollowsTzUnlessOneIsSet) {
    TzGuard tz;
    const Date d(1720958400);  // 2024-07-14 12:00 GMT
    // Asks for the device's zone on each call, so every check sees the setting in force at that
    // point. The locale is fixed because "EDT" is its name for the zone.
    auto localTime = [&] { return DateFormatter("HH:mm zzz", TimeZone::device(), "en_US").stringFromDate(d); };
    tz.set("Europe/Berlin");
    EXPECT_EQ(TimeZone::device().name(), "Europe/Berlin");
    EXPECT_EQ(localTime(), "14:00 GMT+2");
    // Nothing is reset between the two values: device() has to notice the changed variable by
    // itself.
    tz.set("America/New_York");
    EXPECT_EQ(TimeZone::device().name(), "America/New_York");
    EXPECT_EQ(localTime(), "08:00 EDT");
    // A zone set for the device wins until it is reset.
    TimeZone::setDevice(kBerlin);
    // TZ still names New York here, so 14:00 instead of 08:00 shows that the set zone comes first.
    EXPECT_EQ(localTime(), "14:00 GMT+2");
    TimeZone::setDeviceToSystem();
    EXPECT_EQ(localTime(), "08:00 EDT");
    // A TZ that names no zone of the database leaves the device in GMT.
    tz.set("Nowhere/Land");
    EXPECT_EQ(TimeZone::device(), TimeZone::gmt());
}

// Dates far outside the calendar (or no number at all) are written at its edge,
// in the formatter's zone, instead of wrapping around.
TEST(DateFormatter, DatesOutsideTheCalendarAreWrittenAtItsEdge) {
    const double inf = std::numeric_limits<double>::infinity();
    // The edges are local: year 10000 begins at 253402300800 in GMT but 18000 seconds later five
    // hours behind. That moment is therefore moved back to 23:59:59 in the first column and
    // written as it is, 19:00:00, in the second. A moment past the end becomes the end less one
    // whole second, hence .000, while 253402300799.5 is still inside and keeps its .500. NaN fails
    // the comparison with the first moment and is written as that one.
    struct Case {
        double seconds;
        const char* gmt;
        const char* fiveBehind;
    } cases[] = {
        {1e18, "9999-12-31 23:59:59.000 AD", "9999-12-31 23:59:59.000 AD"},
        {-1e18, "0001-01-01 00:00:00.000 AD", "0001-01-01 00:00:00.000 AD"},
        {inf, "9999-12-31 23:59:59.000 AD", "9999-12-31 23:59:59.000 AD"},
        {-inf, "0001-01-01 00:00:00.000 AD", "0001-01-01 00:00:00.000 AD"},
        {std::nan(""), "0001-01-01 00:00:00.000 AD", "0001-01-01 00:00:00.000 AD"},
        // The last and first moments inside stay as they are.
        {253402300799.5, "9999-12-31 23:59:59.500 AD", "9999-12-31 18:59:59.500 AD"},
        {-62135596800, "0001-01-01 00:00:00.000 AD", "0001-01-01 00:00:00.000 AD"},
        {-62135596800 + 5 * 3600, "0001-01-01 05:00:00.000 AD", "0001-01-01 00:00:00.000 AD"},
        {253402300800, "9999-12-31 23:59:59.000 AD", "9999-12-31 19:00:00.000 AD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm:ss.SSS G", TimeZone::gmt(), "en_US").stringFromDate(Date(c.seconds)),
                  c.gmt);
        EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm:ss.SSS G", kFiveBehind, "en_US").stringFromDate(Date(c.seconds)),
                  c.fiveBehind);
    }
    // A zone with rules has its edges in its own local time too.
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm:ss", kBerlin, "en_US").stringFromDate(Date(-1e18)), "0001-01-01 00:00:00");
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm:ss", kBerlin, "en_US").stringFromDate(Date(1e18)), "9999-12-31 23:59:59");
}

TEST(DateFormatter, DeviceLocaleNamesUnlessTheCallerFixesOne) {
    DeviceGuard guard(TimeZone::gmt());
    const Date d(784887151);
    ASSERT_TRUE(Locale::setDevice("de_DE"));
    EXPECT_EQ(Locale::device(), "de_DE");
    EXPECT_EQ(DateFormatter("EEEE, d. MMMM yyyy").stringFromDate(d), "Dienstag, 15. November 1994");
    // The pattern has no time of day, so the result is midnight GMT, 29551 seconds (08:12:31)
    // before d.
    EXPECT_EQ(DateFormatter("EEEE, d. MMMM yyyy").dateFromString("Dienstag, 15. November 1994"), Date(784857600));
    EXPECT_EQ(DateFormatter("EEEE, d. MMMM yyyy", TimeZone::gmt(), "en_US").stringFromDate(d),
              "Tuesday, 15. November 1994");
    // A hyphen is accepted, but the locale is kept with an underscore, as the check for "fr_FR"
    // below shows.
    ASSERT_TRUE(Locale::setDevice("fr-FR"));
    EXPECT_EQ(DateFormatter("EEE d MMM").stringFromDate(d), "mar. 15 nov.");
    // No locale data: the device keeps its locale.
    EXPECT_FALSE(Locale::setDevice("xx_YY"));
    EXPECT_FALSE(Locale::setDevice(""));
    EXPECT_EQ(Locale::device(), "fr_FR");
    Locale::setDeviceToSystem();
    EXPECT_NE(Locale::device(), "fr_FR");
}

// Formatters on several threads while the device's zone changes under them.
TEST(DateFormatter, ThreadsWriteAndReadAtTheSameTime) {
    DeviceGuard guard(TimeZone::gmt());
    std::atomic<bool> stop{false};
    // The threads only count mismatches; the test's own thread checks the total once they have
    // finished.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs; the
        // counter is shared by reference.
        threads.emplace_back([&, t] {
            const TimeZone zone = TimeZone::forSecondsFromGmt(t * 3600);
            // Hours run from 08 to 11 for the four zones, so only the first two need a leading
            // zero; offset 0 is written "GMT" without a number.
            const std::string expected = "Tue, 15 Nov 1994 " + std::string(t < 2 ? "0" : "") +
                                         std::to_string(8 + t) + ":12:31 " + (t ? "GMT+" + std::to_string(t) : "GMT");
            for (int i = 0; i < 300; ++i) {
                DateFormatter answers("EEE, dd MMM yyyy HH:mm:ss zzz", TimeZone::device(), "en_US");
                // The device's zone may be any of those set meanwhile, but the GMT in the text
                // decides, so the moment is fixed. A failed read compares unequal as well and is
                // counted.
                if (answers.dateFromString("Tue, 15 Nov 1994 08:12:31 GMT") != Date(784887151)) ++wrong;
                if (DateFormatter("EEE, dd MMM yyyy HH:mm:ss zzz", zone, "en_US").stringFromDate(Date(784887151)) !=
                    expected)
                    ++wrong;
                // Zone and locale come from the device at this instant, so the moment cannot be
                // foretold; only a successful read is asked for.
                if (!DateFormatter("yyyy-MM-dd HH:mm:ss").dateFromString("2024-02-29 12:00:00")) ++wrong;
            }
        });
    }
    // Switches zone and locale while the threads make formatters from them.
    for (int i = 0; i < 200; ++i) {
        TimeZone::setDevice(i % 2 ? kBerlin : kNewYork);
        Locale::setDevice(i % 2 ? "en_US" : "en_GB");
    }
    // Joining comes before the count is read and before the guard resets the device; destroying a
    // thread that is still joinable would end the process.
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
}
