#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Date.h"

namespace platform::base {

namespace detail {
// One run of a date pattern: a letter repeated `count` times, or literal text.
struct DateToken {
    char letter = 0;  // 0: literal
    int count = 0;
    std::string literal;
};
}  // namespace detail

// Formats and parses dates with Unicode date-pattern letters (English names):
//   G era · y year (yy: two digits) · M month (M, MM, MMM "Nov", MMMM "November") ·
//   d day · E weekday (EEE "Tue", EEEE "Tuesday") · a AM/PM · h hour 1-12 ·
//   H hour 0-23 · m minute · s second · S fraction of a second · A milliseconds in day ·
//   z zone ("GMT", "EST", "GMT-5") · Z zone offset "-0500" · 'text' literal ('' a quote).
// Letter runs give the minimum number of digits. Parsing must use the whole text;
// when it does not match the pattern it yields none. A zone in the text (z, Z) wins
// over the formatter's zone. Each formatter belongs to one thread at a time.
class DateFormatter {
public:
    explicit DateFormatter(std::string pattern = {}, TimeZone zone = TimeZone::device(),
                           std::string locale = "en_US");

    void setDateFormat(std::string pattern);
    const std::string& dateFormat() const { return _pattern; }
    void setTimeZone(const TimeZone& zone) { _zone = zone; }
    const TimeZone& timeZone() const { return _zone; }
    // Names are English for every locale; the identifier is kept for callers.
    void setLocale(std::string identifier) { _locale = std::move(identifier); }
    const std::string& locale() const { return _locale; }

    std::string stringFromDate(Date date) const;
    std::optional<Date> dateFromString(std::string_view text) const;

private:
    std::string _pattern;
    // The pattern read once, not at every date.
    std::vector<detail::DateToken> _tokens;
    TimeZone _zone;
    std::string _locale;
};

}  // namespace platform::base
