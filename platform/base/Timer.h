#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/base/Clock.h"

namespace platform::base {

class RunLoop;

// A timer on the main run loop. The callback (and whatever it captures, such
// as its target) is kept until the timer fires for the last time or is
// invalidated; invalidate is idempotent and legal inside the callback.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> schedule(double interval, bool repeats, Callback callback);
    static std::shared_ptr<Timer> schedule(double interval, bool repeats, std::function<void()> callback);

    void invalidate();
    bool isValid() const { return _valid.load(); }
    double interval() const { return nanosToSeconds(_interval); }
    bool repeats() const { return _repeats; }
    Nanos fireNanos() const;

    Timer(Nanos interval, bool repeats, Callback cb);

private:
    friend class RunLoop;
    Nanos _interval;
    bool _repeats;
    Callback _callback;
    std::function<void()> _plain;  // callbacks without the timer argument, unwrapped
    std::atomic<bool> _valid{true};
    Nanos _due = 0;
    std::uint64_t _seq = 0;
};

}  // namespace platform::base
