#pragma once
// Internal to platform/net: the engine that runs transfers with curl multi.
#include <memory>

namespace platform::net::detail {

class Transfer;

// Runs transfers with curl multi. The network thread waits for their sockets
// and timers; an add (or cancel) from another thread is carried out on that
// thread at once when curl is free, so that a request goes out without
// waiting for the network thread to wake. curl is driven by one thread at a
// time, under one lock; a transfer's callbacks run on the driving thread
// (onDone once that thread has let go of curl).
// Process-wide, started on first use, never stopped (shared, never reset).
class TransferEngine {
public:
    static TransferEngine& shared();
    void add(std::shared_ptr<Transfer> transfer);
    // No onDone after this; safe from any thread and for ended transfers.
    void cancel(const std::shared_ptr<Transfer>& transfer);

    struct Impl;

private:
    TransferEngine();
    Impl* _impl;
};

}  // namespace platform::net::detail
