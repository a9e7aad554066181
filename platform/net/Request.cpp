#include "platform/net/Request.h"

#include <cmath>
#include <limits>

#include "platform/system/Settings.h"

namespace platform::net {

double Request::effectiveTimeout() const {
    if (_timeout && std::isfinite(*_timeout) && *_timeout > 0) return *_timeout;
    // A millisecond at least, a day at most.
    return platform::system::Settings::getDouble("net.timeout", 60.0, 0.001, 86400.0);
}

std::size_t maxBodyBytes() {
    return platform::system::Settings::getCount("net.maxBodyBytes", 32u * 1024 * 1024, 0,
                                                std::numeric_limits<std::size_t>::max());
}

}  // namespace platform::net
