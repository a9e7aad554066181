#include "platform/web/ClockHold.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/ProcessWide.h"
#include "platform/base/WorkToken.h"

namespace platform::web {

namespace {

// Lets go of holds whose time is up, on a thread of its own.
struct Watchdog {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::weak_ptr<void>>> waits;
    bool started = false;  // one thread for the program (a detached thread is not joinable)

    static Watchdog& shared() {
        return base::sharedNeverReset<Watchdog>([] { return new Watchdog(); });
    }
};

void watch(const std::shared_ptr<void>& hold, std::chrono::steady_clock::time_point deadline,
           void (*expire)(const std::shared_ptr<void>&)) {
    auto& w = Watchdog::shared();
    std::lock_guard lock(w.mutex);
    w.waits.emplace_back(deadline, hold);
    if (!w.started) {
        w.started = true;
        std::thread([&w, expire] {
            std::unique_lock lock(w.mutex);
            for (;;) {
                auto now = std::chrono::steady_clock::now();
                auto next = now + std::chrono::hours(1);
                std::vector<std::shared_ptr<void>> due;
                for (auto it = w.waits.begin(); it != w.waits.end();) {
                    if (it->first <= now) {
                        if (auto h = it->second.lock()) due.push_back(h);
                        it = w.waits.erase(it);
                    } else {
                        next = std::min(next, it->first);
                        ++it;
                    }
                }
                lock.unlock();
                for (auto& h : due) expire(h);
                due.clear();
                lock.lock();
                w.cv.wait_until(lock, next);
            }
        }).detach();
    }
    w.cv.notify_all();
}

}  // namespace

struct ClockHold::State {
    std::mutex mutex;
    base::WorkToken token;
    std::chrono::steady_clock::time_point deadline;
};

ClockHold::ClockHold() : _state(std::make_shared<State>()) {}

ClockHold::~ClockHold() {
    std::lock_guard lock(_state->mutex);
    _state->token.release();
}

void ClockHold::take() {
    if (_count++ > 0) return;
    std::lock_guard lock(_state->mutex);
    _state->token = base::WorkToken("web page");
    _state->deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                               std::chrono::duration<double>(kSettleSeconds));
    watch(_state, _state->deadline, [](const std::shared_ptr<void>& p) {
        auto* h = static_cast<State*>(p.get());
        std::lock_guard lock(h->mutex);
        if (!h->token || std::chrono::steady_clock::now() < h->deadline) return;
        h->token.release();
        base::log("web page: not settled after 10 seconds; time moves on");
    });
}

void ClockHold::release() {
    if (_count == 0) return;
    if (--_count > 0) return;
    std::lock_guard lock(_state->mutex);
    _state->token.release();
}

void ClockHold::releaseAll() {
    while (_count > 0) release();
}

}  // namespace platform::web
