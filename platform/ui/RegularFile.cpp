#include "platform/ui/RegularFile.h"

#include "platform/system/Files.h"

namespace platform::ui {

std::optional<std::string> readRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
    // The system's reader of its own files refuses the same things.
    auto read = system::Files::readOwnFile(file.string(), maxBytes);
    if (read.state != system::Files::OwnFile::State::Read) return std::nullopt;
    return std::move(read.bytes);
}

}  // namespace platform::ui
