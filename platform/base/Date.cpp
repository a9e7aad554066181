#include "platform/base/Date.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "platform/base/Clock.h"

namespace platform::base {

namespace {
struct DeviceZone {
    std::mutex mutex;
    TimeZone zone;
};
DeviceZone& deviceZone() {
    static auto* z = new DeviceZone();
    return *z;
}

std::string offsetName(int seconds) {
    if (seconds == 0) return "GMT";
    int a = std::abs(seconds);
    int h = a / 3600, m = (a % 3600) / 60;
    std::string s = seconds < 0 ? "GMT-" : "GMT+";
    s += std::to_string(h);
    if (m) s += (m < 10 ? ":0" : ":") + std::to_string(m);
    return s;
}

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

long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

Date Date::now() { return Date(Clock::secondsSince1970()); }

TimeZone TimeZone::forSecondsFromGmt(int seconds) { return TimeZone(seconds, offsetName(seconds)); }

std::optional<TimeZone> TimeZone::withAbbreviation(std::string_view a) {
    struct Known {
        const char* name;
        int hours;
    };
    static const Known known[] = {{"GMT", 0},  {"UTC", 0},  {"UT", 0},   {"Z", 0},    {"EST", -5}, {"EDT", -4},
                                  {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    for (const auto& k : known)
        if (a == k.name) return TimeZone(k.hours * 3600, k.name);
    // "GMT+h", "GMT-hh", "GMT+hh:mm", "GMT+hhmm" (also UTC...)
    std::string_view rest;
    if (a.size() > 3 && (a.substr(0, 3) == "GMT" || a.substr(0, 3) == "UTC")) rest = a.substr(3);
    else return std::nullopt;
    if (rest.empty() || (rest[0] != '+' && rest[0] != '-')) return std::nullopt;
    int sign = rest[0] == '-' ? -1 : 1;
    std::size_t i = 1;
    int h = 0, m = 0;
    std::size_t start = i;
    if (!readDigits(rest, i, 4, h)) return std::nullopt;
    std::size_t digits = i - start;
    if (digits > 2) {  // hhmm
        if (digits != 4) return std::nullopt;
        m = h % 100;
        h /= 100;
    } else if (i < rest.size() && rest[i] == ':') {
        ++i;
        std::size_t ms = i;
        if (!readDigits(rest, i, 2, m) || i - ms != 2) return std::nullopt;
    }
    if (i != rest.size() || h > 18 || m > 59) return std::nullopt;
    return forSecondsFromGmt(sign * (h * 3600 + m * 60));
}

TimeZone TimeZone::device() {
    auto& d = deviceZone();
    std::lock_guard lock(d.mutex);
    return d.zone;
}

void TimeZone::setDevice(const TimeZone& zone) {
    auto& d = deviceZone();
    std::lock_guard lock(d.mutex);
    d.zone = zone;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long Calendar::daysFromCivil(long long y, int m, int d) {
    y -= m <= 2;
    long long era = floorDiv(y, 400);
    long long yoe = y - era * 400;
    long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DateParts Calendar::partsOf(Date date, const TimeZone& zone) {
    // Whole microseconds first, so that 0.089 s stored as 0.08899999 reads 89 ms.
    long long micros = std::llround((date.secondsSince1970() + zone.secondsFromGmt()) * 1e6);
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
    long long month0 = p.month - 1;
    long long year = p.year + floorDiv(month0, 12);
    int month = static_cast<int>(month0 - floorDiv(month0, 12) * 12) + 1;
    long long days = daysFromCivil(year, month, 1) + (p.day - 1);
    double secs = static_cast<double>(days) * 86400.0 + p.hour * 3600.0 + p.minute * 60.0 + p.second +
                  p.millisecond / 1000.0;
    return Date(secs - zone.secondsFromGmt());
}

}  // namespace platform::base
