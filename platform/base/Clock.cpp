/*
 * Gives the process monotonic and wall time, from a virtual counter or from the machine's steady
 * clock. Wall time is the monotonic time plus gWallOffset in both modes, so setting the date
 * changes the offset alone and leaves monotonic time untouched.
 */
#include "platform/base/Clock.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace platform::base {

namespace {
std::atomic<bool> gVirtual{true};
std::atomic<Nanos> gVirtualNow{0};
// Wall time minus monotonic time, in nanoseconds.
std::atomic<Nanos> gWallOffset{static_cast<Nanos>(1767225600) * 1000000000LL};

Nanos realMonotonic() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

Nanos secondsToNanos(double seconds) { return static_cast<Nanos>(std::llround(seconds * 1e9)); }
double nanosToSeconds(Nanos nanos) { return static_cast<double>(nanos) / 1e9; }

void Clock::useVirtual(double secondsSince1970) {
    gVirtual = true;
    gVirtualNow = 0;
    gWallOffset = secondsToNanos(secondsSince1970);
}

void Clock::useReal() {
    using namespace std::chrono;
    gVirtual = false;
    Nanos wall = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    // The system's wall clock is read just this once; from here on wall time advances with the
    // steady clock.
    gWallOffset = wall - realMonotonic();
}

bool Clock::isVirtual() { return gVirtual.load(); }

Nanos Clock::monotonicNanos() { return gVirtual ? gVirtualNow.load() : realMonotonic(); }

double Clock::secondsSince1970() { return nanosToSeconds(wallNanos()); }

Nanos Clock::wallNanos() { return monotonicNanos() + gWallOffset.load(); }

// At monotonic second 5, setting 100 stores an offset of 95 s, so wall time reads 100 now and 101
// a second later.
void Clock::setSecondsSince1970(double seconds) { gWallOffset = secondsToNanos(seconds) - monotonicNanos(); }

void Clock::setVirtualMonotonic(Nanos t) {
    if (t > gVirtualNow.load()) gVirtualNow = t;
}

}  // namespace platform::base
