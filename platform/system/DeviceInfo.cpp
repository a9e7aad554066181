/*
 * Answers what the device is and how it is held. The name, model and version come straight from
 * the settings, while the identifier goes through a setting, a file in the home folder and a map
 * in memory, in that order. Orientation, the count of notice requests and that map share one state
 * behind one mutex.
 */
#include "platform/system/DeviceInfo.h"

#include <map>
#include <mutex>

#include "platform/base/NotificationCenter.h"
#include "platform/base/Random.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Strings.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "platform/system/Settings.h"

namespace platform::system {

namespace {
struct State {
    std::mutex mutex;
    DeviceOrientation orientation = DeviceOrientationPortrait;
    int generating = 0;
    // Identifiers made in this process, by file: kept in memory when they cannot
    // be stored, so every request of the process carries the same one.
    std::map<std::string, std::string> made;
};
// The state is allocated once and not freed here, so it can still be used while the process shuts
// down.
State& state() {
    // A reset turns the device back to portrait with no notices; the
    // identifiers made stay, as the process's.
    static auto* s = base::withReset(new State(), base::ResetLayer::System, "device", [](State& s) {
        std::lock_guard lock(s.mutex);
        s.orientation = DeviceOrientationPortrait;
        s.generating = 0;
    });
    return *s;
}

bool isIdentifier(const std::string& s) {
    if (s.size() != 40) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}
}  // namespace

std::string DeviceInfo::uniqueIdentifier() {
    // Checked on each call, so a setting given later wins over an identifier already made or
    // stored.
    if (auto id = Settings::get("device.id"); !id.empty()) return id;
    auto& s = state();
    // Held across reading, making and writing, so two threads asking at once cannot make two
    // identifiers.
    std::lock_guard lock(s.mutex);
    std::string path = Files::join(Home::library(), "DeviceIdentifier");
    auto kept = Files::readOwnFile(path, Files::maxOwnFileBytes());
    if (kept.state == Files::OwnFile::State::Read) {
        std::string id = base::trimWhitespace(kept.bytes);
        // Also remembered, so the same identifier is written again if the file disappears later.
        if (isIdentifier(id)) return s.made[path] = id;
    }
    // The map is keyed by path: another home folder gets an identifier of its own.
    std::string& id = s.made[path];
    if (id.empty()) {
        static const char* hex = "0123456789abcdef";
        for (int i = 0; i < 40; ++i) id += hex[base::Random::below(16)];
    }
    // Whatever is there and is not an identifier is kept aside, not written over.
    if (kept.state == Files::OwnFile::State::Missing || Files::moveAside(path)) Files::writeAtomically(path, id);
    // Returned whether or not the write worked; the map keeps it for the next call.
    return id;
}

std::string DeviceInfo::name() { return Settings::get("device.name"); }
std::string DeviceInfo::model() { return Settings::get("device.model"); }
std::string DeviceInfo::systemVersion() { return Settings::get("device.systemVersion"); }

DeviceOrientation DeviceInfo::orientation() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.orientation;
}

void DeviceInfo::setOrientation(int orientation) {
    if (orientation < DeviceOrientationUnknown || orientation > DeviceOrientationFaceDown) return;
    bool notify;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        bool changed = s.orientation != orientation;
        s.orientation = static_cast<DeviceOrientation>(orientation);
        notify = changed && s.generating > 0;
    }
    // Posted after the lock is released: an observer that asks for the orientation would otherwise
    // block on the same mutex.
    if (notify) base::NotificationCenter::defaultCenter().post(kDeviceOrientationDidChangeNotification);
}

void DeviceInfo::beginGeneratingOrientationNotifications() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    ++s.generating;
}

void DeviceInfo::endGeneratingOrientationNotifications() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // A surplus end is dropped. At -1 the next begin would only reach 0 and no notices would flow.
    if (s.generating > 0) --s.generating;
}

}  // namespace platform::system
