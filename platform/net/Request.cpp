/*
 * Works out a request's time and body-size limits with the help of the settings.
 */
#include "platform/net/Request.h"

#include <cmath>
#include <limits>

#include "platform/system/Settings.h"

namespace platform::net {

double Request::effectiveTimeout() const {
    // Infinity and NaN count as unset too, just like 0 or -1.
    if (_timeout && std::isfinite(*_timeout) && *_timeout > 0) return *_timeout;
    return platform::system::Settings::getDouble("net.timeout");
}

std::size_t maxBodyBytes() {
    return platform::system::Settings::getCount("net.maxBodyBytes");
}

}  // namespace platform::net
