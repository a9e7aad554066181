#include "platform/system/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/base/Date.h"
#include "platform/base/Locale.h"
#include "platform/base/Log.h"
#include "platform/base/Strings.h"

#include "platform/base/ResetRegistry.h"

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
        {"store.maxImageBytes", "1048576"},
        {"ads.publisherId", "vorl-publisher"},
        {"ads.zone", "vorl-zone"},
        {"app.supportEmail", "support@vorl.invalid"},
        {"app.fullEditionUrl", "http://127.0.0.1:8080/store/vorl-full"},
        {"device.id", ""},
        {"device.name", "Vorl Phone"},
        {"device.model", "Phone"},
        {"device.systemVersion", "3.1.3"},
        {"net.timeout", "60"},
        {"net.maxBodyBytes", "33554432"},
        {"system.maxFileBytes", "8388608"},
        {"image.maxPixels", "16777216"},
        {"image.maxFileBytes", "33554432"},
    };
    return d;
}

struct State {
    std::mutex mutex;
    std::map<std::string, std::string> overrides;
    std::set<std::string> reported;  // "name=value" of nonsense already logged
};
State& state() {
    static auto* s =
        base::withReset(new State(), base::ResetLayer::System, "settings", [](State&) { Settings::resetToDefaults(); });
    return *s;
}

// The device's zone and locale live in the base layer, where dates are written;
// these two settings are handed on to it as they are set.
void applyToDevice(const std::string& name, const std::string& value) {
    using namespace platform::base;
    if (name == "device.timeZone") {
        std::optional<TimeZone> zone;
        if (!value.empty()) {
            zone = TimeZone::withName(value);
            if (!zone) zone = TimeZone::withAbbreviation(value);
            if (!zone) logf("device.timeZone: no time zone is named '%s'; the system's zone is used", value);
        }
        if (zone) TimeZone::setDevice(*zone);
        else TimeZone::resetDevice();
    } else if (name == "device.locale") {
        if (!value.empty() && Locale::setDevice(value)) return;
        if (!value.empty()) logf("device.locale: no locale data for '%s'; the system's locale is used", value);
        Locale::resetDevice();
    }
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

double Settings::getDouble(const std::string& name, double fallback, double lowest, double highest) {
    auto v = find(name);
    if (!v) return fallback;
    std::string text = base::trimWhitespace(*v);
    if (text.empty()) return fallback;
    char* end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    // strtod saturates to an infinity on overflow, which the clamp below takes.
    if (!end || *end != '\0' || std::isnan(d)) {
        bool first;
        {
            auto& s = state();
            std::lock_guard lock(s.mutex);
            first = s.reported.insert(name + "=" + *v).second;
        }
        if (first) base::logf("Setting %@=%@ is not a number; using %.15g", name, *v, fallback);
        return fallback;
    }
    return std::min(highest, std::max(lowest, d));
}

std::uint64_t Settings::getCount(const std::string& name, std::uint64_t fallback, std::uint64_t lowest,
                                 std::uint64_t highest) {
    double d = getDouble(name, static_cast<double>(fallback), static_cast<double>(lowest), static_cast<double>(highest));
    // The limits may round up on the way to a double: compare before converting back.
    if (d >= static_cast<double>(highest)) return highest;
    if (d <= static_cast<double>(lowest)) return lowest;
    return static_cast<std::uint64_t>(std::floor(d));
}

void Settings::set(const std::string& name, const std::string& value) {
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        s.overrides[name] = value;
    }
    applyToDevice(name, value);
}

bool Settings::apply(const std::string& assignment) {
    auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    set(assignment.substr(0, eq), assignment.substr(eq + 1));
    return true;
}

void Settings::resetToDefaults() {
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        s.overrides.clear();
        s.reported.clear();
    }
    applyToDevice("device.timeZone", "");
    applyToDevice("device.locale", "");
}

std::map<std::string, std::string> Settings::all() {
    auto result = defaults();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& [k, v] : s.overrides) result[k] = v;
    return result;
}

}  // namespace platform::system
