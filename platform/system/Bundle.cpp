/*
 * Gives access to a directory of resources: its Info.plist values, its files, nested bundles and
 * text tables. Property lists are read on first use and then kept in the object, guarded by its
 * mutex. One main bundle is shared by the process under a separate mutex and can be replaced.
 * Lookups of info values can go directly to the dictionary or through a method table.
 */
#include "platform/system/Bundle.h"

#include "platform/base/ResetRegistry.h"
#include "platform/system/Files.h"
#include "platform/system/PropertyList.h"

namespace platform::system {

using base::Value;

namespace {
// The mutex guards the pointer, not the bundle behind it. The pointer is never null, as it starts
// with a bundle that has no path.
struct Main {
    std::mutex mutex;
    std::shared_ptr<Bundle> bundle = std::make_shared<Bundle>("");
};
Main& mainState() {
    // The state is created on first use and registered for reset, which puts a bundle without a
    // path back in place.
    static auto* m =
        base::withReset(new Main(), base::ResetLayer::System, "main bundle", [](Main&) { Bundle::setMainPath(""); });
    return *m;
}
}  // namespace

MethodTable& Bundle::objectClass() {
    // The static's initialiser runs once, even with several threads calling, so the method is
    // added a single time.
    static MethodTable& cls = [] () -> MethodTable& {
        MethodTable& c = MethodTable::define("Bundle", &MethodTable::define("Object"));
        c.addMethod(kInfoLookupSelector,
                    Implementation::of<InfoLookupSig, Bundle>([](Bundle& self, const std::string&, const std::string& key) {
                        return self.infoValue(key);
                    }));
        return c;
    }();
    return cls;
}

void Bundle::setMainPath(const std::string& dir) {
    auto b = std::make_shared<Bundle>(dir);
    auto& m = mainState();
    std::lock_guard lock(m.mutex);
    // Callers that took the earlier bundle from main() share its ownership and can go on using it.
    m.bundle = std::move(b);
}

std::shared_ptr<Bundle> Bundle::main() {
    auto& m = mainState();
    std::lock_guard lock(m.mutex);
    return m.bundle;
}

std::shared_ptr<Bundle> Bundle::atPath(const std::string& dir) {
    if (!Files::isDirectory(dir)) return nullptr;
    return std::make_shared<Bundle>(dir);
}

Bundle::Bundle(std::string path) : _path(std::move(path)) {}

// The caller must hold _mutex.
void Bundle::loadInfoLocked() const {
    if (_infoLoaded) return;
    // Set before reading, so a missing or unreadable file leaves an empty dictionary and is not
    // tried again.
    _infoLoaded = true;
    if (_path.empty()) return;
    _info = PropertyList::readDictionary(Files::join(_path, "Info.plist")).value_or(base::Dictionary{});
}

void Bundle::setInfoDictionary(base::Dictionary info) {
    std::lock_guard lock(_mutex);
    // Marks the dictionary as loaded, or the next lookup would replace it with the file's
    // contents.
    _infoLoaded = true;
    _info = std::move(info);
}

std::string Bundle::bundleIdentifier() const {
    auto v = infoValue("CFBundleIdentifier");
    // A missing identifier and one that is not text both give an empty string.
    return v && v->isText() ? *v->text() : std::string();
}

std::optional<Value> Bundle::infoValue(const std::string& key) const {
    std::lock_guard lock(_mutex);
    loadInfoLocked();
    auto it = _info.find(key);
    if (it == _info.end()) return std::nullopt;
    return it->second;
}

std::optional<Value> Bundle::objectForInfoDictionaryKey(const std::string& key) {
    // This lookup is sent through the method table, whose entry calls infoValue();
    // bundleIdentifier() goes there directly.
    return objectClass().send<InfoLookupSig>(this, kInfoLookupSelector, key);
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type,
                                                   const std::string& subdirectory) const {
    if (_path.empty() || name.empty()) return std::nullopt;
    // Names are plain file names, never paths out of the bundle.
    auto unsafe = [](const std::string& s) { return s == ".." || s.find("../") != std::string::npos || s.starts_with("/"); };
    if (unsafe(name) || unsafe(type) || unsafe(subdirectory)) return std::nullopt;
    // "icon" with type "png" becomes "icon.png"; with an empty type the name is used whole.
    std::string file = type.empty() ? name : name + "." + type;
    std::string path = Files::join(Files::join(_path, subdirectory), file);
    if (!Files::exists(path)) return std::nullopt;
    return path;
}

std::shared_ptr<Bundle> Bundle::nestedBundle(const std::string& name) const {
    // "Ads" is looked up as "Ads.bundle", while a name with an extension is kept. The result must
    // also be a directory, which atPath() checks.
    std::string file = Files::extension(name).empty() ? name + ".bundle" : name;
    auto path = pathForResource(file, "");
    return path ? atPath(*path) : nullptr;
}

std::string Bundle::localizedString(const std::string& key, const std::string& table) const {
    std::lock_guard lock(_mutex);
    auto it = _tables.find(table);
    if (it == _tables.end()) {
        std::optional<base::Dictionary> t;
        if (!_path.empty()) t = PropertyList::readDictionary(Files::join(_path, table + ".plist"));
        // A table that could not be read is stored as none, so later lookups do not go to the disk
        // again.
        it = _tables.emplace(table, std::move(t)).first;
    }
    if (it->second)
        if (auto e = it->second->find(key); e != it->second->end() && e->second.isText()) return *e->second.text();
    // A missing table, a missing entry and a value that is not text all fall back to the key
    // itself.
    return key;
}

}  // namespace platform::system
