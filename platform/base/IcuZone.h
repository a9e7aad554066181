#pragma once
// Inside the base layer only: the ICU objects behind zones, and text conversion.
#include <memory>
#include <string>
#include <string_view>

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "platform/base/Date.h"

namespace platform::base {

namespace detail {
struct ZoneRules {
    std::unique_ptr<const icu::TimeZone> zone;
    std::string name;
};
}  // namespace detail

const detail::ZoneRules& rulesOf(const TimeZone& zone);

inline icu::UnicodeString toIcu(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string fromIcu(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace platform::base
