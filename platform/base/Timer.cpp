/*
 * Creates timers and hands them to the main run loop, and cancels them. The loop's timer mutex
 * guards the due time and the callbacks, so reading the one and dropping the others both take it.
 */
#include "platform/base/Timer.h"

#include <algorithm>
#include <mutex>

#include "platform/base/RunLoop.h"

namespace platform::base {

Timer::Timer(Nanos interval, bool repeats, Callback cb)
    : _interval(interval), _repeats(repeats), _callback(std::move(cb)) {}

std::shared_ptr<Timer> Timer::schedule(double interval, bool repeats, Callback callback) {
    // A negative interval counts as 0.
    auto t = std::make_shared<Timer>(secondsToNanos(std::max(0.0, interval)), repeats, std::move(callback));
    RunLoop::main().addTimer(t);
    return t;
}

std::shared_ptr<Timer> Timer::schedule(double interval, bool repeats, std::function<void()> callback) {
    auto t = std::make_shared<Timer>(secondsToNanos(std::max(0.0, interval)), repeats, Callback());
    t->_plain = std::move(callback);
    RunLoop::main().addTimer(t);
    return t;
}

Nanos Timer::fireNanos() const {
    std::lock_guard lock(RunLoop::main().timerMutex());
    return _due;
}

void Timer::invalidate() {
    auto& loop = RunLoop::main();
    Callback dropped;
    std::function<void()> droppedPlain;
    {
        std::lock_guard lock(loop.timerMutex());
        // The exchange lets one call through; later ones return without telling the loop twice.
        if (!_valid.exchange(false)) return;
        loop.timerInvalidated();
        // Destroying a callback may run a target's destructor, which could invalidate another
        // timer and need this mutex.
        dropped = std::move(_callback);
        droppedPlain = std::move(_plain);
        _callback = nullptr;
        _plain = nullptr;
    }
    // `dropped` (and the target it may hold) goes away outside the lock.
}

}  // namespace platform::base
