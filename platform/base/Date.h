#pragma once
#include <compare>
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
    static constexpr Date distantFuture() { return Date(64092211200.0); }   // 4001-01-01

    constexpr double secondsSince1970() const { return _s; }
    // Seconds from `other` to this date (negative when this one is earlier).
    constexpr double timeIntervalSince(Date other) const { return _s - other._s; }
    constexpr Date addingSeconds(double s) const { return Date(_s + s); }

    constexpr auto operator<=>(const Date&) const = default;

private:
    double _s = 0.0;
};

// A fixed offset from GMT with its abbreviation. Zones have no daylight saving.
class TimeZone {
public:
    TimeZone() = default;  // GMT
    static TimeZone gmt() { return {}; }
    // `seconds` east of GMT (negative: behind GMT); named "GMT+hh:mm".
    static TimeZone forSecondsFromGmt(int seconds);
    // "GMT", "UTC", "UT", "Z", the US zone abbreviations (EST, EDT, CST, CDT, MST, MDT,
    // PST, PDT) and "GMT+hh:mm" / "GMT-hh" forms; none for anything else.
    static std::optional<TimeZone> withAbbreviation(std::string_view abbreviation);

    // The device's current zone: GMT until a host or test sets another one.
    static TimeZone device();
    static void setDevice(const TimeZone& zone);

    int secondsFromGmt() const { return _offset; }
    // "GMT" for GMT, the given abbreviation, else the "GMT+5:30" / "GMT-5" form.
    const std::string& abbreviation() const { return _abbreviation; }

    bool operator==(const TimeZone& o) const { return _offset == o._offset; }

private:
    TimeZone(int offset, std::string abbreviation) : _offset(offset), _abbreviation(std::move(abbreviation)) {}
    int _offset = 0;
    std::string _abbreviation = "GMT";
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
    static Date dateFrom(const DateParts& parts, const TimeZone& zone);
    // Days from 1970-01-01 to the given civil date (negative before it).
    static long long daysFromCivil(long long year, int month, int day);
};

}  // namespace platform::base
