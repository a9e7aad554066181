#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace platform::ui {

// The bytes of a file the user points at (a picture, a sound): none unless it
// is a regular file no larger than maxBytes, so that a folder, a FIFO or a
// device never throws, blocks or fills memory.
std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace platform::ui
