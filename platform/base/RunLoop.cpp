#include "platform/base/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/Log.h"

namespace platform::base {

namespace {
thread_local std::string tThreadName = "thread";

struct HeapEntry {
    Nanos due;
    std::uint64_t seq;
    std::shared_ptr<Timer> timer;
};
// Min-heap on (due, seq): earlier first, then scheduling order.
struct Later {
    bool operator()(const HeapEntry& a, const HeapEntry& b) const {
        return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
};
}  // namespace

const std::string& currentThreadName() { return tThreadName; }
void setCurrentThreadName(std::string name) { tThreadName = std::move(name); }

struct RunLoop::Impl {
    mutable std::mutex mutex;
    std::condition_variable cv;
    std::thread::id mainThread = std::this_thread::get_id();
    std::deque<std::function<void()>> posts;
    std::vector<HeapEntry> heap;
    std::uint64_t nextSeq = 1;
    std::size_t validTimers = 0;

    struct Delayed {
        std::shared_ptr<Timer> timer;
        const void* target;
        std::string action;
    };
    std::map<std::uint64_t, Delayed> delayed;
    std::uint64_t nextDelayed = 1;

    std::map<std::uint64_t, std::string> work;
    std::uint64_t nextWork = 1;

    std::function<void()> turnHook;
    Nanos workWaitCap = secondsToNanos(30.0);
    bool stopped = false;

    void pushTimer(const std::shared_ptr<Timer>& t) {
        t->_seq = nextSeq++;
        heap.push_back({t->_due, t->_seq, t});
        std::push_heap(heap.begin(), heap.end(), Later{});
    }

    // Drops invalidated timers from the top of the heap; caller holds the lock.
    void pruneTop() {
        while (!heap.empty() && !heap.front().timer->isValid()) {
            std::pop_heap(heap.begin(), heap.end(), Later{});
            heap.pop_back();
        }
    }

    bool nextDue(Nanos& due) {
        std::lock_guard lock(mutex);
        pruneTop();
        if (heap.empty()) return false;
        due = heap.front().due;
        return true;
    }

    // Fires one timer due at or before now; false when there is none.
    bool fireOne(Nanos now) {
        std::shared_ptr<Timer> t;
        Timer::Callback cb;
        {
            std::lock_guard lock(mutex);
            pruneTop();
            if (heap.empty() || heap.front().due > now) return false;
            t = heap.front().timer;
            std::pop_heap(heap.begin(), heap.end(), Later{});
            heap.pop_back();
            if (t->_repeats) {
                Nanos step = std::max<Nanos>(t->_interval, 100000);  // as the phone: at least 0.1 ms
                t->_due += step;
                if (t->_due <= now) t->_due = now + step;
                pushTimer(t);
                cb = t->_callback;
            } else {
                cb = std::move(t->_callback);
                t->_callback = nullptr;
                if (t->_valid.exchange(false)) --validTimers;
            }
        }
        if (cb) cb(*t);
        return true;
    }

    bool runPosts() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex);
            batch.swap(posts);
        }
        for (auto& fn : batch) fn();
        return !batch.empty();
    }

    bool drainReady() {
        bool ran = false;
        for (;;) {
            Nanos now = Clock::monotonicNanos();
            if (fireOne(now)) {
                ran = true;
                continue;
            }
            if (runPosts()) {
                ran = true;
                continue;
            }
            break;
        }
        return ran;
    }

    int outstanding() {
        std::lock_guard lock(mutex);
        return static_cast<int>(work.size());
    }

    // Waits in real time for outstanding work, running what it posts meanwhile.
    bool waitIdle() {
        bool ran = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(workWaitCap);
        for (;;) {
            ran |= runPosts();
            std::unique_lock lock(mutex);
            if (work.empty()) break;
            if (std::chrono::steady_clock::now() >= deadline) {
                std::string what;
                for (auto& [id, name] : work) what += (what.empty() ? "" : ", ") + name;
                lock.unlock();
                logf("RunLoop: time moves on although work is still outstanding: %s", what);
                break;
            }
            cv.wait_for(lock, std::chrono::milliseconds(5), [&] { return !posts.empty() || work.empty(); });
        }
        return ran;
    }

    // Runs everything ready now, waiting for outstanding work, until quiet.
    void settle() {
        bool any = false;
        for (;;) {
            bool ran = drainReady();
            if (outstanding() > 0) {
                ran |= waitIdle();
                any |= ran;
                continue;
            }
            any |= ran;
            if (!ran) break;
        }
        if (any && turnHook) turnHook();
    }
};

Timer::Timer(Nanos interval, bool repeats, Callback cb)
    : _interval(interval), _repeats(repeats), _callback(std::move(cb)) {}

std::shared_ptr<Timer> Timer::schedule(double interval, bool repeats, Callback callback) {
    auto t = std::make_shared<Timer>(secondsToNanos(std::max(0.0, interval)), repeats, std::move(callback));
    RunLoop::main().addTimer(t);
    return t;
}

std::shared_ptr<Timer> Timer::schedule(double interval, bool repeats, std::function<void()> callback) {
    return schedule(interval, repeats, Callback([cb = std::move(callback)](Timer&) { cb(); }));
}

void Timer::invalidate() {
    auto* impl = RunLoop::main()._impl;
    Callback dropped;
    {
        std::lock_guard lock(impl->mutex);
        if (!_valid.exchange(false)) return;
        --impl->validTimers;
        dropped = std::move(_callback);
        _callback = nullptr;
    }
    // `dropped` (and the target it may hold) goes away outside the lock.
}

WorkToken::WorkToken(std::string what) : _id(RunLoop::main().beginWork(std::move(what))) {}
WorkToken::WorkToken(WorkToken&& other) noexcept : _id(other._id) { other._id = 0; }
WorkToken& WorkToken::operator=(WorkToken&& other) noexcept {
    if (this != &other) {
        release();
        _id = other._id;
        other._id = 0;
    }
    return *this;
}
WorkToken::~WorkToken() { release(); }
void WorkToken::release() {
    if (_id) RunLoop::main().endWork(_id);
    _id = 0;
}

RunLoop::RunLoop() : _impl(new Impl()) { tThreadName = "main"; }

RunLoop& RunLoop::main() {
    static auto* loop = new RunLoop();
    return *loop;
}

void RunLoop::bindToCurrentThread() {
    std::lock_guard lock(_impl->mutex);
    _impl->mainThread = std::this_thread::get_id();
    tThreadName = "main";
}

bool RunLoop::isMainThread() const {
    std::lock_guard lock(_impl->mutex);
    return std::this_thread::get_id() == _impl->mainThread;
}

void RunLoop::post(std::function<void()> fn) {
    {
        std::lock_guard lock(_impl->mutex);
        _impl->posts.push_back(std::move(fn));
    }
    _impl->cv.notify_all();
}

void RunLoop::performOnMainThread(std::function<void()> fn, bool wait) {
    if (!wait) {
        post(std::move(fn));
        return;
    }
    if (isMainThread()) {
        fn();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    post([fn = std::move(fn), done] {
        try {
            fn();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    future.get();
}

std::uint64_t RunLoop::performAfter(double delay, std::function<void()> fn, const void* target, std::string action) {
    std::uint64_t id;
    {
        std::lock_guard lock(_impl->mutex);
        id = _impl->nextDelayed++;
    }
    auto timer = Timer::schedule(delay, false, [this, id, fn = std::move(fn)] {
        {
            std::lock_guard lock(_impl->mutex);
            _impl->delayed.erase(id);
        }
        fn();
    });
    std::lock_guard lock(_impl->mutex);
    if (timer->isValid()) _impl->delayed[id] = {timer, target, std::move(action)};
    return id;
}

void RunLoop::cancelPerform(std::uint64_t id) {
    std::shared_ptr<Timer> t;
    {
        std::lock_guard lock(_impl->mutex);
        auto it = _impl->delayed.find(id);
        if (it == _impl->delayed.end()) return;
        t = it->second.timer;
        _impl->delayed.erase(it);
    }
    t->invalidate();
}

void RunLoop::cancelPerforms(const void* target, const std::string& action) {
    std::vector<std::shared_ptr<Timer>> cancelled;
    {
        std::lock_guard lock(_impl->mutex);
        for (auto it = _impl->delayed.begin(); it != _impl->delayed.end();) {
            if (it->second.target == target && (action.empty() || it->second.action == action)) {
                cancelled.push_back(it->second.timer);
                it = _impl->delayed.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& t : cancelled) t->invalidate();
}

void RunLoop::advance(double seconds) {
    Nanos target = Clock::monotonicNanos() + secondsToNanos(std::max(0.0, seconds));
    for (;;) {
        _impl->settle();
        Nanos due;
        if (!_impl->nextDue(due) || due > target) break;
        Clock::setVirtualMonotonic(due);
    }
    Clock::setVirtualMonotonic(target);
    _impl->settle();
}

void RunLoop::runOnce() {
    if (Clock::isVirtual()) {
        _impl->settle();
        return;
    }
    if (_impl->drainReady() && _impl->turnHook) _impl->turnHook();
}

void RunLoop::run() {
    {
        std::lock_guard lock(_impl->mutex);
        _impl->stopped = false;
    }
    for (;;) {
        if (_impl->drainReady() && _impl->turnHook) _impl->turnHook();
        std::unique_lock lock(_impl->mutex);
        if (_impl->stopped) break;
        if (!_impl->posts.empty()) continue;
        _impl->pruneTop();
        auto wait = std::chrono::milliseconds(10);
        if (!_impl->heap.empty()) {
            Nanos left = _impl->heap.front().due - Clock::monotonicNanos();
            if (left <= 0) continue;
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(left)) +
                                      std::chrono::milliseconds(1));
        }
        _impl->cv.wait_for(lock, wait, [&] { return !_impl->posts.empty() || _impl->stopped; });
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(_impl->mutex);
        _impl->stopped = true;
    }
    _impl->cv.notify_all();
}

void RunLoop::setTurnHook(std::function<void()> hook) { _impl->turnHook = std::move(hook); }

void RunLoop::setWorkWaitCap(double seconds) {
    std::lock_guard lock(_impl->mutex);
    _impl->workWaitCap = secondsToNanos(seconds);
}

int RunLoop::outstandingWork() const { return _impl->outstanding(); }

std::size_t RunLoop::pendingTimerCount() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->validTimers;
}

void RunLoop::reset() {
    std::vector<HeapEntry> heap;
    std::deque<std::function<void()>> posts;
    {
        std::lock_guard lock(_impl->mutex);
        heap.swap(_impl->heap);
        posts.swap(_impl->posts);
        _impl->delayed.clear();
        _impl->validTimers = 0;
        for (auto& e : heap) {
            e.timer->_valid = false;
        }
    }
    for (auto& e : heap) e.timer->_callback = nullptr;
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
    std::lock_guard lock(_impl->mutex);
    timer->_due = Clock::monotonicNanos() + timer->_interval;
    ++_impl->validTimers;
    _impl->pushTimer(timer);
    _impl->cv.notify_all();
}

std::uint64_t RunLoop::beginWork(std::string what) {
    std::lock_guard lock(_impl->mutex);
    auto id = _impl->nextWork++;
    _impl->work.emplace(id, std::move(what));
    return id;
}

void RunLoop::endWork(std::uint64_t id) {
    {
        std::lock_guard lock(_impl->mutex);
        _impl->work.erase(id);
    }
    _impl->cv.notify_all();
}

}  // namespace platform::base
