#include "platform/system/UserDefaults.h"

#include <memory>

#include "platform/base/ProcessWide.h"
#include "platform/base/ResetRegistry.h"

#include "platform/system/Bundle.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "platform/system/PropertyList.h"

namespace platform::system {

using base::Value;

namespace {
struct Standard {
    std::mutex mutex;
    std::unique_ptr<UserDefaults> defaults;
};
// The standard objects of earlier home folders, kept for the whole process
// (under the standard state's lock).
std::vector<std::unique_ptr<UserDefaults>>& retiredDefaults() {
    return base::sharedNeverReset<std::vector<std::unique_ptr<UserDefaults>>>(
        [] { return new std::vector<std::unique_ptr<UserDefaults>>(); });
}

std::string standardPath() {
    std::string id = Bundle::main()->bundleIdentifier();
    if (id.empty() || id.find('/') != std::string::npos) id = "application";
    return Files::join(Home::preferences(), id + ".plist");
}
}  // namespace

UserDefaults& UserDefaults::standard() {
    // A reset forgets what the object holds in memory, the registration
    // domain included; the file stays and is read again at the next use.
    static auto* s = base::withReset(new Standard(), base::ResetLayer::System, "user defaults", [](Standard& s) {
        std::lock_guard lock(s.mutex);
        if (!s.defaults) return;
        std::lock_guard inner(s.defaults->_mutex);
        s.defaults->_registered.clear();
        s.defaults->_values.clear();
        s.defaults->_loaded = false;
    });
    std::string path = standardPath();
    std::lock_guard lock(s->mutex);
    if (!s->defaults || s->defaults->path() != path) {
        // A new home folder: keep what was registered, read the new file. The old
        // object stays alive (callers may hold references to it).
        auto next = std::make_unique<UserDefaults>(path);
        if (s->defaults) {
            std::lock_guard inner(s->defaults->_mutex);
            next->_registered = s->defaults->_registered;
            retiredDefaults().push_back(std::move(s->defaults));
        }
        s->defaults = std::move(next);
    }
    return *s->defaults;
}

UserDefaults::UserDefaults(std::string path) : _path(std::move(path)) {}

void UserDefaults::loadLocked() const {
    if (_loaded) return;
    _loaded = true;
    bool missing = false;
    auto root = PropertyList::read(_path, &missing);
    _unreadable = !missing && !(root && root->isDictionary());
    _values = root && root->isDictionary() ? *root->dictionary() : base::Dictionary{};
    _stored = root && root->isDictionary();
}

bool UserDefaults::saveLocked() {
    // Writing over what could not be read would lose every key in it.
    if (_unreadable) {
        if (!Files::moveAside(_path)) return false;
        _unreadable = false;
    }
    _stored = PropertyList::write(_path, Value(_values));
    return _stored;
}

std::optional<Value> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(_mutex);
    loadLocked();
    if (auto it = _values.find(key); it != _values.end()) return it->second;
    if (auto it = _registered.find(key); it != _registered.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v) return std::nullopt;
    if (v->isText()) return *v->text();
    if (v->isInteger() || v->isReal()) return v->description();
    return std::nullopt;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    auto v = objectForKey(key);
    return v ? v->integerValue() : 0;
}

std::optional<base::Array> UserDefaults::arrayForKey(const std::string& key) const {
    auto v = objectForKey(key);
    if (!v || !v->isArray()) return std::nullopt;
    return *v->array();
}

void UserDefaults::setObject(const std::string& key, const Value& value) {
    if (value.isNull()) {
        removeObject(key);
        return;
    }
    std::lock_guard lock(_mutex);
    loadLocked();
    // Setting what the file already holds (the navigator's history at every
    // quit) writes nothing: the write's flush to disk is the slowest part of a quit.
    if (auto it = _values.find(key); _stored && it != _values.end() && it->second == value) return;
    _values[key] = value;
    saveLocked();
}

void UserDefaults::removeObject(const std::string& key) {
    std::lock_guard lock(_mutex);
    loadLocked();
    if (_values.erase(key)) saveLocked();
}

void UserDefaults::registerDefaults(const base::Dictionary& defaults) {
    std::lock_guard lock(_mutex);
    for (const auto& [k, v] : defaults) _registered[k] = v;
}

}  // namespace platform::system
