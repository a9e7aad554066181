/*
 * Keeps one process-wide data root and hands out folders below it, creating each one when it is
 * asked for. setRoot stores a choice, root() falls back on a default taken from the environment,
 * and the named folders are joined onto what root() answers. One mutex guards the root together
 * with the flag that tells a choice from a default.
 */
#include "platform/system/Home.h"

#include <cstdlib>
#include <mutex>

#include "platform/base/ProcessWide.h"
#include "platform/system/Files.h"

namespace platform::system {

namespace {
struct State {
    std::mutex mutex;
    std::string root;
    bool chosen = false;
};
// Never reset: whoever starts a run (a Device, a test's environment) chooses
// the root, and forgetting it between runs would send a late writer to the
// user's own data folder.
State& state() {
    return base::sharedNeverReset<State>([] { return new State(); });
}

std::string defaultRoot() {
    // An empty variable counts as unset: with XDG_DATA_HOME="" and HOME=/home/u the answer is
    // /home/u/.local/share/vorl.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return Files::join(xdg, "vorl");
    if (const char* home = std::getenv("HOME"); home && *home) return Files::join(Files::join(home, ".local/share"), "vorl");
    return "/tmp/vorl-data";
}

std::string folder(std::string_view relative) {
    std::string path = Files::join(Home::root(), relative);
    Files::createDirectories(path);
    return path;
}
}  // namespace

void Home::setRoot(const std::string& dir) {
    if (!dir.empty()) Files::createDirectories(dir);
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.root = dir;
    s.chosen = !dir.empty();
}

std::string Home::root() {
    auto& s = state();
    std::string root;
    {
        std::lock_guard lock(s.mutex);
        // The default is stored as well, so later changes to the environment count only after
        // setRoot("").
        if (s.root.empty()) s.root = defaultRoot();
        root = s.root;
    }
    // Done after the lock is released, so that slow disk work holds up no other thread.
    Files::createDirectories(root);
    return root;
}

std::string Home::chosenRoot() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.chosen ? s.root : std::string();
}

std::string Home::documents() { return folder("Documents"); }
std::string Home::library() { return folder("Library"); }
std::string Home::preferences() { return folder("Library/Preferences"); }
std::string Home::caches() { return folder("Library/Caches"); }
std::string Home::tmp() { return folder("tmp"); }
std::string Home::photoAlbum() { return folder("Media/PhotoAlbum"); }

}  // namespace platform::system
