#pragma once
#include <atomic>
#include <memory>

// Whether an adapter whose network stays silent for `timeout` seconds
// counts as failed. Off at start; process-wide, any thread.
class TXAWatchDogManager {
public:
    static std::shared_ptr<TXAWatchDogManager> current();

    bool timeoutEnabled() const { return _timeoutEnabled.load(); }
    void setTimeoutEnabled(bool enabled) { _timeoutEnabled = enabled; }
    double timeout() const { return _timeout.load(); }
    void setTimeout(double seconds) { _timeout = seconds; }

private:
    TXAWatchDogManager() = default;
    std::atomic<bool> _timeoutEnabled{false};
    std::atomic<double> _timeout{0.0};
};
