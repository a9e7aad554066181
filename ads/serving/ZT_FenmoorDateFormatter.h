#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "ads/serving/ZT_Value.h"

// Writes (and reads) the dates of request contracts, always in GMT. The four
// settings are class-wide; nothing in the system changes them.
class ZT_FenmoorDateFormatter {
public:
    static std::string formatDate(ZT_Date date);
    static std::optional<ZT_Date> parseDate(const std::string& text);
    static std::optional<ZT_Date> parseDateTime(const std::string& text);

    static void setSerializeFormat(std::int32_t format);
    static void setDateFormatString(std::string pattern);
    static void setDateTimeFormatString(std::string pattern);
    static void setDateTimeZoneFormatString(std::string pattern);
};
