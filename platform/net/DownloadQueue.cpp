/*
 * Starts waiting requests in order while the queue is not suspended and a slot is free. Adding a
 * request, go() and the end of a request each change the state under the mutex, release it and
 * then call startWaiting(), which locks again.
 */
#include "platform/net/DownloadQueue.h"

namespace platform::net {

std::shared_ptr<DownloadQueue> DownloadQueue::create() { return std::make_shared<DownloadQueue>(); }

void DownloadQueue::setShowAccurateProgress(bool byBytes) {
    std::lock_guard lock(_mutex);
    _byBytes = byBytes;
}

void DownloadQueue::addOperation(std::shared_ptr<DownloadRequest> request) {
    if (!request) return;
    {
        std::lock_guard lock(_mutex);
        _waiting.push_back(std::move(request));
    }
    startWaiting();
}

void DownloadQueue::go() {
    {
        std::lock_guard lock(_mutex);
        _suspended = false;
    }
    startWaiting();
}

bool DownloadQueue::isSuspended() const {
    std::lock_guard lock(_mutex);
    return _suspended;
}

int DownloadQueue::requestsCount() const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(_waiting.size()) + _running;
}

int DownloadQueue::runningCount() const {
    std::lock_guard lock(_mutex);
    return _running;
}

void DownloadQueue::startWaiting() {
    for (;;) {
        std::shared_ptr<DownloadRequest> next;
        bool byBytes;
        {
            std::lock_guard lock(_mutex);
            if (_suspended || _running >= maxConcurrentOperationCount || _waiting.empty()) return;
            next = std::move(_waiting.front());
            _waiting.pop_front();
            // The slot is taken under the lock, so threads calling at once cannot exceed the limit
            // together.
            ++_running;
            byBytes = _byBytes;
        }
        // Called without the lock, since the request may call back into this queue and the mutex
        // is not recursive.
        next->start(shared_from_this(), byBytes);
    }
}

void DownloadQueue::requestEnded(DownloadRequest*) {
    {
        std::lock_guard lock(_mutex);
        if (_running > 0) --_running;
    }
    startWaiting();
}

}  // namespace platform::net
