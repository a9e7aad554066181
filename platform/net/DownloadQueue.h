#pragma once
#include <deque>
#include <memory>
#include <mutex>

#include "platform/net/DownloadRequest.h"

namespace platform::net {

// Runs download requests, at most maxConcurrentOperationCount (4) at once, in
// the order they were added. A new queue is suspended: nothing starts until
// go(). A running request keeps its queue alive, so a queue that the caller
// drops still finishes its downloads. Thread-safe.
class DownloadQueue : public std::enable_shared_from_this<DownloadQueue> {
public:
    static constexpr int maxConcurrentOperationCount = 4;

    static std::shared_ptr<DownloadQueue> create();

    // Progress by bytes: setProgress follows the bytes received against the
    // answer's Content-Length. Off: 0.0 when a request starts, 1.0 when done.
    void setShowAccurateProgress(bool byBytes);

    void addOperation(std::shared_ptr<DownloadRequest> request);
    void go();
    bool isSuspended() const;

    // Requests added and not yet ended (waiting and running).
    int requestsCount() const;
    int runningCount() const;

    DownloadQueue() = default;

private:
    friend class DownloadRequest;
    void startWaiting();
    void requestEnded(DownloadRequest* request);

    mutable std::mutex _mutex;
    bool _suspended = true;
    bool _byBytes = false;
    std::deque<std::shared_ptr<DownloadRequest>> _waiting;
    int _running = 0;
};

}  // namespace platform::net
