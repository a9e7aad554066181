#pragma once
#include "platform/base/WorkToken.h"

namespace platform::web {

// Holds the virtual clock while a page loads or draws (outstanding work of
// the run loop). Counted: each reason to hold lets go of its own, and the
// clock moves once none is left; the run loop waits for the hold at most
// kSettleSeconds of real time from its taking, so that a stalled page does
// not stop a script for good. Main thread only.
class ClockHold {
public:
    // How long a headless step waits for a page to settle, in real seconds.
    static constexpr double kSettleSeconds = 10;

    ClockHold() = default;
    ClockHold(const ClockHold&) = delete;
    ClockHold& operator=(const ClockHold&) = delete;

    void take();
    // Lets go of one; nothing when none is held.
    void release();
    void releaseAll();
    int count() const { return _count; }

private:
    int _count = 0;
    base::WorkToken _token;
};

}  // namespace platform::web
