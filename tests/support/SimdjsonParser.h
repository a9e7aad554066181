#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/json/Reader.h"
#include "platform/json/Value.h"

namespace platform::json::detail {

// The rules and results of parseOwn, over simdjson's index of the text: for
// the benchmarks, the tests and the fuzz target only.
std::optional<Value> parseSimdjson(std::string_view text, Reader::Mode mode, std::size_t maxDepth);

}  // namespace platform::json::detail
