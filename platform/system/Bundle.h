#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/Value.h"
#include "platform/system/MethodTable.h"

namespace platform::system {

// A folder of resources with its property list "Info.plist". The main bundle is the
// application's resources folder, chosen by the host or a test; nested bundles (the
// toolkit's resource bundle, "Settings.bundle") are folders inside it.
class Bundle {
public:
    // Info-dictionary lookup as a replaceable method of the bundle class (see
    // MethodTable / swizzle); its selector and signature:
    static constexpr const char* kInfoLookupSelector = "objectForInfoDictionaryKey:";
    using InfoLookupSig = std::optional<base::Value>(const std::string& key);

    // Sets the main bundle's folder (and forgets the old main bundle). Until set, the
    // main bundle is an empty folder-less bundle: no resources, no property list.
    static void setMainPath(const std::string& dir);
    static std::shared_ptr<Bundle> main();
    // The bundle of a folder; nullptr when it is not a folder.
    static std::shared_ptr<Bundle> atPath(const std::string& dir);
    // The method table of the bundle class (child of the root table "Object").
    static MethodTable& objectClass();

    const std::string& path() const { return _path; }
    // The "CFBundleIdentifier" text of the property list; "" when missing.
    std::string bundleIdentifier() const;
    // Replaces the property list in memory (hosts and tests).
    void setInfoDictionary(base::Dictionary info);
    // The value for `key`, through the class's method table, so a replaced
    // implementation answers; none when there is no such key.
    std::optional<base::Value> objectForInfoDictionaryKey(const std::string& key);
    // The platform's own lookup (what the table holds until replaced).
    std::optional<base::Value> infoValue(const std::string& key) const;

    // The path of "<name>.<type>" (just <name> when type is empty) in the bundle's
    // folder or in `subdirectory` of it; none when no such file or folder exists.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type,
                                               const std::string& subdirectory = {}) const;
    // A nested bundle "<name>.bundle" (or any folder name given with its extension).
    std::shared_ptr<Bundle> nestedBundle(const std::string& name) const;
    // The text for `key` in the localisation table "<table>.plist" (a property-list
    // dictionary of texts in the bundle's folder); `key` itself when there is no entry.
    std::string localizedString(const std::string& key, const std::string& table = "Localizable") const;

    explicit Bundle(std::string path);

private:
    void loadInfoLocked() const;
    std::string _path;
    mutable std::mutex _mutex;
    mutable bool _infoLoaded = false;
    mutable base::Dictionary _info;
    mutable std::map<std::string, std::optional<base::Dictionary>> _tables;
};

}  // namespace platform::system
