#pragma once
#include <optional>
#include <string>

#include "ads/serving/ZT_Value.h"

class ZT_DateParser {
public:
    // A date of an answer, "EEE, dd MMM yyyy HH:mm:ss zzz" (Tue, 15 Nov 1994
    // 08:12:31 GMT); none when the text has another form. A nil text fails the
    // argument check "string".
    static std::optional<ZT_Date> parseDate(const std::optional<std::string>& text);
    // The same for a text that is there (read without a copy).
    static std::optional<ZT_Date> parseDate(const std::string& text);
    // "%d,%d" of the weekday (1 Sunday ... 7 Saturday) and hour * 100 + minute,
    // in the device's time zone.
    static std::string getClientDateTime();
};
