#pragma once
#include <functional>
#include <memory>
#include <string>

namespace platform::base {

// A real pool of worker threads. Each operation counts as outstanding work for
// the virtual clock from the moment it is added until it has finished. An
// exception never leaves a worker: it is logged and dropped.
class OperationQueue {
public:
    explicit OperationQueue(int width = 4, std::string name = "queue");
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(std::function<void()> op);
    void waitUntilAllOperationsAreFinished();

private:
    struct Impl;
    std::shared_ptr<Impl> _impl;
};

// Starts a detached thread that counts as outstanding work until it ends.
void detachThread(std::function<void()> fn, std::string name = "thread");

}  // namespace platform::base
