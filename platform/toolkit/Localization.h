#pragma once
#include <string>

namespace platform::toolkit {

// The text for `key` in the toolkit bundle's localisation table; the key
// itself when the bundle or the table has no entry for it.
std::string localizedString(const std::string& key);

}  // namespace platform::toolkit
