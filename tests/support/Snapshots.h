#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tests {

// Where a test's snapshot goes: the folder named by VORL_SNAPSHOT_DIR, to keep
// them and look at them, else `home`'s (removed with the test's device).
inline std::filesystem::path snapshotPath(const std::filesystem::path& home, const std::string& name) {
    const char* dir = std::getenv("VORL_SNAPSHOT_DIR");
    return (dir && *dir ? std::filesystem::path(dir) : home / "snapshots") / name;
}

}  // namespace tests
