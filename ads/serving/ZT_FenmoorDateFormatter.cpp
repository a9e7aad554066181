/*
 * Turns dates into text and back with patterns held in one settings object that all callers share.
 * Each call copies the pattern it needs under the lock, then builds its own formatter from the
 * copy, so a setter affects later calls and not one already past that step.
 */
#include "ads/serving/ZT_FenmoorDateFormatter.h"

#include <mutex>

#include "platform/base/DateFormatter.h"
#include "platform/base/ResetRegistry.h"

using platform::base::DateFormatter;
using platform::base::TimeZone;

namespace {
// What servers read: the same digits, names and calendar whatever the device's locale.
constexpr const char* kLocale = "en_US";

// The mutex guards the four fields below it; readers and setters take it before touching them.
struct FormatterSettings {
    std::mutex mutex;
    std::int32_t dateFormat = 0;
    std::string dateFormatString = "yyyy-MM-dd";
    std::string dateTimeFormatString = "yyyy-MM-dd'T'HH:mm:ss'Z'";
    std::string dateTimeZoneFormatString = "yyyy-MM-dd'T'HH:mm:ssz";
};
FormatterSettings& settings() {
    // Created on first use and never freed. The reset puts back the initial values field by field,
    // since a mutex can't be assigned and must stay the same object for its other users.
    static auto* s = platform::base::withReset(new FormatterSettings(), platform::base::ResetLayer::Subsystem,
                                               "ad date formats", [](FormatterSettings& s) {
                                                   FormatterSettings fresh;
                                                   std::lock_guard lock(s.mutex);
                                                   s.dateFormat = fresh.dateFormat;
                                                   s.dateFormatString = fresh.dateFormatString;
                                                   s.dateTimeFormatString = fresh.dateTimeFormatString;
                                                   s.dateTimeZoneFormatString = fresh.dateTimeZoneFormatString;
                                               });
    return *s;
}
}  // namespace

std::string ZT_FenmoorDateFormatter::formatDate(ZT_Date date) {
    auto& s = settings();
    std::string pattern;
    {
        std::lock_guard lock(s.mutex);
        // Format 0 writes the date alone, such as 1970-01-01; any other value adds the time, as in
        // 1970-01-01T00:00:00Z.
        pattern = s.dateFormat == 0 ? s.dateFormatString : s.dateTimeFormatString;
    }
    return DateFormatter(pattern, TimeZone::gmt(), kLocale).stringFromDate(date);
}

std::optional<ZT_Date> ZT_FenmoorDateFormatter::parseDate(const std::string& text) {
    auto& s = settings();
    std::string pattern;
    {
        std::lock_guard lock(s.mutex);
        // The date pattern is used here whatever dateFormat says.
        pattern = s.dateFormatString;
    }
    return DateFormatter(pattern, TimeZone::gmt(), kLocale).dateFromString(text);
}

std::optional<ZT_Date> ZT_FenmoorDateFormatter::parseDateTime(const std::string& text) {
    auto& s = settings();
    std::string pattern;
    {
        std::lock_guard lock(s.mutex);
        // A text ending in Z, such as 2001-02-03T04:05:06Z, takes the pattern where Z is a quoted
        // literal, so the zone comes from the formatter's GMT. Other texts, empty ones included,
        // take the pattern that reads a zone name.
        pattern = !text.empty() && text.back() == 'Z' ? s.dateTimeFormatString : s.dateTimeZoneFormatString;
    }
    return DateFormatter(pattern, TimeZone::gmt(), kLocale).dateFromString(text);
}

void ZT_FenmoorDateFormatter::setSerializeFormat(std::int32_t format) {
    std::lock_guard lock(settings().mutex);
    settings().dateFormat = format;
}
void ZT_FenmoorDateFormatter::setDateFormatString(std::string pattern) {
    std::lock_guard lock(settings().mutex);
    settings().dateFormatString = std::move(pattern);
}
void ZT_FenmoorDateFormatter::setDateTimeFormatString(std::string pattern) {
    std::lock_guard lock(settings().mutex);
    settings().dateTimeFormatString = std::move(pattern);
}
void ZT_FenmoorDateFormatter::setDateTimeZoneFormatString(std::string pattern) {
    std::lock_guard lock(settings().mutex);
    settings().dateTimeZoneFormatString = std::move(pattern);
}
