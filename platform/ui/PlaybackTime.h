#pragma once
#include <string>

namespace platform::ui {

// The movie player's time labels, in whole seconds: the time played rounds
// down, the time left rounds up. M:SS, or H:MM:SS for a clip of an hour or more
// (both labels alike, so that they do not change form as it plays).
std::string playedTimeText(double position, double duration);
// "-" and the time left; empty when the duration is unknown or absurd (0 or
// less, not a number, infinite, or beyond what the label holds: 100 hours).
std::string remainingTimeText(double position, double duration);

}  // namespace platform::ui
