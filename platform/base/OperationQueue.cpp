/*
 * Runs queued functions on a fixed set of threads that share one state object, and single
 * functions on detached threads. Adding an operation pairs it with a work token and wakes a
 * worker, which pops it, runs it with exceptions caught, destroys it and then releases the token.
 * Destroying the queue lets the workers drain what is left before they end.
 */
#include "platform/base/OperationQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"

namespace platform::base {

namespace {
void runGuarded(const std::function<void()>& fn, const std::string& where) {
    try {
        fn();
    } catch (const Exception& e) {
        logf("%s: uncaught %s: %s", where, e.name(), e.reason());
    } catch (const std::exception& e) {
        logf("%s: uncaught exception: %s", where, e.what());
    } catch (...) {
        logf("%s: uncaught exception", where);
    }
}
}  // namespace

struct OperationQueue::Impl {
    std::mutex mutex;
    std::condition_variable cv;
    std::condition_variable idle;
    std::deque<std::pair<std::function<void()>, WorkToken>> ops;
    std::vector<std::thread> workers;
    int running = 0;
    bool stopping = false;
    std::string name;

    void worker() {
        setCurrentThreadName(name);
        for (;;) {
            std::pair<std::function<void()>, WorkToken> op;
            {
                std::unique_lock lock(mutex);
                // Stopping wakes a worker but does not end it while operations remain: it returns
                // only once the queue is empty.
                cv.wait(lock, [&] { return stopping || !ops.empty(); });
                if (ops.empty()) return;
                op = std::move(ops.front());
                ops.pop_front();
                // Counted under the same lock as the pop, so a waiter never finds the queue empty
                // and running at zero while an operation is in hand.
                ++running;
            }
            runGuarded(op.first, name);
            // Destroying the captures may release the queue itself, which then runs its destructor
            // on this worker.
            op.first = nullptr;  // what the operation holds goes before the work ends
            {
                std::lock_guard lock(mutex);
                --running;
            }
            op.second.release();
            idle.notify_all();
        }
    }
};

OperationQueue::OperationQueue(int width, std::string name) : _impl(std::make_shared<Impl>()) {
    _impl->name = std::move(name);
    if (width < 1) width = 1;
    // Workers share the state: a queue released by one of its own operations must
    // not pull it from under the others.
    for (int i = 0; i < width; ++i) _impl->workers.emplace_back([impl = _impl] { impl->worker(); });
}

OperationQueue::~OperationQueue() {
    {
        std::lock_guard lock(_impl->mutex);
        _impl->stopping = true;
    }
    _impl->cv.notify_all();
    for (auto& t : _impl->workers) {
        // A thread cannot join itself. The detached worker goes on with the shared state its
        // lambda holds.
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else
            t.join();
    }
}

void OperationQueue::addOperation(std::function<void()> op) {
    // Once handed over, the operation may release this queue: keep only the shared state.
    auto impl = _impl;
    // Made before the operation is queued, so the work already counts when a worker picks it up.
    WorkToken token(impl->name + " operation");
    {
        std::lock_guard lock(impl->mutex);
        impl->ops.emplace_back(std::move(op), std::move(token));
    }
    impl->cv.notify_one();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(_impl->mutex);
    // An operation must not wait on its own queue: its own run keeps running above zero.
    _impl->idle.wait(lock, [&] { return _impl->ops.empty() && _impl->running == 0; });
}

void detachThread(std::function<void()> fn, std::string name) {
    auto token = std::make_shared<WorkToken>(name + " (detached)");
    std::thread([fn = std::move(fn), token, name]() mutable {
        setCurrentThreadName(name);
        runGuarded(fn, name);
        // Captures go before the token is released, as in the pool's workers; the lambda is
        // mutable to allow this.
        fn = nullptr;
        token->release();
    }).detach();
}

}  // namespace platform::base
