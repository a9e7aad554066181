#pragma once
#include <compare>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::base {

// A moment: seconds since 1970-01-01 00:00:00 UTC (fractions allowed).
class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(double secondsSince1970) : _s(secondsSince1970) {}

    // The current moment of the process clock (virtual in tests).
    static Date now();
    static constexpr Date distantPast() { return Date(-62135769600.0); }    // 0001-01-01

    constexpr double secondsSince1970() const { return _s; }
    // Seconds from `other` to this date (negative when this one is earlier).
    constexpr double timeIntervalSince(Date other) const { return _s - other._s; }
    constexpr Date addingSeconds(double s) const { return Date(_s + s); }

    constexpr auto operator<=>(const Date&) const = default;

private:
    double _s = 0.0;
};

namespace detail {
struct ZoneRules;
}

// A zone of the tz database (with its daylight saving rules) or a fixed offset
// from GMT. Copies share one immutable set of rules, so any thread may use them.
class TimeZone {
public:
    TimeZone();  // GMT
    static TimeZone gmt();
    // `seconds` east of GMT (negative: behind GMT, both within a day); named "GMT+hh:mm".
    static TimeZone forSecondsFromGmt(int seconds);
    // A tz database name ("Europe/Berlin", "UTC") or a "GMT+hh:mm" form; none for
    // a name the database does not know.
    static std::optional<TimeZone> withName(std::string_view name);
    // "GMT", "UTC", "UT", "Z", the US zone abbreviations (EST, EDT, CST, CDT, MST, MDT,
    // PST, PDT: their zones, with daylight saving) and "GMT+hh:mm" / "GMT-hh" forms;
    // none for anything else.
    static std::optional<TimeZone> withAbbreviation(std::string_view abbreviation);

    // The device's current zone: the one set, else the system's (the TZ
    // environment when it names a zone, else the machine's).
    static TimeZone device();
    static void setDevice(const TimeZone& zone);
    // Back to the system's zone (as a fresh run starts).
    static void setDeviceToSystem();

    // The tz database name, or "GMT+hh:mm" for a fixed offset.
    const std::string& name() const;
    // Offset and abbreviation at a moment ("GMT", "EST", "EDT", else "GMT+5:30" /
    // "GMT-5"); without one, at the current moment.
    int secondsFromGmt(Date date) const;
    int secondsFromGmt() const;
    std::string abbreviation(Date date) const;
    std::string abbreviation() const;

    bool operator==(const TimeZone& o) const;

private:
    explicit TimeZone(std::shared_ptr<const detail::ZoneRules> rules) : _rules(std::move(rules)) {}
    std::shared_ptr<const detail::ZoneRules> _rules;
    friend const detail::ZoneRules& rulesOf(const TimeZone& zone);
};

// A moment split into Gregorian calendar fields in some zone.
struct DateParts {
    int year = 1970;
    int month = 1;       // 1-12
    int day = 1;         // 1-31
    int hour = 0;        // 0-23
    int minute = 0;
    int second = 0;
    int millisecond = 0; // 0-999
    int weekday = 5;     // 1 Sunday ... 7 Saturday
};

// The proleptic Gregorian calendar.
class Calendar {
public:
    static DateParts partsOf(Date date, const TimeZone& zone);
    // The moment of the given fields in the zone (weekday ignored); fields out of range
    // roll over the way a normalising calendar does (month 13 is January next year).
    // A local time skipped by a change to daylight saving counts in the offset before
    // the change (02:30 becomes 03:30); a repeated one is its later occurrence.
    static Date dateFrom(const DateParts& parts, const TimeZone& zone);
    // Days from 1970-01-01 to the given civil date (negative before it).
    static long long daysFromCivil(long long year, int month, int day);
};

}  // namespace platform::base
