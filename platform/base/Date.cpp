/*
 * Turns moments into calendar fields and back, in time zones whose rules come from ICU. A TimeZone
 * shares an immutable ZoneRules, so copies are cheap and equality can go by name. Day counts use
 * integer arithmetic of their own, and ICU is asked only for the offset at a moment. The device
 * zone is process-wide state behind a mutex: a chosen zone wins, otherwise the system's is used.
 */
#include "platform/base/Date.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include <unicode/basictz.h>
#include <unicode/simpletz.h>

#include "platform/base/Clock.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/Format.h"
#include "platform/base/IcuZone.h"
#include "platform/base/ResetRegistry.h"

namespace platform::base {

namespace {
using detail::ZoneRules;

// Takes over the zone and keeps its ICU id as the name. The id must be read before the zone is
// moved into the rules.
std::shared_ptr<const ZoneRules> rulesFor(std::unique_ptr<icu::TimeZone> zone) {
    auto rules = std::make_shared<ZoneRules>();
    icu::UnicodeString id;
    zone->getID(id);
    rules->name = fromIcu(id);
    rules->zone = std::move(zone);
    return rules;
}

const std::shared_ptr<const ZoneRules>& gmtRules() {
    // Allocated once and never deleted, so GMT zones stay usable even while other statics are
    // being destroyed.
    static const auto* rules = new std::shared_ptr<const ZoneRules>(
        rulesFor(std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("GMT"))));
    return *rules;
}

// A name the tz database knows; ICU answers an unknown one with its "unknown" zone.
std::optional<std::unique_ptr<icu::TimeZone>> knownZone(std::string_view name) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toIcu(name)));
    if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
    return zone;
}

// ICU's range of moments is about +-5.8 million years; offsets far outside the
// calendar are those at its edge.
double offsetLookupMillis(double seconds) {
    if (std::isnan(seconds)) return 0.0;
    return std::clamp(seconds * 1000.0, -1e17, 1e17);
}

// Reads up to maxDigits digits from position i, leaving i on the first character not taken; false
// means there was no digit at all. The limit also keeps the int from overflowing.
bool readDigits(std::string_view s, std::size_t& i, int maxDigits, int& out) {
    int n = 0, v = 0;
    while (i < s.size() && n < maxDigits && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        ++i;
        ++n;
    }
    out = v;
    return n > 0;
}

// Rounds towards minus infinity where C++ division rounds towards zero: -1 / 86400 is 0, but one
// second before 1970 belongs to day -1. The divisors used here are positive.
long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The zone of the TZ environment or of the machine; GMT when neither names one
// the tz database knows.
TimeZone systemZone() {
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    if (!host || *host == icu::TimeZone::getUnknown()) return TimeZone::gmt();
    icu::UnicodeString id, canonical;
    UBool isSystemId = false;
    UErrorCode status = U_ZERO_ERROR;
    host->getID(id);
    icu::TimeZone::getCanonicalID(id, canonical, isSystemId, status);
    // A host zone that ICU knows only as a custom offset has no database id, so GMT serves
    // instead. Past this check the name is known and withName has a value to give.
    if (U_FAILURE(status) || !isSystemId) return TimeZone::gmt();
    return *TimeZone::withName(fromIcu(id));
}

// The mutex guards every field. system is a cache that holds only for the TZ value kept in
// systemTz.
struct DeviceZone {
    std::mutex mutex;
    std::optional<TimeZone> chosen;
    std::optional<TimeZone> system;
    // The TZ value the system zone was read under (none: TZ unset).
    std::optional<std::string> systemTz;
};
DeviceZone& deviceZone() {
    // The zone a run chose goes with it; what the system's is stays known.
    static auto* z = withReset(new DeviceZone(), ResetLayer::Base, "device zone", [](DeviceZone& z) {
        std::lock_guard lock(z.mutex);
        z.chosen.reset();
    });
    return *z;
}
}  // namespace

const detail::ZoneRules& rulesOf(const TimeZone& zone) { return *zone._rules; }

Date Date::now() { return Date(Clock::secondsSince1970()); }

TimeZone::TimeZone() : _rules(gmtRules()) {}

TimeZone TimeZone::gmt() { return {}; }

TimeZone TimeZone::forSecondsFromGmt(int seconds) {
    // Zero shares the GMT rules; a zone named "GMT+00:00" would not compare equal to gmt().
    if (seconds == 0) return gmt();
    seconds = std::clamp(seconds, -86399, 86399);  // offsets stay within a day
    int a = std::abs(seconds);
    // ICU's form of a custom zone's name; seconds only when there are some, so
    // that two different offsets never share a name.
    std::string name = format("GMT%c%02d:%02d", seconds < 0 ? '-' : '+', a / 3600, a % 3600 / 60);
    // -19800 gives "GMT-05:30" and 3661 gives "GMT+01:01:01". Equality goes by name, so the
    // seconds must show.
    if (a % 60) name += format(":%02d", a % 60);
    return TimeZone(rulesFor(std::make_unique<icu::SimpleTimeZone>(seconds * 1000, toIcu(name))));
}

std::optional<TimeZone> TimeZone::withName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    auto zone = knownZone(name);
    if (!zone) return std::nullopt;
    return TimeZone(rulesFor(std::move(*zone)));
}

std::optional<TimeZone> TimeZone::withAbbreviation(std::string_view a) {
    struct Known {
        const char* abbreviation;
        const char* name;
    };
    static const Known known[] = {
        {"GMT", "GMT"},
        {"UTC", "UTC"},
        {"UT", "GMT"},
        {"Z", "GMT"},
        {"EST", "America/New_York"},
        {"EDT", "America/New_York"},
        {"CST", "America/Chicago"},
        {"CDT", "America/Chicago"},
        {"MST", "America/Denver"},
        {"MDT", "America/Denver"},
        {"PST", "America/Los_Angeles"},
        {"PDT", "America/Los_Angeles"},
    };
    // Summer and standard abbreviations give the same full zone, not a fixed offset: "EDT" asked
    // about a January date answers with winter time.
    for (const auto& k : known)
        if (a == k.abbreviation) return k.name == std::string_view("GMT") ? gmt() : withName(k.name);
    // "GMT+h", "GMT-hh", "GMT+hh:mm", "GMT+hhmm" (also UTC...)
    std::string_view rest;
    if (a.size() > 3 && (a.substr(0, 3) == "GMT" || a.substr(0, 3) == "UTC")) rest = a.substr(3);
    else return std::nullopt;
    if (rest.empty() || (rest[0] != '+' && rest[0] != '-')) return std::nullopt;
    int sign = rest[0] == '-' ? -1 : 1;
    std::size_t i = 1;
    int h = 0, m = 0;
    std::size_t start = i;
    // Takes up to four digits and tells the forms apart by their count: "0530" reads as 530 in
    // four digits, hence 5 hours and 30 minutes. Three digits could be split two ways and are
    // refused.
    if (!readDigits(rest, i, 4, h)) return std::nullopt;
    std::size_t digits = i - start;
    if (digits > 2) {  // hhmm
        if (digits != 4) return std::nullopt;
        m = h % 100;
        h /= 100;
    } else if (i < rest.size() && rest[i] == ':') {
        ++i;
        std::size_t ms = i;
        // Minutes after a colon need exactly two digits, so "+5:3" is refused.
        if (!readDigits(rest, i, 2, m) || i - ms != 2) return std::nullopt;
    }
    // Leftover characters refuse the whole text, so nothing is read in part. The largest offset
    // accepted is 18:59.
    if (i != rest.size() || h > 18 || m > 59) return std::nullopt;
    return forSecondsFromGmt(sign * (h * 3600 + m * 60));
}

TimeZone TimeZone::device() {
    auto& d = deviceZone();
    std::lock_guard lock(d.mutex);
    if (d.chosen) return *d.chosen;
    const char* tz = std::getenv("TZ");
    std::optional<std::string> now = tz ? std::optional<std::string>(tz) : std::nullopt;
    // TZ is compared on each call, so a change to it takes effect at once, while an unchanged
    // value spares the host lookup. Unset and empty count as different values.
    if (!d.system || now != d.systemTz) {
        d.system = systemZone();
        d.systemTz = std::move(now);
    }
    return *d.system;
}

void TimeZone::setDevice(const TimeZone& zone) {
    auto& d = deviceZone();
    std::lock_guard lock(d.mutex);
    d.chosen = zone;
}

void TimeZone::setDeviceToSystem() {
    auto& d = deviceZone();
    std::lock_guard lock(d.mutex);
    d.chosen.reset();
}

const std::string& TimeZone::name() const { return _rules->name; }

int TimeZone::secondsFromGmt(Date date) const {
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The moment is given in UTC (false), and raw and dst come back in milliseconds. New York in
    // summer: -18000000 + 3600000 gives -14400 s. On failure the standard offset alone is used.
    _rules->zone->getOffset(offsetLookupMillis(date.secondsSince1970()), false, raw, dst, status);
    if (U_FAILURE(status)) return _rules->zone->getRawOffset() / 1000;
    return (raw + dst) / 1000;
}

int TimeZone::secondsFromGmt() const { return secondsFromGmt(Date::now()); }

std::string TimeZone::abbreviation(Date date) const {
    // What the pattern letter z writes, so that both always agree.
    return DateFormatter("z", *this, "en_US").stringFromDate(date);
}

std::string TimeZone::abbreviation() const { return abbreviation(Date::now()); }

// A name stands for one set of rules: the database's, or a fixed offset.
bool TimeZone::operator==(const TimeZone& o) const { return _rules == o._rules || _rules->name == o._rules->name; }

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long Calendar::daysFromCivil(long long y, int m, int d) {
    // Years start in March here, which puts the leap day last. 1970-01-01 counts in year 1969: era
    // 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    long long era = floorDiv(y, 400);
    long long yoe = y - era * 400;
    long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DateParts Calendar::partsOf(Date date, const TimeZone& zone) {
    // Whole microseconds first, so that 0.089 s stored as 0.08899999 reads 89 ms.
    long long micros = std::llround((date.secondsSince1970() + zone.secondsFromGmt(date)) * 1e6);
    // Floors keep the parts in range before 1970: -0.5 s is second -1 plus 500 ms, thus day -1 at
    // 23:59:59.500.
    long long secs = floorDiv(micros, 1000000);
    int millis = static_cast<int>((micros - secs * 1000000) / 1000);
    long long days = floorDiv(secs, 86400);
    long long inDay = secs - days * 86400;

    DateParts p;
    p.hour = static_cast<int>(inDay / 3600);
    p.minute = static_cast<int>(inDay % 3600 / 60);
    p.second = static_cast<int>(inDay % 60);
    p.millisecond = millis;
    // 1970-01-01 was a Thursday (5).
    p.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7) + 1;

    // The inverse of daysFromCivil, again with years from March and mp 0 for March. Day 0 gives
    // doe 135080, yoe 369, doy 306 and mp 10, so January 1, and the year steps from 1969 to 1970.
    long long z = days + 719468;
    long long era = floorDiv(z, 146097);
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    p.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    p.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    p.year = static_cast<int>(y + (p.month <= 2));
    return p;
}

Date Calendar::dateFrom(const DateParts& p, const TimeZone& zone) {
    // Months outside 1 to 12 carry into the year: month 14 of 2025 is February 2026, and month 0
    // is December of the year before.
    long long month0 = p.month - 1;
    long long year = p.year + floorDiv(month0, 12);
    int month = static_cast<int>(month0 - floorDiv(month0, 12) * 12) + 1;
    // Days are counted on from the first of the month, so day 0 is the last day of the month
    // before and February 30 runs into March.
    long long days = daysFromCivil(year, month, 1) + (p.day - 1);
    double local = static_cast<double>(days) * 86400.0 + p.hour * 3600.0 + p.minute * 60.0 + p.second +
                   p.millisecond / 1000.0;
    // The choices ICU's own calendar makes by default.
    const icu::TimeZone& z = *rulesOf(zone).zone;
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // A local time skipped in spring takes the offset before the change: 02:30 in New York becomes
    // 03:30 summer time. One that occurs twice in autumn takes the later offset, standard time.
    if (auto* basic = dynamic_cast<const icu::BasicTimeZone*>(&z))
        basic->getOffsetFromLocal(offsetLookupMillis(local), UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_LATTER, raw, dst,
                                  status);
    else
        z.getOffset(offsetLookupMillis(local), true, raw, dst, status);
    if (U_FAILURE(status)) raw = z.getRawOffset(), dst = 0;
    return Date(local - (raw + dst) / 1000.0);
}

}  // namespace platform::base
