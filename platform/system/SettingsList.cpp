// Every setting the system reads, one a line. A new setting is one more line
// here; the README's table is made from this list (scripts/settings-table).
#include <cstdio>
#include <limits>

#include "platform/system/Settings.h"

namespace platform::system {

namespace {
using Kind = SettingInfo::Kind;
// As an upper limit this makes range() say "or more" instead of naming a number, and a getCount()
// of "inf" returns exactly this value.
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// For the kinds without numeric limits, which stay at 0. A Seconds or Count entry must go through
// the helpers below instead: built here, both its limits would be 0 and each number read from it
// would be clamped to 0.
SettingInfo text(const char* name, const char* value, Kind kind, const char* meaning) {
    // Filled by position, so this depends on the field order name, defaultValue, kind, meaning in
    // SettingInfo; the fields after them keep their own initial values.
    return SettingInfo{name, value, kind, meaning};
}
// The default comes in as a number but is stored as text, because overrides are text too and both
// take the same way through the parser.
SettingInfo seconds(const char* name, double value, double lowest, double highest, const char* meaning) {
    SettingInfo s{name, "", Kind::Seconds, meaning};
    char buffer[32];
    // %g writes 60 as "60" and 0.05 as "0.05", the form people see in the table. It keeps six
    // significant digits, so a default with more would be rounded. Its longest results, such as
    // "-1.23457e-308", fit the buffer easily.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    s.defaultValue = buffer;
    // Both ends are allowed values. The lower one must not exceed the upper, or the clamp in
    // numberOf() would answer with the upper one whatever was set.
    s.lowest = lowest;
    s.highest = highest;
    return s;
}
// Default and limits stay 64-bit integers on their way into the entry. getCount() reads the
// default's digits back as an integer, so it stays exact even above 2^53, where a double no longer
// holds each whole number.
SettingInfo count(const char* name, std::uint64_t value, std::uint64_t lowest, std::uint64_t highest,
                  const char* meaning) {
    SettingInfo s{name, std::to_string(value), Kind::Count, meaning};
    // This is what a negative value turns into: "-1" is read as 0 for store.maxEntries but as 1
    // for gallery.maxAnswerBytes.
    s.lowestCount = lowest;
    s.highestCount = highest;
    return s;
}
}  // namespace

// The order of the entries is the order in describe() and markdownTable(). Names must be unique,
// as the index in info() keeps one entry for each, and a default must pass problemWith() for its
// own kind. Limits of 2^32 and more need the 64-bit operand they are written with, since shifting
// a 32-bit integer by 32 is undefined.
const std::vector<SettingInfo>& Settings::list() {
    // Never destroyed, as the index of it (see Settings::info).
    static const std::vector<SettingInfo>& settings = *new std::vector<SettingInfo>{
        text("gallery.base", "http://127.0.0.1:8080", Kind::Address, "the gallery server: scheme and host"),
        count("gallery.maxAnswerBytes", 262144, 1, kNoLimit, "the most bytes of a gallery server answer that are read"),
        text("ads.server", "http://127.0.0.1:8081/", Kind::BaseAddress, "the ad server's base address"),
        text("ads.icons", "http://127.0.0.1:8081/icons/", Kind::BaseAddress,
             "the icon server's base address (ends in icons/)"),
        text("ads.publisherId", "vorl-publisher", Kind::Text, "the publisher identifier sent to the ad server"),
        text("ads.zone", "vorl-zone", Kind::Text, "the ad zone sent to the ad server"),
        text("ads.storeSchemes", "", Kind::Schemes,
             "the store address schemes that a tap on an ad may hand to the system (none when empty)"),
        text("adnetworks.admob.server", "", Kind::Address, "the first outside network's stand-in server (unset: never fills)"),
        text("adnetworks.mobclix.server", "", Kind::Address, "the second outside network's stand-in server (unset: never fills)"),
        text("adnetworks.quattro.server", "", Kind::Address, "the third outside network's stand-in server (unset: never fills)"),
        text("store.server", "http://127.0.0.1:8082/", Kind::BaseAddress, "the content store server's base address"),
        count("store.maxEntries", 10000, 0, std::uint64_t(1) << 32, "the most entries one store archive may unpack"),
        count("store.maxUnpackedBytes", 256ull << 20, 0, std::uint64_t(1) << 50,
              "the most bytes one store archive may unpack"),
        count("store.maxDownloadBytes", 0, 0, std::uint64_t(1) << 50,
              "the most bytes of one content download (0: the value of store.maxUnpackedBytes)"),
        seconds("store.downloadTimeout", 10, 0.001, 86400, "how long a content download may stall"),
        count("store.maxImageBytes", 1u << 20, 0, std::uint64_t(1) << 32,
              "the most bytes of a picture that the store's screens load"),
        text("app.supportEmail", "support@vorl.invalid", Kind::Text, "the support address of the home menu's mail"),
        text("app.fullEditionUrl", "http://127.0.0.1:8080/store/vorl-full", Kind::Address,
             "the store page of the full edition"),
        text("device.id", "", Kind::Text, "the device's unique identifier (empty: made once and kept in the data folder)"),
        text("device.name", "Vorl Phone", Kind::Text, "the device's user-given name"),
        text("device.model", "Phone", Kind::Text, "the device's model"),
        text("device.systemVersion", "3.1.3", Kind::Text, "the device's system version"),
        text("device.timeZone", "", Kind::TimeZone, "the device's time zone (empty: the system's)"),
        text("device.locale", "", Kind::Locale, "the device's locale (empty: the system's)"),
        text("picker.folder", "", Kind::Path,
             "the pictures folder the photo picker offers (empty: the user's XDG pictures folder)"),
        seconds("net.timeout", 60, 0.001, 86400, "the default time-out of a synchronous load"),
        count("net.maxBodyBytes", 32u << 20, 0, kNoLimit, "the most bytes of one HTTP answer body"),
        text("net.extraCaFile", "", Kind::Path, "a PEM file of further certificate authorities to trust"),
        count("system.maxFileBytes", 8u << 20, 0, kNoLimit, "the most bytes of one of the system's own files read (property lists, the kept identifier)"),
        count("image.maxPixels", 4096ull * 4096, 1, 32768ull * 32768, "the most pixels of a picture decoded"),
        count("image.maxFileBytes", 32u << 20, 0, kNoLimit, "the most bytes of a picture file read"),
        text("web.engine", "", Kind::Path,
             "the web engine's program (empty: /usr/lib/chromium/chromium, else chromium on PATH)"),
        seconds("web.answerTimeout", 10, 0.05, 600,
                "how long the web engine may leave a command unanswered and say nothing before it is ended as hung"),
    };
    // Each call gives the same vector, so pointers to its entries hold until the process ends.
    return settings;
}

}  // namespace platform::system
