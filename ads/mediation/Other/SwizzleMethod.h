#pragma once
#include <optional>
#include <string>

#include "platform/system/MethodTable.h"

// Replaces the implementation of `selector` in `cls` for every object of
// that class, keeping the present one reachable under prefix + selector; the
// rules, and the texts printed when a step cannot be done, are those of
// platform::system::swizzle.
void SwizzleMethod(platform::system::MethodTable* cls, const std::string& selector,
                   const std::optional<platform::system::Implementation>& implementation,
                   const std::optional<std::string>& prefix);
