#include "ads/serving/ZT_DateParser.h"

#include <array>
#include <cstddef>

#include "ads/serving/ZT_AssertUtils.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/Format.h"

namespace {

// The last few texts read on a thread: one server's answers carry the same
// few dates (cookie expiries) over and over.
struct RecentDate {
    std::string text;
    platform::base::TimeZone zone;
    std::optional<ZT_Date> date;
};
constexpr std::size_t kRecentDates = 4;

}  // namespace

std::optional<ZT_Date> ZT_DateParser::parseDate(const std::optional<std::string>& text) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(text, "string");
    return parseDate(*text);
}

std::optional<ZT_Date> ZT_DateParser::parseDate(const std::string& text) {
    using platform::base::TimeZone;
    const TimeZone zone = TimeZone::device();
    thread_local std::array<RecentDate, kRecentDates> recent;
    thread_local std::size_t next = 0;
    for (const auto& r : recent)
        // Zones equal by name have the same rules, so nothing more to compare
        // (an abbreviation costs an ICU format each time).
        if (!r.text.empty() && r.text == text && r.zone == zone) return r.date;

    // The zone comes from the text. A formatter belongs to one thread.
    thread_local platform::base::DateFormatter formatter("EEE, dd MMM yyyy HH:mm:ss zzz", zone, "en_US");
    formatter.setTimeZone(zone);
    auto date = formatter.dateFromString(text);
    recent[next] = {text, zone, date};
    next = (next + 1) % kRecentDates;
    return date;
}

std::string ZT_DateParser::getClientDateTime() {
    using namespace platform::base;
    DateParts now = Calendar::partsOf(Date::now(), TimeZone::device());
    return format("%d,%d", now.weekday, now.hour * 100 + now.minute);
}
