#include "platform/system/SystemUrls.h"

#include <mutex>

#include "platform/base/ResetRegistry.h"

namespace platform::system {

namespace {
struct State {
    std::mutex mutex;
    std::vector<std::string> opened;
};
State& state() {
    static auto* s =
        base::withReset(new State(), base::ResetLayer::System, "system URLs", [](State&) { SystemUrls::clear(); });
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
}  // namespace

bool SystemUrls::open(const std::string& url) {
    if (!hasScheme(url)) return false;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.opened.push_back(url);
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

}  // namespace platform::system
