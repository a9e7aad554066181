#include "platform/json/Reader.h"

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

}  // namespace platform::json
