#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/system/Files.h"

// The engine's profile: a folder of its own in the temporary folder that
// holds all the engine writes (its own temporary files in "tmp", its home
// folder, with its configuration, cache and data, in "home" too; in "bin"
// the programs it finds before the system's), marked
// with this program's process, its start and the machine's boot, so that a
// program killed before it could remove it has it removed by the next one,
// never one of a program that still runs.
namespace platform::web::profile {

// The folders in a profile that the engine takes for its temporary, home and runtime folders, and its programs.
struct Folders {
    std::string temporary;
    std::string home;
    std::string runtime;
    // Programs the engine finds before the system's (first on its search path).
    std::string programs;
};
Folders foldersOf(const system::TemporaryFolder& profile);

// This program's profile, made in the temporary folder and removed with the
// object; none when it cannot be made.
std::unique_ptr<system::TemporaryFolder> make();

// Removes the profiles in `folder` that programs now ended left behind, once
// no process uses them any more.
void removeLeftovers(const std::filesystem::path& folder);

// The live processes that name `profile` as their profile folder (the
// engine's helpers all do, and go on a moment after the engine itself).
std::vector<pid_t> usersOf(const std::filesystem::path& profile);

}  // namespace platform::web::profile
