/*
 * Runs timers, delayed calls and posted closures on one thread, by the real clock or a virtual
 * one. Any thread may add to the queues; one mutex guards them, and callbacks are taken out under
 * it but run after its release, so they can schedule, post or cancel. In virtual mode, settle()
 * drains what is ready and waits in real time for registered work, and advance() then moves the
 * clock to the next due time. In real mode the loop sleeps on a condition variable between turns.
 * Delayed calls are one-shot timers with a record for cancelling them.
 */
#include "platform/base/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/ResetRegistry.h"

namespace platform::base {

namespace {
thread_local std::string tThreadName = "thread";

// The timers due at one moment, in scheduling order; fired ones are left behind `head`.
struct TimerQueue {
    // Slots before `head` are null: firing and pruning both empty the slot they pass, which lets
    // go of the timer without shifting the rest.
    std::vector<std::shared_ptr<Timer>> items;
    std::size_t head = 0;
    bool empty() const { return head == items.size(); }
    std::shared_ptr<Timer>& front() { return items[head]; }
};

}  // namespace

const std::string& currentThreadName() { return tThreadName; }
void setCurrentThreadName(std::string name) { tThreadName = std::move(name); }

struct RunLoop::Impl {
    mutable std::mutex mutex;
    std::condition_variable cv;
    std::thread::id mainThread = std::this_thread::get_id();
    std::deque<std::function<void()>> posts;
    // Timers by due time; within one due time in scheduling order. Invalidated timers
    // stay until they reach the front.
    std::map<Nanos, TimerQueue> timers;
    // Starts at 1 because pushTimer() reads a `_seq` of 0 as "not numbered yet".
    std::uint64_t nextSeq = 1;
    // Timers not yet fired for good or invalidated. An invalidated timer still queued in `timers`
    // is no longer counted here.
    std::size_t validTimers = 0;
    std::uint64_t timersAdded = 0;  // wakes a sleeping real-mode loop for a new timer

    struct Delayed {
        std::shared_ptr<Timer> timer;
        // Compared as an address only, so it may outlive the object it names.
        const void* target;
        std::string action;
    };
    std::map<std::uint64_t, Delayed> delayed;
    std::uint64_t nextDelayed = 1;

    // Outstanding work; an item that outlived the wait cap once is reported and not
    // waited for again, so time can move on.
    struct Work {
        std::string what;
        bool givenUp = false;
        // Its own bound, when it has one: given up then, whatever the cap.
        std::optional<std::chrono::steady_clock::time_point> deadline;
        double bound = 0;
    };
    std::map<std::uint64_t, Work> work;
    // Equals the number of entries in `work` whose `givenUp` is false; beginWork(), waitIdle() and
    // endWork() keep the two in step.
    std::size_t waitedWork = 0;  // items not given up
    std::uint64_t nextWork = 1;

    std::function<void()> turnHook;
    Nanos workWaitCap = secondsToNanos(30.0);
    bool stopped = false;

    // A timer keeps its first scheduling number when it repeats, so timers due at
    // the same moment always fire in the order they were scheduled.
    void pushTimer(const std::shared_ptr<Timer>& t) {
        if (t->_seq == 0) t->_seq = nextSeq++;
        auto& q = timers[t->_due];
        // A new timer has the highest number and goes last. A repeating one comes back with its
        // old number and may belong earlier: 5 joining a queue of 3 and 7 is inserted before 7.
        if (q.empty() || q.items.back()->_seq < t->_seq) {
            q.items.push_back(t);
        } else {
            // The search starts at `head` because the comparison would dereference the null slots
            // before it.
            auto at = std::upper_bound(q.items.begin() + static_cast<std::ptrdiff_t>(q.head), q.items.end(), t->_seq,
                                       [](std::uint64_t seq, const std::shared_ptr<Timer>& e) { return seq < e->_seq; });
            q.items.insert(at, t);
        }
    }

    // Drops invalidated timers from the front; caller holds the lock.
    void pruneTop() {
        while (!timers.empty()) {
            auto& q = timers.begin()->second;
            while (!q.empty() && !q.front()->isValid()) q.front().reset(), ++q.head;
            if (!q.empty()) return;
            // An exhausted queue must leave the map, since callers take the first key as the due
            // time of a live timer.
            timers.erase(timers.begin());
        }
    }

    // The caller holds the lock and has made sure by pruneTop() that a valid timer is in front.
    std::shared_ptr<Timer> popFront() {
        auto it = timers.begin();
        auto t = std::move(it->second.front());
        ++it->second.head;
        if (it->second.empty()) timers.erase(it);
        return t;
    }

    bool nextDue(Nanos& due) {
        std::lock_guard lock(mutex);
        pruneTop();
        if (timers.empty()) return false;
        due = timers.begin()->first;
        return true;
    }

    // Fires one timer due at or before now; false when there is none.
    bool fireOne(Nanos now) {
        std::shared_ptr<Timer> t;
        Timer::Callback cb;
        std::function<void()> plain;
        {
            std::lock_guard lock(mutex);
            pruneTop();
            if (timers.empty() || timers.begin()->first > now) return false;
            t = popFront();
            if (t->_repeats) {
                Nanos step = std::max<Nanos>(t->_interval, 100000);  // as the phone: at least 0.1 ms
                t->_due += step;
                // Firings missed by a late loop are skipped, not made up. With a step of 0.5 s, a
                // timer due at 1.0 and fired at 1.1 is next due at 1.5; fired at 2.2, it is next
                // due at 2.7.
                if (t->_due <= now) t->_due = now + step;
                // Queued again before its callback runs, so the callback can invalidate it like
                // any other queued timer; pruneTop() then drops it.
                pushTimer(t);
                cb = t->_callback;
                plain = t->_plain;
            } else {
                // Moving the closures out frees what they captured once this firing ends, even if
                // someone still holds the timer. A moved-from std::function has an unspecified
                // value, hence the explicit clearing below.
                cb = std::move(t->_callback);
                plain = std::move(t->_plain);
                t->_callback = nullptr;
                t->_plain = nullptr;
                // The exchange lowers the count only if the flag was still set, so one timer is
                // not subtracted twice.
                if (t->_valid.exchange(false)) --validTimers;
            }
        }
        // The lock is released by now: a callback may schedule a timer, and addTimer() takes the
        // same non-recursive mutex.
        if (cb) cb(*t);
        else if (plain) plain();
        return true;
    }

    bool runPosts() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex);
            // Takes the whole queue at once. What these items post goes into the next batch, after
            // drainReady() has looked at the timers again.
            batch.swap(posts);
        }
        if (batch.empty()) return false;
        while (!batch.empty()) {
            auto fn = std::move(batch.front());
            // Removed before it runs, so an item that throws is not among those put back.
            batch.pop_front();
            try {
                fn();
            } catch (...) {
                // What was posted after the failing item still runs, in order, later.
                std::lock_guard lock(mutex);
                // Going backwards keeps the order: if 2 of 1 to 4 throws and 5 was posted
                // meanwhile, 4 and then 3 are pushed in front, giving 3, 4, 5.
                for (auto it = batch.rbegin(); it != batch.rend(); ++it) posts.push_front(std::move(*it));
                throw;
            }
        }
        return true;
    }

    bool drainReady() {
        bool ran = false;
        for (;;) {
            // Read afresh for each timer, so in real mode one that falls due while others run is
            // fired in the same drain, ahead of posted work.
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

    // Work the virtual clock still waits for.
    std::size_t waited() {
        std::lock_guard lock(mutex);
        return waitedWork;
    }

    // Waits in real time for outstanding work, running what it posts meanwhile. After
    // the cap, the work still outstanding is logged and no longer waited for.
    bool waitIdle() {
        bool ran = false;
        Nanos cap;
        {
            std::lock_guard lock(mutex);
            cap = workWaitCap;
        }
        // Measured on the steady clock because virtual time stands still here. One cap covers the
        // whole call, however many items are outstanding.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(cap);
        for (;;) {
            // Runs without the lock and before each wait: a worker blocked in
            // performOnMainThread() cannot finish its work until its closure has run here.
            ran |= runPosts();
            std::unique_lock lock(mutex);
            if (waitedWork == 0) break;
            auto now = std::chrono::steady_clock::now();
            std::vector<std::pair<std::string, double>> bounded;
            for (auto& [id, w] : work) {
                if (w.givenUp || !w.deadline || now < *w.deadline) continue;
                // The item stays in `work` until endWork(), which sees this flag and does not
                // subtract it a second time.
                w.givenUp = true;
                --waitedWork;
                bounded.emplace_back(w.what, w.bound);
            }
            if (!bounded.empty()) {
                lock.unlock();
                for (auto& [what, bound] : bounded) logf("%s: not settled after %g seconds; time moves on", what, bound);
                continue;
            }
            if (now >= deadline) {
                std::string what;
                for (auto& [id, w] : work) {
                    if (w.givenUp) continue;
                    w.givenUp = true;
                    what += (what.empty() ? "" : ", ") + w.what;
                }
                waitedWork = 0;
                lock.unlock();
                logf("RunLoop: time moves on although work is still outstanding: %s", what);
                break;
            }
            // The predicate ignores deadlines, so the sleep is kept short to have them checked
            // again every 5 ms or so.
            cv.wait_for(lock, std::chrono::milliseconds(5), [&] { return !posts.empty() || waitedWork == 0; });
        }
        return ran;
    }

    // Runs everything ready now, waiting for outstanding work, until quiet.
    void settle() {
        bool any = false;
        for (;;) {
            bool ran = drainReady();
            if (waited() > 0) {
                ran |= waitIdle();
                any |= ran;
                continue;  // what the work posted last runs in the next pass
            }
            any |= ran;
            if (!ran) break;
        }
        // Called once, after everything is quiet, however many passes it took. What the hook
        // itself posts waits for a later turn.
        if (any && turnHook) turnHook();
    }

    // Real mode: sleeps until something is posted, the first timer is due, or `until`.
    void waitForReady(std::chrono::steady_clock::time_point until) {
        std::unique_lock lock(mutex);
        if (!posts.empty() || stopped) return;
        pruneTop();
        auto wake = until;
        if (!timers.empty()) {
            Nanos left = timers.begin()->first - Clock::monotonicNanos();
            if (left <= 0) return;
            wake = std::min(wake, std::chrono::steady_clock::now() + std::chrono::nanoseconds(left));
        }
        // A new timer may be due before `wake`. The changed count ends the sleep, and the caller's
        // next round works out a new wake time.
        std::uint64_t added = timersAdded;
        cv.wait_until(lock, wake, [&] { return !posts.empty() || stopped || timersAdded != added; });
    }
};

RunLoop::RunLoop() : _impl(new Impl()) { tThreadName = "main"; }

// The first caller makes the loop and so becomes its main thread until bindToCurrentThread() says
// otherwise.
RunLoop& RunLoop::main() {
    // A fresh loop has no hook either: whoever turns it next installs its own.
    static auto* loop = withReset(new RunLoop(), ResetLayer::Base, "run loop", [](RunLoop& l) {
        l.reset();
        l.setTurnHook(nullptr);
    });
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
    // Posting and then waiting here would block the very thread that has to run the post.
    if (isMainThread()) {
        fn();
        return;
    }
    // Shared because std::function needs a copyable closure and a promise can only be moved.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    post([fn = std::move(fn), done] {
        try {
            fn();
            done->set_value();
        } catch (...) {
            // An exception from `fn` goes to the waiting caller through future.get() instead of
            // out of the loop's turn.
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
    // Made with the lock released, since addTimer() takes it. The id is drawn first because the
    // closure needs it to remove its own record.
    auto timer = Timer::schedule(delay, false, [this, id, fn = std::move(fn)] {
        {
            std::lock_guard lock(_impl->mutex);
            _impl->delayed.erase(id);
        }
        fn();
    });
    std::lock_guard lock(_impl->mutex);
    // Called from a worker, the timer may already have fired on the main thread. Its closure has
    // then looked for the record or soon will, and one added now could stay behind for good, so
    // only a valid timer is recorded.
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
    // Invalidated after the lock is released, as a timer's validity is guarded by this same mutex.
    t->invalidate();
}

void RunLoop::cancelPerforms(const void* target, const std::string& action) {
    std::vector<std::shared_ptr<Timer>> cancelled;
    {
        std::lock_guard lock(_impl->mutex);
        for (auto it = _impl->delayed.begin(); it != _impl->delayed.end();) {
            // An empty `action` matches every pending call of the target; a null `target` matches
            // the calls made without one.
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
    VORL_MAIN_THREAD_ONLY();
    if (!Clock::isVirtual()) {
        // Real mode: turn the loop for that long.
        auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(secondsToNanos(std::max(0.0, seconds)));
        // Turns at least once, even for zero or negative seconds.
        do {
            if (_impl->drainReady() && _impl->turnHook) _impl->turnHook();
            _impl->waitForReady(until);
        } while (std::chrono::steady_clock::now() < until);
        if (_impl->drainReady() && _impl->turnHook) _impl->turnHook();
        return;
    }
    Nanos target = Clock::monotonicNanos() + secondsToNanos(std::max(0.0, seconds));
    // From 0, advance(3) with timers due at 1 and 2 settles at 0, 1 and 2, then at 3. The next due
    // time is looked up after each settle(), so timers added by callbacks are included.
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
    VORL_MAIN_THREAD_ONLY();
    if (Clock::isVirtual()) {
        _impl->settle();
        return;
    }
    if (_impl->drainReady() && _impl->turnHook) _impl->turnHook();
}

void RunLoop::run() {
    VORL_MAIN_THREAD_ONLY();
    {
        std::lock_guard lock(_impl->mutex);
        // Forgets an earlier stop(); only one made from here on ends the loop.
        _impl->stopped = false;
    }
    for (;;) {
        if (_impl->drainReady() && _impl->turnHook) _impl->turnHook();
        {
            // Looked at after the drain, so a callback that calls stop() does not cut short the
            // turn it runs in.
            std::lock_guard lock(_impl->mutex);
            if (_impl->stopped) break;
        }
        // Wakes at least every 10 ms so that a clock switch is noticed.
        _impl->waitForReady(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(_impl->mutex);
        _impl->stopped = true;
    }
    _impl->cv.notify_all();
}

// Set without the lock, just as the turns read it, so it belongs on the thread that turns the
// loop.
void RunLoop::setTurnHook(std::function<void()> hook) { _impl->turnHook = std::move(hook); }

void RunLoop::setWorkWaitCap(double seconds) {
    std::lock_guard lock(_impl->mutex);
    _impl->workWaitCap = secondsToNanos(seconds);
}

int RunLoop::outstandingWork() const {
    std::lock_guard lock(_impl->mutex);
    // Includes items given up, so it can be above zero while nothing is waited for.
    return static_cast<int>(_impl->work.size());
}

std::size_t RunLoop::pendingTimerCount() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->validTimers;
}

std::vector<RunLoop::PendingTimer> RunLoop::pendingTimers() const {
    std::lock_guard lock(_impl->mutex);
    // Finds the delayed call behind a timer by address. The raw pointers hold because the lock is
    // kept until the list is built.
    std::map<const Timer*, const Impl::Delayed*> calls;
    for (const auto& [id, d] : _impl->delayed) calls[d.timer.get()] = &d;
    std::vector<PendingTimer> list;
    for (const auto& [due, q] : _impl->timers)
        for (std::size_t i = q.head; i < q.items.size(); ++i) {
            const auto& t = q.items[i];
            if (!t || !t->isValid()) continue;
            PendingTimer p;
            p.interval = t->interval();
            p.repeats = t->repeats();
            p.fireNanos = due;
            if (auto it = calls.find(t.get()); it != calls.end()) {
                p.delayedCall = true;
                p.target = it->second->target;
                p.action = it->second->action;
            }
            list.push_back(std::move(p));
        }
    return list;
}

void RunLoop::reset() {
    VORL_MAIN_THREAD_ONLY();
    // Declared outside the locked block so that the dropped closures are destroyed after the lock
    // is released; destroying what they captured may call back into the loop. `work` is left
    // alone, as its owners still hold ids for endWork().
    std::map<Nanos, TimerQueue> timers;
    std::deque<std::function<void()>> posts;
    {
        std::lock_guard lock(_impl->mutex);
        timers.swap(_impl->timers);
        posts.swap(_impl->posts);
        _impl->delayed.clear();
        _impl->validTimers = 0;
        for (auto& [due, q] : timers)
            for (auto& t : q.items)
                if (t) t->_valid = false;
    }
    for (auto& [due, q] : timers)
        for (auto& t : q.items)
            if (t) {
                // Cleared by hand because a caller may still hold the timer, which would keep the
                // captured objects alive.
                t->_callback = nullptr;
                t->_plain = nullptr;
            }
}

std::mutex& RunLoop::timerMutex() { return _impl->mutex; }

void RunLoop::timerInvalidated() { --_impl->validTimers; }

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
    std::lock_guard lock(_impl->mutex);
    timer->_due = Clock::monotonicNanos() + timer->_interval;
    ++_impl->validTimers;
    // The notification alone would not end a sleep in waitForReady(); its predicate looks for a
    // change in this count.
    ++_impl->timersAdded;
    _impl->pushTimer(timer);
    _impl->cv.notify_all();
}

std::uint64_t RunLoop::beginWork(std::string what, double boundSeconds) {
    std::lock_guard lock(_impl->mutex);
    auto id = _impl->nextWork++;
    Impl::Work item;
    item.what = std::move(what);
    // With a bound of zero or less, no deadline is set and only the cap applies.
    if (boundSeconds > 0) {
        item.bound = boundSeconds;
        item.deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(boundSeconds));
    }
    _impl->work.emplace(id, std::move(item));
    ++_impl->waitedWork;
    return id;
}

void RunLoop::endWork(std::uint64_t id) {
    {
        std::lock_guard lock(_impl->mutex);
        auto it = _impl->work.find(id);
        // An unknown or already ended id is ignored.
        if (it == _impl->work.end()) return;
        if (!it->second.givenUp) --_impl->waitedWork;
        _impl->work.erase(it);
    }
    _impl->cv.notify_all();
}

}  // namespace platform::base
