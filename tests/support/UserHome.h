#pragma once
#include <filesystem>
#include <string>

namespace tests {

// Shell assignments ("NAME='value' ...") that put a child program's user
// folders (HOME and the XDG folders) and the media framework's registry in
// `folder`: what the web engine and the media framework keep for the user
// then lands in the test's own folder, not in the user's home. Written before
// the program's name on a command line.
inline std::string userHomeAssignments(const std::filesystem::path& folder) {
    auto in = [&](const std::string& relative) { return "'" + (folder / relative).lexically_normal().string() + "'"; };
    return "HOME=" + in(".") + " XDG_CONFIG_HOME=" + in(".config") + " XDG_CACHE_HOME=" + in(".cache") +
           " XDG_DATA_HOME=" + in(".local/share") + " GST_REGISTRY=" + in(".cache/gstreamer-registry.bin") + " ";
}

}  // namespace tests
