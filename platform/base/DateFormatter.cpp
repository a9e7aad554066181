#include "platform/base/DateFormatter.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/base/Text.h"

namespace platform::base {

namespace {

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

using Token = detail::DateToken;

bool isPatternLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::vector<Token> tokenize(std::string_view p) {
    std::vector<Token> out;
    auto addLiteral = [&](std::string_view s) {
        if (!out.empty() && out.back().letter == 0) out.back().literal += s;
        else out.push_back({0, 0, std::string(s)});
    };
    for (std::size_t i = 0; i < p.size();) {
        char c = p[i];
        if (c == '\'') {
            if (i + 1 < p.size() && p[i + 1] == '\'') {
                addLiteral("'");
                i += 2;
                continue;
            }
            std::string lit;
            ++i;
            while (i < p.size()) {
                if (p[i] == '\'') {
                    if (i + 1 < p.size() && p[i + 1] == '\'') {
                        lit += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                lit += p[i++];
            }
            addLiteral(lit);
        } else if (isPatternLetter(c)) {
            std::size_t j = i;
            while (j < p.size() && p[j] == c) ++j;
            out.push_back({c, static_cast<int>(j - i), {}});
            i = j;
        } else {
            addLiteral(std::string_view(&p[i], 1));
            ++i;
        }
    }
    return out;
}

std::string pad(long long v, int width) {
    bool neg = v < 0;
    std::string d = std::to_string(neg ? -v : v);
    if (static_cast<int>(d.size()) < width) d.insert(0, width - d.size(), '0');
    return neg ? "-" + d : d;
}

std::string offsetText(int seconds, bool colon, bool zForZero) {
    if (seconds == 0 && zForZero) return "Z";
    int a = std::abs(seconds);
    std::string s = seconds < 0 ? "-" : "+";
    s += pad(a / 3600, 2);
    if (colon) s += ":";
    s += pad(a % 3600 / 60, 2);
    return s;
}

bool isNumericLetter(char c) {
    switch (c) {
        case 'y': case 'd': case 'H': case 'h': case 'K': case 'k': case 'm': case 's': case 'S': case 'A':
            return true;
        default:
            return false;
    }
}
bool isNumericToken(const Token& t) { return t.letter && (isNumericLetter(t.letter) || (t.letter == 'M' && t.count <= 2)); }

// Case-insensitive match of one of `names` (full or its first three letters) at `i`.
int matchName(std::string_view s, std::size_t& i, const char* const* names, int n, bool full, bool abbreviated) {
    int best = -1;
    std::size_t bestLen = 0;
    for (int k = 0; k < n; ++k) {
        std::string_view name = names[k];
        for (int form = 0; form < 2; ++form) {
            if ((form == 0 && !full) || (form == 1 && !abbreviated)) continue;
            std::string_view cand = form == 0 ? name : name.substr(0, 3);
            if (cand.size() > bestLen && s.size() - i >= cand.size() && equalsIgnoringCase(s.substr(i, cand.size()), cand)) {
                best = k;
                bestLen = cand.size();
            }
        }
    }
    if (best >= 0) i += bestLen;
    return best;
}

std::optional<TimeZone> parseZone(std::string_view s, std::size_t& i) {
    std::size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) {  // -0500, -05:00, -05
        std::size_t k = j + 1;
        std::string digits;
        while (k < s.size() && ((s[k] >= '0' && s[k] <= '9') || s[k] == ':')) digits += s[k++];
        std::string_view d = digits;
        auto z = TimeZone::withAbbreviation(std::string("GMT") + s[j] + std::string(d));
        if (!z) return std::nullopt;
        i = k;
        return z;
    }
    while (j < s.size() && ((s[j] >= 'A' && s[j] <= 'Z') || (s[j] >= 'a' && s[j] <= 'z'))) ++j;
    if (j == i) return std::nullopt;
    std::size_t k = j;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) {
        ++k;
        while (k < s.size() && ((s[k] >= '0' && s[k] <= '9') || s[k] == ':')) ++k;
    }
    // Longest form first: "GMT-05:00", then the bare abbreviation.
    if (k > j)
        if (auto z = TimeZone::withAbbreviation(s.substr(i, k - i))) {
            i = k;
            return z;
        }
    if (auto z = TimeZone::withAbbreviation(s.substr(i, j - i))) {
        i = j;
        return z;
    }
    return std::nullopt;
}

}  // namespace

DateFormatter::DateFormatter(std::string pattern, TimeZone zone, std::string locale)
    : _pattern(std::move(pattern)), _tokens(tokenize(_pattern)), _zone(std::move(zone)), _locale(std::move(locale)) {}

void DateFormatter::setDateFormat(std::string pattern) {
    _pattern = std::move(pattern);
    _tokens = tokenize(_pattern);
}

std::string DateFormatter::stringFromDate(Date date) const {
    DateParts p = Calendar::partsOf(date, _zone);
    long long micros = std::llround((date.secondsSince1970() + _zone.secondsFromGmt()) * 1e6);
    long long fractionMicros = ((micros % 1000000) + 1000000) % 1000000;
    std::string out;
    for (const Token& t : _tokens) {
        int n = t.count;
        switch (t.letter) {
            case 0: out += t.literal; break;
            case 'G': out += p.year > 0 ? "AD" : "BC"; break;
            case 'y':
            case 'u':
                if (n == 2) out += pad(((p.year % 100) + 100) % 100, 2);
                else out += pad(p.year, n);
                break;
            case 'M':
            case 'L':
                if (n <= 2) out += pad(p.month, n);
                else if (n == 3) out += std::string(kMonths[p.month - 1]).substr(0, 3);
                else if (n == 4) out += kMonths[p.month - 1];
                else out += kMonths[p.month - 1][0];
                break;
            case 'd': out += pad(p.day, n); break;
            case 'E':
                if (n <= 3) out += std::string(kWeekdays[p.weekday - 1]).substr(0, 3);
                else if (n == 4) out += kWeekdays[p.weekday - 1];
                else out += kWeekdays[p.weekday - 1][0];
                break;
            case 'a': out += p.hour < 12 ? "AM" : "PM"; break;
            case 'h': out += pad(p.hour % 12 == 0 ? 12 : p.hour % 12, n); break;
            case 'K': out += pad(p.hour % 12, n); break;
            case 'k': out += pad(p.hour == 0 ? 24 : p.hour, n); break;
            case 'H': out += pad(p.hour, n); break;
            case 'm': out += pad(p.minute, n); break;
            case 's': out += pad(p.second, n); break;
            case 'S': {
                long long digits = fractionMicros;
                for (int k = n; k < 6; ++k) digits /= 10;
                for (int k = 6; k < n; ++k) digits *= 10;
                out += pad(digits, n);
                break;
            }
            case 'A':
                out += pad(((p.hour * 60LL + p.minute) * 60 + p.second) * 1000 + p.millisecond, n);
                break;
            case 'z':
                if (n <= 3) out += _zone.abbreviation();
                else out += _zone.secondsFromGmt() == 0 ? "GMT" : "GMT" + offsetText(_zone.secondsFromGmt(), true, false);
                break;
            case 'Z':
                if (n <= 3) out += offsetText(_zone.secondsFromGmt(), false, false);
                else if (n == 4) out += _zone.secondsFromGmt() == 0 ? "GMT" : "GMT" + offsetText(_zone.secondsFromGmt(), true, false);
                else out += offsetText(_zone.secondsFromGmt(), true, true);
                break;
            default: out.append(n, t.letter); break;
        }
    }
    return out;
}

std::optional<Date> DateFormatter::dateFromString(std::string_view s) const {
    const std::vector<Token>& tokens = _tokens;
    DateParts p;
    p.year = 1970;
    std::optional<int> hour12;
    std::optional<bool> pm;
    std::optional<long long> millisInDay;
    bool hasTime = false;
    bool twoDigitYear = false;
    double fraction = 0.0;
    std::optional<TimeZone> zone;
    bool negativeYear = false;

    std::size_t i = 0;
    for (std::size_t ti = 0; ti < tokens.size(); ++ti) {
        const Token& t = tokens[ti];
        if (t.letter == 0) {
            if (s.substr(i, t.literal.size()) != t.literal) return std::nullopt;
            i += t.literal.size();
            continue;
        }
        if (isNumericToken(t)) {
            // A field followed by another number field takes exactly its width.
            bool fixed = ti + 1 < tokens.size() && isNumericToken(tokens[ti + 1]);
            int maxDigits = fixed ? t.count : (t.letter == 'A' ? 9 : (t.letter == 'y' ? 9 : std::max(t.count, 2)));
            if (t.letter == 'S' && !fixed) maxDigits = 9;
            std::size_t start = i;
            if (t.letter == 'y' && i < s.size() && s[i] == '-') negativeYear = true, ++i, ++start;
            long long v = 0;
            while (i < s.size() && i - start < static_cast<std::size_t>(maxDigits) && s[i] >= '0' && s[i] <= '9')
                v = v * 10 + (s[i++] - '0');
            std::size_t got = i - start;
            if (got == 0 || (fixed && got != static_cast<std::size_t>(t.count))) return std::nullopt;
            switch (t.letter) {
                case 'y':
                    p.year = static_cast<int>(negativeYear ? -v : v);
                    twoDigitYear = t.count == 2 && got <= 2;
                    break;
                case 'M': p.month = static_cast<int>(v); break;
                case 'd': p.day = static_cast<int>(v); break;
                case 'H': p.hour = static_cast<int>(v), hasTime = true; break;
                case 'k': p.hour = static_cast<int>(v == 24 ? 0 : v), hasTime = true; break;
                case 'h':
                case 'K': hour12 = static_cast<int>(v), hasTime = true; break;
                case 'm': p.minute = static_cast<int>(v), hasTime = true; break;
                case 's': p.second = static_cast<int>(v), hasTime = true; break;
                case 'S': fraction = static_cast<double>(v) / std::pow(10.0, static_cast<double>(got)); break;
                case 'A': millisInDay = v; break;
            }
            continue;
        }
        switch (t.letter) {
            case 'M':
            case 'L': {
                int m = matchName(s, i, kMonths, 12, true, true);
                if (m < 0) return std::nullopt;
                p.month = m + 1;
                break;
            }
            case 'E': {
                // The weekday is read but not checked against the date.
                if (matchName(s, i, kWeekdays, 7, true, true) < 0) return std::nullopt;
                break;
            }
            case 'a': {
                if (s.size() - i >= 2 && equalsIgnoringCase(s.substr(i, 2), "AM")) pm = false;
                else if (s.size() - i >= 2 && equalsIgnoringCase(s.substr(i, 2), "PM")) pm = true;
                else return std::nullopt;
                i += 2;
                break;
            }
            case 'G': {
                if (s.size() - i >= 2 && (s.substr(i, 2) == "AD" || s.substr(i, 2) == "BC")) i += 2;
                else return std::nullopt;
                break;
            }
            case 'z':
            case 'Z': {
                if (t.letter == 'Z' && t.count == 5 && i < s.size() && s[i] == 'Z') {
                    zone = TimeZone::gmt();
                    ++i;
                    break;
                }
                zone = parseZone(s, i);
                if (!zone) return std::nullopt;
                break;
            }
            default:
                return std::nullopt;  // letters we do not read
        }
    }
    if (i != s.size()) return std::nullopt;

    if (hour12) {
        int h = *hour12;
        if (h < 0 || h > 12) return std::nullopt;
        if (h == 12) h = 0;
        p.hour = h + (pm.value_or(false) ? 12 : 0);
    } else if (pm && *pm && p.hour < 12) {
        p.hour += 12;
    }
    if (twoDigitYear) {
        // The century that puts the year within 80 years before and 20 after now.
        int nowYear = Calendar::partsOf(Date::now(), _zone).year;
        int y = nowYear - 80;
        int candidate = (y / 100) * 100 + p.year;
        if (candidate < y) candidate += 100;
        p.year = candidate;
    }
    if (millisInDay) {
        if (!hasTime) {
            long long ms = *millisInDay;
            p.hour = static_cast<int>(ms / 3600000);
            p.minute = static_cast<int>(ms / 60000 % 60);
            p.second = static_cast<int>(ms / 1000 % 60);
        }
        p.millisecond = static_cast<int>(*millisInDay % 1000);
    }
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (p.year % 4 == 0 && p.year % 100 != 0) || p.year % 400 == 0;
    if (p.month < 1 || p.month > 12 || p.day < 1 || p.day > kDays[p.month - 1] || (p.month == 2 && p.day == 29 && !leap))
        return std::nullopt;
    if (p.hour < 0 || p.hour > 23 || p.minute > 59 || p.second > 59) return std::nullopt;

    Date d = Calendar::dateFrom(p, zone.value_or(_zone));
    if (!millisInDay) d = d.addingSeconds(fraction);
    return d;
}

}  // namespace platform::base
