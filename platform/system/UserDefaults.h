#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/Value.h"

namespace platform::system {

// The user's preferences: a property-list dictionary kept in
// <home>/Library/Preferences/<bundle identifier>.plist, over a registration domain
// of defaults that are answered but never written. Thread-safe. Every change is
// written through at once (atomically). A file that is there but cannot be read
// (damaged, too deep, not a regular file) reads as empty and is moved aside as
// "NAME.bad" before the first write, so its keys are not lost.
class UserDefaults {
public:
    // The preferences of the current home folder (re-read when the home root
    // changes). A reset (ResetRegistry) forgets what it holds in memory, the
    // registration domain included.
    static UserDefaults& standard();

    explicit UserDefaults(std::string path);

    // The user's value, else the registered default; none when neither has the key.
    std::optional<base::Value> objectForKey(const std::string& key) const;
    // A text value (numbers as their decimal text); none for other kinds or no value.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Number or text read as an integer; 0 when missing.
    std::int64_t integerForKey(const std::string& key) const;
    std::optional<base::Array> arrayForKey(const std::string& key) const;

    // A null value removes the key.
    void setObject(const std::string& key, const base::Value& value);
    void setInteger(const std::string& key, std::int64_t value) { setObject(key, base::Value(static_cast<long long>(value))); }
    void removeObject(const std::string& key);

    // Adds to the registration domain (later registrations of a key win).
    void registerDefaults(const base::Dictionary& defaults);

    const std::string& path() const { return _path; }

private:
    void loadLocked() const;
    bool saveLocked();
    std::string _path;
    mutable std::recursive_mutex _mutex;
    mutable bool _loaded = false;
    mutable bool _unreadable = false;  // the file is there but could not be read
    mutable bool _stored = false;      // the file holds exactly _values
    mutable base::Dictionary _values;
    base::Dictionary _registered;
};

}  // namespace platform::system
