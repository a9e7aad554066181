#pragma once
#include <map>
#include <optional>
#include <string>

namespace platform::system {

// The system's settings: built-in defaults (loopback addresses, so nothing
// leaves the machine unless a user says so), overridden by `name=value`.
class Settings {
public:
    static std::string get(const std::string& name);
    static std::optional<std::string> find(const std::string& name);
    static double getDouble(const std::string& name, double fallback);
    static void set(const std::string& name, const std::string& value);
    // Parses "name=value"; false when there is no "=" or the name is empty.
    static bool apply(const std::string& assignment);
    // Forgets every override (between tests).
    static void resetToDefaults();
    static std::map<std::string, std::string> all();
};

}  // namespace platform::system
