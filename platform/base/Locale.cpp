#include "platform/base/Locale.h"

#include <mutex>
#include <optional>

#include <unicode/locid.h>
#include <unicode/ures.h>

#include "platform/base/ResetRegistry.h"

namespace platform::base {

namespace {
struct DeviceLocale {
    std::mutex mutex;
    std::optional<std::string> chosen;
};
DeviceLocale& deviceLocale() {
    static auto* d = withReset(new DeviceLocale(), ResetLayer::Base, "device locale", [](DeviceLocale& d) {
        std::lock_guard lock(d.mutex);
        d.chosen.reset();
    });
    return *d;
}

// True when ICU has data for the locale itself or its language, not only its
// root fallback (which names months "M01").
bool hasData(const icu::Locale& locale) {
    if (locale.isBogus() || std::string_view(locale.getLanguage()).empty()) return false;
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle* bundle = ures_open(nullptr, locale.getName(), &status);
    if (bundle) ures_close(bundle);
    return U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING;
}
}  // namespace

std::string Locale::device() {
    {
        auto& d = deviceLocale();
        std::lock_guard lock(d.mutex);
        if (d.chosen) return *d.chosen;
    }
    // ICU reads the environment once; an empty name is the root, which has no names.
    std::string system = icu::Locale::getDefault().getName();
    return system.empty() ? "en_US_POSIX" : system;
}

bool Locale::setDevice(std::string_view identifier) {
    icu::Locale locale = icu::Locale::createCanonical(std::string(identifier).c_str());
    if (!hasData(locale)) return false;
    auto& d = deviceLocale();
    std::lock_guard lock(d.mutex);
    d.chosen = locale.getName();
    return true;
}

bool Locale::isKnown(std::string_view identifier) {
    return hasData(icu::Locale::createCanonical(std::string(identifier).c_str()));
}

void Locale::setDeviceToSystem() {
    auto& d = deviceLocale();
    std::lock_guard lock(d.mutex);
    d.chosen.reset();
}

}  // namespace platform::base
