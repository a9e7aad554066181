#include "platform/json/Reader.h"

#include "platform/base/Strings.h"
#include "platform/json/Parsers.h"

namespace platform::json {

std::optional<Value> Reader::parse(std::string_view text, Mode mode, std::size_t maxDepth) {
    try {
        return detail::parseOwn(text, mode, maxDepth);
    } catch (...) {
        // Out of memory and the like: no value, as for any unreadable text.
        return std::nullopt;
    }
}

std::optional<Value> Reader::parse(std::string_view text, Error& error, Mode mode, std::size_t maxDepth) {
    bool loneSurrogate = false;
    try {
        if (auto value = detail::parseOwn(text, mode, maxDepth, loneSurrogate)) return value;
    } catch (...) {
    }
    // Bytes that are not UTF-8 are named wherever they stand, also past a
    // syntax error that ended the reading before them.
    error = loneSurrogate ? Error::LoneSurrogate : base::isValidUtf8(text) ? Error::Other : Error::NotUtf8;
    return std::nullopt;
}

}  // namespace platform::json
