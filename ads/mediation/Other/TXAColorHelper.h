#pragma once
#include <optional>
#include <string>

#include "platform/graphics/Color.h"

// Colours written as six hexadecimal digits.
class TXAColorHelper {
public:
    // "RRGGBB" or "#RRGGBB", any letter case, blanks and line breaks around it
    // allowed: the opaque colour; nil for any other length. A pair that does
    // not begin with a hexadecimal digit reads as 0.
    static std::optional<platform::graphics::Color> colorForHex(const std::string& text);
};
