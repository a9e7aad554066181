#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/json/Reader.h"
#include "platform/json/Value.h"

// The parser behind Reader::parse. A second one over simdjson, with the same
// rules and results, lives with the test support (tests/support/SimdjsonParser.h):
// the benchmark runs it beside ours (ours is faster at building values) and
// the tests and the fuzz target hold the two to each other. Neither catches
// allocation failures: Reader::parse does.
namespace platform::json::detail {

// Byte by byte over the text.
std::optional<Value> parseOwn(std::string_view text, Reader::Mode mode, std::size_t maxDepth);
// The same; with no value, `loneSurrogate` says whether an escape of a lone
// surrogate ended the reading.
std::optional<Value> parseOwn(std::string_view text, Reader::Mode mode, std::size_t maxDepth, bool& loneSurrogate);

}  // namespace platform::json::detail
