/*
 * Turns playback seconds into the movie player's labels; both go through clockText, and the clip's
 * duration decides for both whether hours are shown.
 */
#include "platform/ui/PlaybackTime.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Format.h"

namespace platform::ui {

namespace {

constexpr double kLongest = 100 * 3600.0;

bool known(double duration) { return std::isfinite(duration) && duration > 0 && duration < kLongest; }

// A clip of an hour or more shows its hours.
bool inHours(double duration) { return known(duration) && duration >= 3600; }

std::string clockText(double seconds, bool up, bool hours) {
    if (!std::isfinite(seconds)) seconds = 0;
    seconds = std::clamp(seconds, 0.0, kLongest - 1);
    // The millionth of a second absorbs floating-point error: 59.9999999 played shows 1:00, not
    // 0:59, and 5.0000001 left shows 0:05, not 0:06.
    long s = long(up ? std::ceil(seconds - 1e-6) : std::floor(seconds + 1e-6));
    if (hours || s >= 3600) return base::format("%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return base::format("%ld:%02ld", s / 60, s % 60);
}

}  // namespace

std::string playedTimeText(double position, double duration) {
    return clockText(position, false, inHours(duration));
}

std::string remainingTimeText(double position, double duration) {
    if (!known(duration)) return {};
    double at = std::isfinite(position) ? position : 0;
    return "-" + clockText(duration - at, true, inHours(duration));
}

}  // namespace platform::ui
