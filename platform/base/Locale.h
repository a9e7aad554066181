#pragma once
#include <string>
#include <string_view>

namespace platform::base {

// The device's locale: dates are written and read in it unless a caller fixes one.
class Locale {
public:
    // The one set, else the system's (from LANG and LC_*; "en_US_POSIX" for the C locale).
    static std::string device();
    // False, and the device's locale stays, when no locale data exists for the identifier.
    static bool setDevice(std::string_view identifier);
    // Whether locale data exists for the identifier.
    static bool isKnown(std::string_view identifier);
    // Back to the system's locale (as a fresh run starts).
    static void setDeviceToSystem();
};

}  // namespace platform::base
