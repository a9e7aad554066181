#pragma once
#include <cstdint>

namespace platform::base {

using Nanos = std::int64_t;

Nanos secondsToNanos(double seconds);
double nanosToSeconds(Nanos nanos);

// The one clock of the process. In virtual mode (tests, headless driver) time
// moves only through RunLoop::advance; in real mode it follows the machine.
// Wall time is monotonic time plus an offset that may be set, also backwards.
class Clock {
public:
    // Virtual mode, monotonic time 0, wall time at an integral second.
    static void useVirtual(double secondsSince1970 = 1767225600.0);
    static void useReal();
    static bool isVirtual();

    static Nanos monotonicNanos();
    static double monotonicSeconds() { return nanosToSeconds(monotonicNanos()); }
    static double secondsSince1970();
    // Wall time in integer nanoseconds since 1970: differences of these are exact,
    // where two secondsSince1970() values near today carry ~0.2 us of rounding each.
    static Nanos wallNanos();
    static void setSecondsSince1970(double seconds);

    // Virtual mode only: moves monotonic time forward to `t` (never back).
    static void setVirtualMonotonic(Nanos t);
};

}  // namespace platform::base
