#pragma once
#include <atomic>
#include <optional>
#include <string>

#include "platform/net/Request.h"
#include "platform/net/Response.h"

namespace platform::net {

// How a synchronous load is bounded besides its time-out's length.
struct LoadOptions {
    // The time-out counts the whole transfer, or the longest time without a
    // byte moving (a slow but steady answer goes on).
    enum class Timeout { Total, Stall };
    Timeout timeout = Timeout::Total;
    // Once it holds true (set from any thread), the load ends within about a
    // second, failing as cancelled.
    const std::atomic<bool>* cancel = nullptr;
};

// Blocking HTTP on the calling thread (the main thread too: it waits for real,
// the virtual clock does not move meanwhile). Redirects are followed.
class UrlLoader {
public:
    // The body of the answer whatever its status (an error page with a body
    // counts, an empty body is ""), or none when there was no complete
    // answer: connection failed, time-out, connection lost, body over the
    // in-memory limit. `response` and `error` are filled when given.
    static std::optional<std::string> sendSynchronousRequest(const Request& request, Response* response = nullptr,
                                                             NetError* error = nullptr, const LoadOptions& options = {});

    // GET: the bytes for a 2xx answer; none on failure and on any other status.
    static std::optional<std::string> dataWithContentsOfUrl(const Url& url);
};

}  // namespace platform::net
