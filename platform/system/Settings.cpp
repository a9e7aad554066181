/*
 * Resolves settings by name: an override held in one mutex-guarded State wins over the built-in
 * default from list(), and a name found in neither gives nothing. The numeric getters find the
 * entry through info(), then parse the text and hold it to the entry's limits, so set() can store
 * whatever it is given. problemWith() is the separate, stricter check, which set() does not call.
 * Setting the device's zone or locale also changes the base layer at once. The remaining functions
 * turn the list into text for people.
 */
#include "platform/system/Settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/base/Date.h"
#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/base/Locale.h"
#include "platform/base/Log.h"
#include "platform/base/Strings.h"

#include "platform/base/ResetRegistry.h"

namespace platform::system {

namespace {
struct State {
    std::mutex mutex;
    std::map<std::string, std::string> overrides;
    std::set<std::string> reported;  // "name=value" of nonsense already logged
};
// A reset forgets every override; the device's zone and locale that two of
// them set are the base layer's and go with its own resets.
State& state() {
    // The reset empties the State in place, under its lock, so references that state() handed out
    // earlier stay good. With the reported set cleared too, the same nonsense value is logged
    // again after a reset.
    static auto* s = base::withReset(new State(), base::ResetLayer::System, "settings", [](State& s) {
        std::lock_guard lock(s.mutex);
        s.overrides.clear();
        s.reported.clear();
    });
    return *s;
}

// The device's zone and locale live in the base layer, where dates are written;
// these two settings are handed on to it as they are set.
void applyToDevice(const std::string& name, const std::string& value) {
    using namespace platform::base;
    if (name == "device.timeZone") {
        std::optional<TimeZone> zone;
        if (!value.empty()) {
            // The full name is tried first: "Europe/Berlin" is settled here, while "EDT" is no
            // name and falls through to the abbreviations.
            zone = TimeZone::withName(value);
            if (!zone) zone = TimeZone::withAbbreviation(value);
            if (!zone) logf("device.timeZone: no time zone is named '%s'; the system's zone is used", value);
        }
        // An empty value and an unknown name both arrive here without a zone, so the zone of an
        // earlier override does not linger.
        if (zone) TimeZone::setDevice(*zone);
        else TimeZone::setDeviceToSystem();
    } else if (name == "device.locale") {
        // Empty text skips the lookup and goes to the system's locale without a log line; only a
        // name that was tried and refused is logged.
        if (!value.empty() && Locale::setDevice(value)) return;
        if (!value.empty()) logf("device.locale: no locale data for '%s'; the system's locale is used", value);
        Locale::setDeviceToSystem();
    }
}
}  // namespace

std::optional<std::string> Settings::find(const std::string& name) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // An override set to the empty string is still found and hides the default. The value is
    // copied out while the lock is held, since another thread may replace it afterwards.
    if (auto it = s.overrides.find(name); it != s.overrides.end()) return it->second;
    if (auto* i = info(name)) return i->defaultValue;
    return std::nullopt;
}

// An unknown name and an empty value both come out as ""; a caller that must tell them apart uses
// find().
std::string Settings::get(const std::string& name) { return find(name).value_or(""); }

namespace {
[[noreturn]] void notInTheList(const std::string& name, const char* kind) {
    throw base::Exception::invalidArgument("no " + std::string(kind) + " setting is named " + name);
}

// The number the setting holds, held to [lowest, highest]; its default when
// unset, empty or no number.
double numberOf(const std::string& name, const std::string& fallbackText, double lowest, double highest) {
    double fallback = std::strtod(fallbackText.c_str(), nullptr);
    // find() takes and releases the mutex itself. It is not recursive, so this call has to stay
    // outside the locked block below.
    auto v = Settings::find(name);
    if (!v) return fallback;
    // strtod skips leading blanks but stops at trailing ones, so without the trim " 7.5 " would
    // fail the end-of-text test and give the default.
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
            // insert() reports true only for a pair not seen before, so each bad value is logged
            // once however often it is read. The lock is dropped before logging.
            first = s.reported.insert(name + "=" + *v).second;
        }
        if (first) base::logf("Setting %@=%@ is not a number; using %@", name, *v, fallbackText);
        return fallback;
    }
    // With net.timeout's limits of 0.001 and 86400, "-3" gives 0.001 and "1e999" gives 86400.
    return std::min(highest, std::max(lowest, d));
}
}  // namespace

double Settings::getDouble(const std::string& name) {
    auto* i = info(name);
    // The kind matters as much as the name: a Count entry leaves lowest and highest at 0, so
    // reading it here would clamp any number to 0.
    if (!i || i->kind != SettingInfo::Kind::Seconds) notInTheList(name, "seconds");
    return numberOf(name, i->defaultValue, i->lowest, i->highest);
}

std::uint64_t Settings::getCount(const std::string& name) {
    auto* i = info(name);
    if (!i || i->kind != SettingInfo::Kind::Count) notInTheList(name, "count");
    double d = numberOf(name, i->defaultValue, static_cast<double>(i->lowestCount), static_cast<double>(i->highestCount));
    // The default is exact as text; the limits may round up on the way to a
    // double: compare before converting back.
    if (d == std::strtod(i->defaultValue.c_str(), nullptr)) return std::strtoull(i->defaultValue.c_str(), nullptr, 10);
    // The largest 64-bit count, 2^64 - 1, becomes 2^64 as a double, which no longer fits the
    // integer; converting it back would be undefined. "inf" is clamped to that double and leaves
    // here with the exact limit.
    if (d >= static_cast<double>(i->highestCount)) return i->highestCount;
    if (d <= static_cast<double>(i->lowestCount)) return i->lowestCount;
    return static_cast<std::uint64_t>(std::floor(d));
}

void Settings::set(const std::string& name, const std::string& value) {
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        s.overrides[name] = value;
    }
    // Runs after the lock is released, so the zone and locale lookups and their logging do not
    // hold up readers of other settings.
    applyToDevice(name, value);
}

bool Settings::apply(const std::string& assignment) {
    auto eq = assignment.find('=');
    // Only the first "=" splits, so "a=b=c" sets a to "b=c", and "device.timeZone=" is accepted
    // with an empty value.
    if (eq == std::string::npos || eq == 0) return false;
    set(assignment.substr(0, eq), assignment.substr(eq + 1));
    return true;
}

std::map<std::string, std::string> Settings::all() {
    std::map<std::string, std::string> result;
    // Defaults go in first so that the overrides replace them; an override under an unlisted name
    // is included as well.
    for (const auto& i : list()) result[i.name] = i.defaultValue;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& [k, v] : s.overrides) result[k] = v;
    return result;
}

const SettingInfo* Settings::info(const std::string& name) {
    // Never destroyed: a background thread may still read a setting while the
    // process exits.
    static const auto& byName = *[] {
        auto* m = new std::map<std::string, const SettingInfo*>;
        // The index points into the vector of list(), which therefore must not change once built.
        for (const auto& i : list()) (*m)[i.name] = &i;
        return m;
    }();
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

namespace {
std::string number(double v) { return base::format("%g", v); }

std::string countText(std::uint64_t v) {
    return v == std::numeric_limits<std::uint64_t>::max() ? "no limit" : std::to_string(v);
}

bool isScheme(std::string_view s) {
    // A letter must come first, so "itms-apps" passes and "1x" does not. The casts are needed
    // because the character tests are undefined for negative char values.
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

bool isWebAddress(const std::string& value) {
    std::string lower = base::toLower(value);
    for (std::string_view scheme : {"http://", "https://"}) {
        if (lower.rfind(scheme, 0) != 0) continue;
        std::string_view rest = std::string_view(value).substr(scheme.size());
        auto hostEnd = rest.find_first_of("/?#");
        return hostEnd != 0 && !rest.empty() && value.find_first_of(" \t\r\n") == std::string::npos;
    }
    return false;
}

}  // namespace

std::string SettingInfo::range() const {
    switch (kind) {
        case Kind::Text: return "text";
        case Kind::Address: return defaultValue.empty() ? "http(s) address, or empty" : "http(s) address";
        case Kind::BaseAddress: return "http(s) address ending in /";
        case Kind::Seconds: return "seconds, " + number(lowest) + " to " + number(highest);
        case Kind::Count:
            if (highestCount == std::numeric_limits<std::uint64_t>::max())
                return "whole number, " + countText(lowestCount) + " or more";
            return "whole number, " + countText(lowestCount) + " to " + countText(highestCount);
        case Kind::Path: return "path";
        case Kind::TimeZone: return "tz name or abbreviation, or empty";
        case Kind::Locale: return "locale identifier, or empty";
        case Kind::Schemes: return "scheme names, comma-separated";
    }
    return "text";
}

std::optional<std::string> Settings::problemWith(const std::string& name, const std::string& value) {
    const SettingInfo* i = info(name);
    if (!i) return "no setting is named " + name + "; the closest is " + closestName(name) +
                  " (vorl --settings lists them all)";
    using Kind = SettingInfo::Kind;
    auto wants = [&] {
        // The table's "values" column without an article; a sentence needs one.
        const char* article = i->kind == Kind::Address || i->kind == Kind::BaseAddress ? "an "
                              : i->kind == Kind::Count                                 ? "a "
                                                                                       : "";
        return name + " takes " + article + i->range() + ", not '" + value + "'";
    };
    std::string trimmed = base::trimWhitespace(value);
    switch (i->kind) {
        case Kind::Text:
        case Kind::Path: return std::nullopt;
        case Kind::Address:
        case Kind::BaseAddress:
            // Empty is accepted only where the default is empty too, as that is how such a setting
            // is left unset.
            if (value.empty() && i->defaultValue.empty()) return std::nullopt;
            if (!isWebAddress(value)) return wants();
            // back() needs a non-empty string, which isWebAddress() has already made sure of.
            if (i->kind == Kind::BaseAddress && value.back() != '/') return wants();
            return std::nullopt;
        case Kind::Seconds:
        case Kind::Count: {
            char* end = nullptr;
            double d = std::strtod(trimmed.c_str(), &end);
            if (trimmed.empty() || !end || *end != '\0' || std::isnan(d)) return wants();
            double low = i->kind == Kind::Seconds ? i->lowest : static_cast<double>(i->lowestCount);
            double high = i->kind == Kind::Seconds ? i->highest : static_cast<double>(i->highestCount);
            // Out of range is refused here, where the getters clamp; likewise "12.5" is refused
            // for a count that getCount() would round down to 12.
            if (d < low || d > high) return wants();
            if (i->kind == Kind::Count && d != std::floor(d)) return wants();
            return std::nullopt;
        }
        case Kind::TimeZone:
            if (value.empty() || base::TimeZone::withName(value) || base::TimeZone::withAbbreviation(value))
                return std::nullopt;
            return name + ": no time zone is named '" + value + "'";
        case Kind::Locale:
            // Only asks whether the locale is known; unlike setDevice(), a check must not change
            // the device.
            if (value.empty() || base::Locale::isKnown(value)) return std::nullopt;
            return name + ": no locale data for '" + value + "'";
        case Kind::Schemes:
            for (const auto& item : base::split(value, ",")) {
                std::string scheme = base::trimWhitespace(item);
                // Blank items are skipped, so an empty list or a trailing comma is no problem.
                if (!scheme.empty() && !isScheme(scheme)) return name + ": '" + scheme + "' is not a scheme name";
            }
            return std::nullopt;
    }
    return std::nullopt;
}

std::string Settings::closestName(const std::string& name) {
    std::vector<std::string> names;
    for (const auto& i : list()) names.push_back(i.name);
    return base::nearestOf(name, names);
}

std::string Settings::describe() {
    std::string out;
    for (const auto& i : list()) {
        out += i.name + " = " + (i.defaultValue.empty() ? "(empty)" : i.defaultValue) + "\n";
        out += "    " + i.meaning + "\n    values: " + i.range() + "\n";
    }
    return out;
}

// A test compares this text with the README character for character, so a change in the layout
// means writing the README's table anew.
std::string Settings::markdownTable() {
    std::string out = "| setting | default | values | meaning |\n| --- | --- | --- | --- |\n";
    for (const auto& i : list()) {
        std::string value = i.defaultValue.empty() ? "(empty)" : "`" + i.defaultValue + "`";
        out += "| `" + i.name + "` | " + value + " | " + i.range() + " | " + i.meaning + " |\n";
    }
    return out;
}

}  // namespace platform::system
