#include "platform/base/DateFormatter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <unicode/gregocal.h>
#include <unicode/numfmt.h>
#include <unicode/numsys.h>
#include <unicode/smpdtfmt.h>

#include "platform/base/IcuZone.h"

namespace platform::base {

namespace {

bool isPatternLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isNumberField(char letter, std::size_t count) {
    switch (letter) {
        case 'y': case 'd': case 'H': case 'h': case 'K': case 'k': case 'm': case 's': case 'S': case 'A':
            return true;
        case 'M': case 'L':
            return count <= 2;
        default:
            return false;
    }
}

// The letter runs of a pattern, quoted text skipped: what parsing needs to know
// beyond what ICU does with it.
struct PatternShape {
    bool twoDigitYear = false;
    // A run of number fields that ends the pattern: ICU reads its last field with
    // the field's own width, where a user of "...ssAA" writes more digits.
    std::size_t tailRunStart = 0;  // where the last field's letters begin
    std::size_t tailRunDigits = 0; // digits of the run's other fields
    std::size_t tailCount = 0;     // letters of the last field (0: no such run)
};

PatternShape shapeOf(std::string_view p) {
    struct Run {
        char letter;
        std::size_t start, count;
    };
    std::vector<Run> runs;  // letter runs; a literal between two is a run with letter 0
    for (std::size_t i = 0; i < p.size();) {
        if (p[i] == '\'') {
            std::size_t j = i + 1;
            while (j < p.size() && p[j] != '\'') ++j;
            runs.push_back({0, i, 0});
            i = j + 1;
        } else if (isPatternLetter(p[i])) {
            std::size_t j = i;
            while (j < p.size() && p[j] == p[i]) ++j;
            runs.push_back({p[i], i, j - i});
            i = j;
        } else {
            runs.push_back({0, i, 0});
            ++i;
        }
    }
    PatternShape shape;
    for (const Run& r : runs)
        if (r.letter == 'y' && r.count == 2) shape.twoDigitYear = true;
    std::size_t n = runs.size();
    if (n >= 2 && runs[n - 1].letter && isNumberField(runs[n - 1].letter, runs[n - 1].count)) {
        std::size_t others = 0, k = n - 1;
        while (k > 0 && runs[k - 1].letter && isNumberField(runs[k - 1].letter, runs[k - 1].count))
            others += runs[--k].count;
        if (k < n - 1) {
            shape.tailRunStart = runs[n - 1].start;
            shape.tailRunDigits = others;
            shape.tailCount = runs[n - 1].count;
        }
    }
    return shape;
}

// The numbers of dates in ASCII digits. ICU's date formatter copies its own number
// format for nearly every field it reads, which costs more than the rest of a read.
class AsciiDigits final : public icu::NumberFormat {
public:
    AsciiDigits* clone() const override { return new AsciiDigits(*this); }

    using icu::NumberFormat::format;
    icu::UnicodeString& format(double n, icu::UnicodeString& to, icu::FieldPosition& at) const override {
        return format(static_cast<int64_t>(n), to, at);
    }
    icu::UnicodeString& format(int32_t n, icu::UnicodeString& to, icu::FieldPosition& at) const override {
        return format(static_cast<int64_t>(n), to, at);
    }
    icu::UnicodeString& format(int64_t n, icu::UnicodeString& to, icu::FieldPosition&) const override {
        std::string digits = std::to_string(n);
        if (n < 0) digits.erase(0, 1), to.append(u'-');
        auto width = static_cast<std::size_t>(std::max(0, getMinimumIntegerDigits()));
        auto most = static_cast<std::size_t>(std::max(1, getMaximumIntegerDigits()));
        if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
        if (digits.size() > most) digits.erase(0, digits.size() - most);  // "yy" of 2024 is 24
        return to.append(toIcu(digits));
    }

    using icu::NumberFormat::parse;
    void parse(const icu::UnicodeString& text, icu::Formattable& result, icu::ParsePosition& at) const override {
        int32_t start = at.getIndex(), i = start;
        int64_t value = 0;
        while (i < text.length() && i - start < 18 && text[i] >= u'0' && text[i] <= u'9')
            value = value * 10 + (text[i++] - u'0');
        if (i == start) {
            at.setErrorIndex(start);
            return;
        }
        result.setInt64(value);
        at.setIndex(i);
    }

    UClassID getDynamicClassID() const override {
        static char id = 0;
        return &id;
    }
};

// Locales that write dates with other digits, or name a calendar or numbering of
// their own, keep ICU's number format.
bool writesAsciiDigits(const icu::Locale& locale) {
    if (std::string_view(locale.getName()).find('@') != std::string_view::npos) return false;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberingSystem> numbers(icu::NumberingSystem::createInstance(locale, status));
    return U_SUCCESS(status) && numbers && std::string_view(numbers->getName()) == "latn";
}

// One ICU formatter set up for a pattern, zone and locale, with what writing and
// reading need besides.
struct Formatter {
    std::string pattern, zone, locale;
    std::unique_ptr<icu::SimpleDateFormat> icu;  // none when ICU refused the pattern or locale
    PatternShape shape;
    // 0001-01-01 00:00:00 and 10000-01-01 00:00:00 in the zone.
    double first = 0.0, end = 0.0;
    // The last texts read and what they gave: an answer carries the same date
    // many times (cookie expiries), and ICU takes microseconds for each.
    struct Read {
        std::string text;
        std::optional<Date> date;
    };
    std::array<Read, 16> recent;
    std::size_t recentCount = 0, nextRecent = 0;

    const Read* find(std::string_view text) const {
        for (std::size_t i = 0; i < recentCount; ++i)
            if (recent[i].text == text) return &recent[i];
        return nullptr;
    }
    void remember(std::string_view text, std::optional<Date> date) {
        if (text.size() > 64) return;
        recent[nextRecent] = {std::string(text), date};
        nextRecent = (nextRecent + 1) % recent.size();
        recentCount = std::min(recentCount + 1, recent.size());
    }
};

std::unique_ptr<Formatter> makeFormatter(std::string_view pattern, const TimeZone& zone, std::string_view locale) {
    auto f = std::make_unique<Formatter>();
    f->pattern = pattern;
    f->zone = zone.name();
    f->locale = locale;
    f->shape = shapeOf(pattern);
    f->first = Calendar::dateFrom({1, 1, 1, 0, 0, 0, 0, 0}, zone).secondsSince1970();
    f->end = Calendar::dateFrom({10000, 1, 1, 0, 0, 0, 0, 0}, zone).secondsSince1970();

    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc = icu::Locale::createCanonical(f->locale.c_str());
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(rulesOf(zone).zone->clone(), loc, status));
    // Gregorian all the way back, as our own calendar arithmetic is.
    if (auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(calendar.get()))
        gregorian->setGregorianChange(-std::numeric_limits<double>::max(), status);
    auto icu = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), loc, status);
    if (U_FAILURE(status)) return f;
    icu->adoptCalendar(calendar.release());
    icu->setLenient(false);
    if (writesAsciiDigits(loc)) icu->adoptNumberFormat(new AsciiDigits());
    f->icu = std::move(icu);
    return f;
}

// The formatters of this thread, most recently used first. A handful of patterns
// are in use; the bound only keeps a stream of made-up ones from piling up.
class Formatters {
public:
    Formatter& get(std::string_view pattern, const TimeZone& zone, std::string_view locale) {
        const std::string& zoneName = rulesOf(zone).name;
        for (std::size_t i = 0; i < _all.size(); ++i) {
            Formatter& f = *_all[i];
            if (f.pattern == pattern && f.zone == zoneName && f.locale == locale) {
                if (i) std::rotate(_all.begin(), _all.begin() + i, _all.begin() + i + 1);
                return *_all.front();
            }
        }
        if (_all.size() == kMax) _all.pop_back();
        _all.insert(_all.begin(), makeFormatter(pattern, zone, locale));
        return *_all.front();
    }

private:
    static constexpr std::size_t kMax = 16;
    std::vector<std::unique_ptr<Formatter>> _all;
};

Formatters& formatters() {
    thread_local Formatters f;
    return f;
}

std::size_t trailingDigits(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && text[text.size() - 1 - n] >= '0' && text[text.size() - 1 - n] <= '9') ++n;
    return n;
}

}  // namespace

DateFormatter::DateFormatter(std::string pattern, TimeZone zone, std::string locale)
    : _pattern(std::move(pattern)), _zone(std::move(zone)), _locale(std::move(locale)) {}

std::string DateFormatter::stringFromDate(Date date) const {
    Formatter& f = formatters().get(_pattern, _zone, _locale);
    if (!f.icu) return {};
    double s = date.secondsSince1970();
    if (!(s >= f.first)) s = f.first;  // also NaN
    else if (s >= f.end) s = f.end - 1.0;
    // Whole microseconds first, so that 0.089 s stored as 0.08899999 writes 089.
    icu::UnicodeString out;
    f.icu->format(static_cast<UDate>(std::llround(s * 1e6)) / 1000.0, out);
    return fromIcu(out);
}

std::optional<Date> DateFormatter::dateFromString(std::string_view text) const {
    Formatter& f = formatters().get(_pattern, _zone, _locale);
    if (!f.icu) return std::nullopt;
    // A two-digit year depends on today, so such reads are not remembered.
    bool remembered = !f.shape.twoDigitYear;
    if (remembered)
        if (const auto* read = f.find(text)) return read->date;

    Formatter* reader = &f;
    std::size_t digits = trailingDigits(text);
    if (f.shape.tailCount && digits > f.shape.tailRunDigits + f.shape.tailCount &&
        digits - f.shape.tailRunDigits <= 9) {
        // The last field of a closing run of numbers takes every digit left.
        std::string wide = _pattern.substr(0, f.shape.tailRunStart);
        wide.append(digits - f.shape.tailRunDigits, _pattern[f.shape.tailRunStart]);
        reader = &formatters().get(wide, _zone, _locale);  // f stays: it was used last
        if (!reader->icu) return std::nullopt;
    }
    if (f.shape.twoDigitYear) {
        // The century that puts the year within 80 years before and 20 after now.
        DateParts start = Calendar::partsOf(Date::now(), _zone);
        start.year -= 80;
        UErrorCode status = U_ZERO_ERROR;
        reader->icu->set2DigitYearStart(Calendar::dateFrom(start, _zone).secondsSince1970() * 1000.0, status);
    }

    icu::UnicodeString u = toIcu(text);
    icu::ParsePosition position(0);
    UDate millis = reader->icu->parse(u, position);
    std::optional<Date> date;
    if (position.getErrorIndex() < 0 && position.getIndex() == u.length()) date = Date(millis / 1000.0);
    if (remembered) f.remember(text, date);
    return date;
}

}  // namespace platform::base
