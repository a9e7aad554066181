#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace tests {

// Where a test's snapshot goes: the folder named by VORL_SNAPSHOT_DIR, to keep
// them and look at them, else `home`'s (removed with the test's device). The
// folder is made here: a snapshot makes none.
inline std::filesystem::path snapshotPath(const std::filesystem::path& home, const std::string& name) {
    const char* dir = std::getenv("VORL_SNAPSHOT_DIR");
    auto folder = dir && *dir ? std::filesystem::path(dir) : home / "snapshots";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder / name;
}

}  // namespace tests
