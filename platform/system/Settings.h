#pragma once
#include <cstdint>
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
    // Numeric settings, read with range checks: a number outside [lowest, highest]
    // (an infinity too) is clamped to it; an unset or empty setting gives the
    // fallback; any other text ("nan" too) gives the fallback and one log line.
    static double getDouble(const std::string& name, double fallback, double lowest, double highest);
    // A whole count (bytes, pixels) the same way, a fraction rounded down.
    static std::uint64_t getCount(const std::string& name, std::uint64_t fallback, std::uint64_t lowest,
                                  std::uint64_t highest);
    static void set(const std::string& name, const std::string& value);
    // Parses "name=value"; false when there is no "=" or the name is empty.
    static bool apply(const std::string& assignment);
    // Forgets every override (between tests).
    static void resetToDefaults();
    static std::map<std::string, std::string> all();
};

}  // namespace platform::system
