#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/json/Value.h"

namespace platform::json {

// Strict JSON text (UTF-8) to a value. Any error (syntax, invalid UTF-8, a
// number beyond the range of a double, nesting deeper than the limit, a bare
// scalar at the top in the default mode) gives no value; nothing throws.
class Reader {
public:
    enum class Mode {
        ObjectOrArray,  // the top-level value must be an object or an array
        Fragment,       // any value at the top: text, number, boolean or null too
    };
    static constexpr std::size_t kDefaultMaxDepth = 512;

    static std::optional<Value> parse(std::string_view text, Mode mode = Mode::ObjectOrArray,
                                      std::size_t maxDepth = kDefaultMaxDepth);
};

}  // namespace platform::json
