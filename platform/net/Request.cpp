#include "platform/net/Request.h"

#include <cmath>

#include "platform/system/Settings.h"

namespace platform::net {

double Request::effectiveTimeout() const {
    if (_timeout && std::isfinite(*_timeout) && *_timeout > 0) return *_timeout;
    double setting = platform::system::Settings::getDouble("net.timeout", 60.0);
    return std::isfinite(setting) && setting > 0 ? setting : 60.0;
}

std::size_t maxBodyBytes() {
    double setting = platform::system::Settings::getDouble("net.maxBodyBytes", 32.0 * 1024 * 1024);
    if (!std::isfinite(setting) || setting < 0) return 32u * 1024 * 1024;
    return static_cast<std::size_t>(setting);
}

}  // namespace platform::net
