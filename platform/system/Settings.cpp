#include "platform/system/Settings.h"

#include <cstdlib>
#include <mutex>

namespace platform::system {

namespace {
const std::map<std::string, std::string>& defaults() {
    static const std::map<std::string, std::string> d = {
        {"gallery.base", "http://127.0.0.1:8080"},
        {"ads.server", "http://127.0.0.1:8081/"},
        {"ads.icons", "http://127.0.0.1:8081/icons/"},
        {"store.server", "http://127.0.0.1:8082/"},
        {"store.maxEntries", "10000"},
        {"store.maxUnpackedBytes", "268435456"},
        {"store.downloadTimeout", "10"},
        {"ads.publisherId", "vorl-publisher"},
        {"ads.zone", "vorl-zone"},
        {"app.supportEmail", "support@vorl.invalid"},
        {"app.fullEditionUrl", "http://127.0.0.1:8080/store/vorl-full"},
        {"device.id", ""},
        {"device.name", "Vorl Phone"},
        {"device.model", "iPhone"},
        {"device.systemVersion", "3.1.3"},
        {"net.timeout", "60"},
        {"net.maxBodyBytes", "33554432"},
    };
    return d;
}

struct State {
    std::mutex mutex;
    std::map<std::string, std::string> overrides;
};
State& state() {
    static auto* s = new State();
    return *s;
}
}  // namespace

std::optional<std::string> Settings::find(const std::string& name) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (auto it = s.overrides.find(name); it != s.overrides.end()) return it->second;
    if (auto it = defaults().find(name); it != defaults().end()) return it->second;
    return std::nullopt;
}

std::string Settings::get(const std::string& name) { return find(name).value_or(""); }

double Settings::getDouble(const std::string& name, double fallback) {
    auto v = find(name);
    if (!v || v->empty()) return fallback;
    char* end = nullptr;
    double d = std::strtod(v->c_str(), &end);
    return end && *end == '\0' ? d : fallback;
}

void Settings::set(const std::string& name, const std::string& value) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.overrides[name] = value;
}

bool Settings::apply(const std::string& assignment) {
    auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    set(assignment.substr(0, eq), assignment.substr(eq + 1));
    return true;
}

void Settings::resetToDefaults() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.overrides.clear();
}

std::map<std::string, std::string> Settings::all() {
    auto result = defaults();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& [k, v] : s.overrides) result[k] = v;
    return result;
}

}  // namespace platform::system
