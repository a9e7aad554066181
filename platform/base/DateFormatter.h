#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Date.h"
#include "platform/base/Locale.h"

namespace platform::base {

// Formats and parses dates with Unicode date-pattern letters, through ICU:
//   G era · y year (yy: two digits) · M month (M, MM, MMM "Nov", MMMM "November") ·
//   d day · E weekday (EEE "Tue", EEEE "Tuesday") · a AM/PM · h hour 1-12 ·
//   H hour 0-23 · m minute · s second · S fraction of a second · A milliseconds in day ·
//   z zone ("GMT", "EST", "GMT-5") · Z zone offset "-0500" · 'text' literal ('' a quote).
// Names and digits are the locale's; letter runs give the minimum number of digits.
// Parsing must use the whole text and checks every field (no 31 February, no local
// time that a change to daylight saving skips); when the text does not match it
// yields none. A zone in the text (z, Z) wins over the
// formatter's zone. Dates outside the years 1 to 9999 are written as the first or
// last second of that range. Each formatter belongs to one thread at a time; the
// ICU formatters behind it are kept per thread, so making one is cheap.
class DateFormatter {
public:
    explicit DateFormatter(std::string pattern = {}, TimeZone zone = TimeZone::device(),
                           std::string locale = Locale::device());

    void setDateFormat(std::string pattern) { _pattern = std::move(pattern); }
    const std::string& dateFormat() const { return _pattern; }
    void setTimeZone(const TimeZone& zone) { _zone = zone; }
    const TimeZone& timeZone() const { return _zone; }
    const std::string& locale() const { return _locale; }

    std::string stringFromDate(Date date) const;
    std::optional<Date> dateFromString(std::string_view text) const;

private:
    std::string _pattern;
    TimeZone _zone;
    std::string _locale;
};

}  // namespace platform::base
