#pragma once
// Internal to platform/system: the binary form of a property list, read with
// libplist.
#include <optional>
#include <string_view>

#include "platform/base/Value.h"

namespace platform::system::detail {

// Property-list dates count from 2001-01-01 00:00:00 UTC.
inline constexpr double kReferenceDate = 978307200.0;

bool isBinaryPropertyList(std::string_view bytes);
// Bytes for which isBinaryPropertyList holds; none when they do not read.
std::optional<base::Value> parseBinaryPropertyList(std::string_view bytes);

}  // namespace platform::system::detail
