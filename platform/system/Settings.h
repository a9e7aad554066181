#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::system {

// One setting the system reads: its name, built-in default, what values it
// takes and what it means. Every one is in Settings::list().
struct SettingInfo {
    enum class Kind {
        Text,         // any text
        Address,      // an http or https address
        BaseAddress,  // an http or https address that ends in "/"
        Seconds,      // a number of seconds in [lowest, highest]
        Count,        // a whole number in [lowestCount, highestCount]
        Path,         // a file or folder
        TimeZone,     // a tz database name or abbreviation
        Locale,       // a locale identifier
        Schemes,      // URL scheme names, comma-separated
    };
    std::string name;
    std::string defaultValue;
    Kind kind = Kind::Text;
    std::string meaning;
    double lowest = 0, highest = 0;                  // Seconds
    std::uint64_t lowestCount = 0, highestCount = 0;  // Count
    // The values it takes, in words ("seconds, 0.001 to 86400").
    std::string range() const;
};

// The system's settings: built-in defaults (loopback addresses, so nothing
// leaves the machine unless a user says so), overridden by `name=value`.
class Settings {
public:
    // Every setting, by name.
    static const std::vector<SettingInfo>& list();
    static const SettingInfo* info(const std::string& name);

    static std::string get(const std::string& name);
    static std::optional<std::string> find(const std::string& name);
    // A Seconds setting, held to its range (an infinity too); an unset or
    // empty value gives its default, any other text ("nan" too) the default
    // and one log line.
    static double getDouble(const std::string& name);
    // A Count setting the same way, a fraction rounded down.
    static std::uint64_t getCount(const std::string& name);
    static void set(const std::string& name, const std::string& value);
    // Parses "name=value"; false when there is no "=" or the name is empty.
    static bool apply(const std::string& assignment);
    static std::map<std::string, std::string> all();

    // Why `value` is not one the named setting takes (an unknown name
    // included), or nothing when it is.
    static std::optional<std::string> problemWith(const std::string& name, const std::string& value);
    // The known setting whose name is nearest to `name`.
    static std::string closestName(const std::string& name);
    // The list for people: `vorl --settings`.
    static std::string describe();
    // The list as the README's Markdown table.
    static std::string markdownTable();
};

}  // namespace platform::system
