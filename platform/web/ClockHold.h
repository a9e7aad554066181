#pragma once
#include <cstdint>
#include <memory>

#include "platform/base/WorkToken.h"

namespace platform::web {

// Holds the virtual clock while a page loads or draws (outstanding work of
// the run loop). Each reason to hold takes a Hold, which lets go when it goes
// out of scope or is released; the clock moves once none is left. The run
// loop waits for the clock's hold at most kSettleSeconds of real time from its
// taking, so that a stalled page does not stop a script for good. Main thread
// only.
class ClockHold {
    struct State;
    struct Ticket;

public:
    // How long a headless step waits for a page to settle, in real seconds.
    static constexpr double kSettleSeconds = 10;

    // One reason to hold the clock. Copies share it: it is let go when the
    // last copy goes, or at once by release() on any of them. A std::function
    // copies what it captures, so a callback that ends a hold can carry it.
    class Hold {
    public:
        Hold() = default;
        // Lets go now; nothing when this one holds nothing.
        void release();
        explicit operator bool() const { return _ticket != nullptr; }

    private:
        friend class ClockHold;
        explicit Hold(std::shared_ptr<Ticket> ticket) : _ticket(std::move(ticket)) {}
        std::shared_ptr<Ticket> _ticket;
    };

    ClockHold();
    ClockHold(const ClockHold&) = delete;
    ClockHold& operator=(const ClockHold&) = delete;

    Hold take();
    // Lets go of every hold taken so far: the window they waited on went.
    // Those holds then release nothing when they end.
    void releaseAll();
    int count() const;

private:
    std::shared_ptr<State> _state;
};

}  // namespace platform::web
