#include "platform/web/Profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "platform/base/Format.h"
#include "platform/base/Log.h"

namespace platform::web::profile {

namespace fs = std::filesystem;

namespace {

// What marks an engine's profile folder as this program's: its process and
// when it started, so that a later process given the same number is not
// taken for it.
constexpr const char* kOwnerFile = "vorl-owner";

// The engine asks the desktop whether it is itself the program for an
// address's scheme before it offers another program for it. Its offer is a
// prompt on the window that nobody answers here, and while it is up the
// window takes no input. Told that it is, it opens nothing and asks nobody.
constexpr const char* kSchemeHandlerQuery = R"(#!/bin/sh
case "$1 $2" in
"check default-url-scheme-handler") echo yes ;;
*) exit 1 ;;
esac
)";

bool writeProgram(const std::string& path, const char* text) {
    std::ofstream out(path);
    out << text;
    out.close();
    return out && ::chmod(path.c_str(), 0700) == 0;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// When the process started (clock ticks since the machine's start), empty when it is gone.
std::string startTimeOf(pid_t pid) {
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    // After the name: state is field 3, the start time field 22.
    for (int i = 3; i <= 22 && rest >> field; ++i) {
    }
    return field;
}

std::string bootId() {
    std::string id = readFile("/proc/sys/kernel/random/boot_id");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

// "PID START BOOT" of this program.
std::string ownerMark() {
    pid_t self = ::getpid();
    return std::to_string(self) + " " + startTimeOf(self) + " " + bootId();
}

// Whether the program that wrote `mark` still runs.
bool ownerRuns(const std::string& mark) {
    std::istringstream in(mark);
    long pid = 0;
    std::string start, boot;
    if (!(in >> pid >> start >> boot) || pid <= 0) return false;
    if (boot != bootId()) return false;
    return startTimeOf(pid_t(pid)) == start;
}

// The profile folders that live processes name as theirs: the engine of a
// program just killed goes on a moment (until its parent's death reaches it),
// writing into its profile.
// Each profile that a live process names as its own, with those processes.
std::map<fs::path, std::vector<pid_t>> profilesInUse() {
    std::map<fs::path, std::vector<pid_t>> used;
    constexpr std::string_view kFlag = "--user-data-dir=";
    std::error_code ec;
    for (auto& entry : fs::directory_iterator("/proc", ec)) {
        std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line = readFile(entry.path() / "cmdline");
        for (std::size_t start = 0; start < line.size();) {
            std::size_t end = line.find('\0', start);
            if (end == std::string::npos) end = line.size();
            std::string_view arg(line.data() + start, end - start);
            if (arg.rfind(kFlag, 0) == 0)
                used[fs::path(arg.substr(kFlag.size())).lexically_normal()].push_back(std::stoi(name));
            start = end + 1;
        }
    }
    return used;
}

}  // namespace

void removeLeftovers(const fs::path& folder) {
    std::error_code ec;
    std::optional<std::map<fs::path, std::vector<pid_t>>> inUse;  // looked up once, when a profile is left over
    for (auto& entry : fs::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename();
        if (name.rfind("vorl-web-", 0) != 0 || !entry.is_directory(ec)) continue;
        fs::path owner = entry.path() / kOwnerFile;
        if (!fs::exists(owner, ec)) continue;  // not marked: not known to be ours
        if (ownerRuns(readFile(owner))) continue;
        if (!inUse) inUse = profilesInUse();
        if (inUse->count(entry.path().lexically_normal())) continue;  // the next start removes it
        std::error_code removed;
        fs::remove_all(entry.path(), removed);
        if (!removed) base::logf("web engine: removed the profile %s left by a program that ended", entry.path().string());
    }
}

std::vector<pid_t> usersOf(const fs::path& profile) {
    auto used = profilesInUse();
    auto it = used.find(profile.lexically_normal());
    return it == used.end() ? std::vector<pid_t>{} : it->second;
}

std::unique_ptr<system::TemporaryFolder> make() {
    std::unique_ptr<system::TemporaryFolder> folder;
    try {
        folder = std::make_unique<system::TemporaryFolder>("vorl-web");
    } catch (const std::exception&) {
        return nullptr;
    }
    // Written whole under another name and renamed into place: a program
    // starting at the same moment never reads a mark half written, takes it
    // for a gone program's and removes this live profile.
    const std::string part = folder->file(std::string(kOwnerFile) + ".part");
    std::ofstream mark(part);
    mark << ownerMark() << "\n";
    mark.close();
    if (!mark || ::rename(part.c_str(), folder->file(kOwnerFile).c_str()) != 0) return nullptr;
    Folders folders = foldersOf(*folder);
    for (auto* made : {&folders.temporary, &folders.home, &folders.runtime, &folders.programs})
        if (::mkdir(made->c_str(), 0700) != 0) return nullptr;
    if (!writeProgram(folders.programs + "/xdg-settings", kSchemeHandlerQuery)) return nullptr;
    return folder;
}

Folders foldersOf(const system::TemporaryFolder& profile) {
    return Folders{profile.file("tmp"), profile.file("home"), profile.file("run"), profile.file("bin")};
}

}  // namespace platform::web::profile
