#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/json/Value.h"

namespace platform::json {

// Strict JSON text (UTF-8) to a value. Any error (syntax, invalid UTF-8, an
// escape of a lone UTF-16 surrogate, a number beyond the range of a double,
// nesting deeper than the limit, a bare scalar at the top in the default
// mode) gives no value; nothing throws.
class Reader {
public:
    enum class Mode {
        ObjectOrArray,  // the top-level value must be an object or an array
        Fragment,       // any value at the top: text, number, boolean or null too
    };
    static constexpr std::size_t kDefaultMaxDepth = 512;

    // Why a text gave no value: the two ways of not being Unicode text, and
    // everything else.
    enum class Error {
        NotUtf8,        // bytes that are not UTF-8
        LoneSurrogate,  // a \u escape of one half of a UTF-16 surrogate pair without the other
        Other,
    };

    static std::optional<Value> parse(std::string_view text, Mode mode = Mode::ObjectOrArray,
                                      std::size_t maxDepth = kDefaultMaxDepth);
    // The same; when there is no value, `error` says why.
    static std::optional<Value> parse(std::string_view text, Error& error, Mode mode = Mode::ObjectOrArray,
                                      std::size_t maxDepth = kDefaultMaxDepth);
};

}  // namespace platform::json
