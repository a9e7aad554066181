#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/json/Reader.h"
#include "platform/json/Value.h"

// Two parsers with the rules of Reader::parse and the same results: ours,
// behind Reader::parse, and one over simdjson that the benchmark runs beside
// it (ours is faster at building values) and the tests and the fuzz target
// hold to it. Neither catches allocation failures: Reader::parse does.
namespace platform::json::detail {

// Byte by byte over the text.
std::optional<Value> parseOwn(std::string_view text, Reader::Mode mode, std::size_t maxDepth);
// Over simdjson's index of the text (in platform_json_simdjson).
std::optional<Value> parseSimdjson(std::string_view text, Reader::Mode mode, std::size_t maxDepth);

}  // namespace platform::json::detail
