#pragma once
#include <memory>

namespace platform::web {

// Holds the virtual clock while a page loads or draws (outstanding work of
// the run loop). Counted: each reason to hold lets go of its own, and the
// clock moves once none is left; after kSettleSeconds of real time it moves
// on anyway, so that a stalled page does not stop a script for good. Main
// thread only.
class ClockHold {
public:
    // How long a headless step waits for a page to settle, in real seconds.
    static constexpr double kSettleSeconds = 10;

    ClockHold();
    ~ClockHold();
    ClockHold(const ClockHold&) = delete;
    ClockHold& operator=(const ClockHold&) = delete;

    void take();
    // Lets go of one; nothing when none is held.
    void release();
    void releaseAll();
    int count() const { return _count; }

private:
    struct State;
    int _count = 0;
    std::shared_ptr<State> _state;
};

}  // namespace platform::web
