#pragma once
#include <optional>
#include <string>

#include "platform/net/Request.h"
#include "platform/net/Response.h"

namespace platform::net {

// Blocking HTTP on the calling thread (the main thread too: it waits for real,
// the virtual clock does not move meanwhile). Redirects are followed.
class UrlLoader {
public:
    // How the request's time-out counts: for the whole transfer, or as the
    // longest time without a byte moving (a slow but steady answer goes on).
    enum class TimeoutRule { Total, Stall };

    // The body of the answer whatever its status (an error page with a body
    // counts, an empty body is ""), or none when there was no complete
    // answer: connection failed, time-out, connection lost, body over the
    // in-memory limit. `response` and `error` are filled when given.
    static std::optional<std::string> sendSynchronousRequest(const Request& request, Response* response = nullptr,
                                                             NetError* error = nullptr,
                                                             TimeoutRule rule = TimeoutRule::Total);

    // GET: the bytes for a 2xx answer; none on failure and on any other status.
    static std::optional<std::string> dataWithContentsOfUrl(const Url& url);
};

}  // namespace platform::net
