#include "ads/serving/ZT_DateParser.h"

#include "ads/serving/ZT_AssertUtils.h"
#include "platform/base/DateFormatter.h"
#include "platform/base/Format.h"

std::optional<ZT_Date> ZT_DateParser::parseDate(const std::optional<std::string>& text) {
    ZT_AssertUtils::notNilArgumentWithValueAndName(text, "string");
    // The zone comes from the text. A formatter belongs to one thread.
    thread_local platform::base::DateFormatter formatter("EEE, dd MMM yyyy HH:mm:ss zzz",
                                                         platform::base::TimeZone::device(), "en_US");
    formatter.setTimeZone(platform::base::TimeZone::device());
    return formatter.dateFromString(*text);
}

std::string ZT_DateParser::getClientDateTime() {
    using namespace platform::base;
    DateParts now = Calendar::partsOf(Date::now(), TimeZone::device());
    return format("%d,%d", now.weekday, now.hour * 100 + now.minute);
}
