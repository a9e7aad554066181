#pragma once
#include <optional>
#include <string>

#include "platform/json/Value.h"

namespace platform::json {

// Compact JSON text: no white space, object members in their own order,
// integers without a point, reals in the shortest form that reads back the
// same (with ".0" when it would otherwise look like an integer). Strings
// escape '"', '\\', \b \f \n \r \t and other control characters as \u00XX;
// "/" and non-ASCII text are written unchanged.
class Writer {
public:
    // None when a real is not finite or a text is not valid UTF-8.
    static std::optional<std::string> write(const Value& value);
};

}  // namespace platform::json
