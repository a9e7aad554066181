#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Timer.h"
#include "platform/base/WorkToken.h"

namespace platform::base {

class RunLoop;

// The main thread's run loop. Within a turn: due timers and delayed calls by due
// time (then in scheduling order; a repeating timer keeps its place), then work
// posted from any thread, first in first out. An exception out of a posted item
// leaves the items after it queued.
class RunLoop {
public:
    static RunLoop& main();

    // The main thread is the one that made the run loop; a host or test may
    // rebind it to the calling thread.
    void bindToCurrentThread();
    bool isMainThread() const;

    // Thread-safe; runs on the main thread in posting order.
    void post(std::function<void()> fn);
    // From the main thread with wait, runs inline; otherwise posts, and with
    // wait blocks the calling thread until it has run.
    void performOnMainThread(std::function<void()> fn, bool wait);

    // A delayed call; `target` and `action` let a caller cancel pending calls
    // the way the system cancels performs for a target and selector.
    std::uint64_t performAfter(double delay, std::function<void()> fn, const void* target = nullptr,
                               std::string action = {});
    void cancelPerform(std::uint64_t id);
    void cancelPerforms(const void* target, const std::string& action = {});

    // Virtual mode: moves time forward by `seconds`, firing everything due in
    // time order and waiting for outstanding work before each step.
    void advance(double seconds);
    // Runs what is ready now (posted work, due timers), waiting for
    // outstanding work in virtual mode.
    void runOnce();
    // Real mode: turns until stop() is called.
    void run();
    void stop();

    // Called after every turn in which something ran (layout, display).
    void setTurnHook(std::function<void()> hook);

    // Real-time cap on waiting for outstanding work before time moves on (default
    // 30 s); work still outstanding then is logged once and no longer waited for.
    void setWorkWaitCap(double seconds);
    int outstandingWork() const;
    std::size_t pendingTimerCount() const;

    // One scheduled timer or delayed call, as tests and the host inspect them.
    struct PendingTimer {
        double interval = 0;
        bool repeats = false;
        Nanos fireNanos = 0;  // monotonic time of its next firing
        bool delayedCall = false;
        const void* target = nullptr;  // delayed calls only
        std::string action;
    };
    // Every valid timer and delayed call, in the order they will fire.
    std::vector<PendingTimer> pendingTimers() const;

private:
    // Drops every timer, delayed call and posted item: the main loop's reset,
    // registered where it is made.
    void reset();

    friend class Timer;
    friend class WorkToken;
    struct Impl;
    RunLoop();
    void addTimer(const std::shared_ptr<Timer>& timer);
    // The lock that guards timers' due times and validity.
    std::mutex& timerMutex();
    // A valid timer was invalidated; called under timerMutex().
    void timerInvalidated();
    // A bound of 0: waited for up to the cap only.
    std::uint64_t beginWork(std::string what, double boundSeconds);
    void endWork(std::uint64_t id);
    Impl* _impl;
};

// Operations on `RunLoop::main()`, for brevity.
inline void post(std::function<void()> fn) { RunLoop::main().post(std::move(fn)); }
inline void performOnMainThread(std::function<void()> fn, bool wait) {
    RunLoop::main().performOnMainThread(std::move(fn), wait);
}
inline bool isMainThread() { return RunLoop::main().isMainThread(); }

// A name for the calling thread ("main", "queue", "thread"), for tests that
// check where a callback ran.
const std::string& currentThreadName();
void setCurrentThreadName(std::string name);

}  // namespace platform::base
