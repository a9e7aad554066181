#include "platform/system/SystemUrls.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Strings.h"
#include "platform/system/Settings.h"

extern char** environ;

namespace platform::system {

namespace {
struct State {
    std::mutex mutex;
    std::vector<std::string> opened;
    bool handsToDesktop = false;
};
State& state() {
    static auto* s = base::withReset(new State(), base::ResetLayer::System, "system URLs", [](State& s) {
        std::lock_guard lock(s.mutex);
        s.opened.clear();
        s.handsToDesktop = false;
    });
    return *s;
}

bool hasScheme(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(url[0])) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        char c = url[i];
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

constexpr const char* kHandler = "xdg-open";

// The handler's file in PATH's folders. Relative folders are passed over:
// what runs must not depend on the working folder.
std::optional<std::string> findHandler() {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    for (const auto& dir : base::split(path, ":")) {
        if (dir.empty() || dir[0] != '/') continue;
        std::string file = dir + "/" + kHandler;
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) return file;
    }
    return std::nullopt;
}

std::string describeEnd(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Starts the handler with the URL as its one argument (no shell), with
// nothing of ours but the standard error: every other descriptor is closed in
// the child, its input and output are /dev/null, and signals are as a fresh
// process has them. A thread of its own waits for it, so it never lingers as
// a zombie, and tells when it found nothing to open the URL with.
// The longest single argument the system passes to a program: 32 pages
// with the closing NUL.
std::size_t maxArgumentBytes() {
    long page = ::sysconf(_SC_PAGESIZE);
    return static_cast<std::size_t>(page > 0 ? page : 4096) * 32 - 1;
}

void handToDesktop(const std::string& url) {
    auto handler = findHandler();
    if (!handler) {
        base::logf("SystemUrls: no handler for %s (%s is not on PATH)", url, kHandler);
        return;
    }
    // Too long for one argument: the handler could not even start.
    if (url.size() > maxArgumentBytes()) {
        base::logf("SystemUrls: cannot hand %s... (%llu bytes) to %s: the system takes no argument longer than %llu "
                   "bytes",
                   url.substr(0, 64), static_cast<unsigned long long>(url.size()), kHandler,
                   static_cast<unsigned long long>(maxArgumentBytes()));
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // Ignored signals stay ignored across exec (SIGPIPE is, where the web engine runs).
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig = 1; sig < 32; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string name = kHandler, argument = url;
    char* argv[] = {name.data(), argument.data(), nullptr};
    pid_t pid = 0;
    int error = ::posix_spawn(&pid, handler->c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        base::logf("SystemUrls: no handler for %s (%s cannot be started: %s)", url, *handler, std::strerror(error));
        return;
    }
    base::logf("SystemUrls: handed %s to %s", url, kHandler);
    auto wait = [pid, url] {
        int status = 0;
        pid_t done;
        while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        try {
            base::logf("SystemUrls: %s found no handler for %s (%s)", kHandler, url, describeEnd(status));
        } catch (...) {
        }
    };
    try {
        std::thread(wait).detach();
    } catch (const std::exception&) {
        // No thread to spare: wait here, as the handler hands on and ends at once.
        wait();
    }
}
}  // namespace

bool SystemUrls::open(const std::string& url) {
    if (!hasScheme(url)) return false;
    auto& s = state();
    bool handOver;
    {
        std::lock_guard lock(s.mutex);
        s.opened.push_back(url);
        handOver = s.handsToDesktop;
    }
    if (!handOver) return true;
    if (mayHandToDesktop(url))
        handToDesktop(url);
    else
        base::logf("SystemUrls: %s is kept from the desktop (only http, https, mailto, tel, sms and the store's "
                   "schemes are handed on)",
                   url);
    return true;
}

std::vector<std::string> SystemUrls::opened() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.opened;
}

void SystemUrls::clear() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.opened.clear();
}

bool SystemUrls::mayHandToDesktop(const std::string& url) {
    if (!hasScheme(url)) return false;
    std::string scheme = base::toLower(url.substr(0, url.find(':')));
    for (const char* allowed : {"http", "https", "mailto", "tel", "sms"})
        if (scheme == allowed) return true;
    for (const auto& item : base::split(Settings::get("ads.storeSchemes"), ",")) {
        std::string name = base::trimWhitespace(item);
        if (!name.empty() && base::equalsIgnoringCase(name, scheme)) return true;
    }
    return false;
}

void SystemUrls::setHandsToDesktop(bool on) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.handsToDesktop = on;
}

}  // namespace platform::system
