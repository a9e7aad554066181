#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/RunLoop.h"
#include "platform/net/Request.h"
#include "platform/net/Response.h"

namespace platform::net {

class UrlConnection;

// Callbacks of a connection, on the main thread, in this order: the answer's
// head, any number of pieces of the body, then either the end of loading or
// a failure. Nothing arrives after cancel().
class UrlConnectionDelegate {
public:
    virtual ~UrlConnectionDelegate() = default;
    virtual void connectionDidReceiveResponse(UrlConnection&, const Response&) {}
    virtual void connectionDidReceiveData(UrlConnection& connection, const std::string& data) = 0;
    virtual void connectionDidFinishLoading(UrlConnection& connection) = 0;
    virtual void connectionDidFailWithError(UrlConnection&, const NetError&) {}
};

// An asynchronous load whose body arrives in pieces. The whole body may not
// exceed the in-memory limit (a failure, BodyTooLarge). Any status counts as
// an answer. The connection keeps itself alive until it ends; the delegate is
// not kept alive, and a delegate that is gone hears nothing.
class UrlConnection : public std::enable_shared_from_this<UrlConnection> {
public:
    static std::shared_ptr<UrlConnection> start(Request request, std::weak_ptr<UrlConnectionDelegate> delegate);

    void cancel();
    bool isCancelled() const { return _cancelled.load(); }
    const Request& request() const { return _request; }

    UrlConnection(Request request, std::weak_ptr<UrlConnectionDelegate> delegate);
    ~UrlConnection();

private:
    void begin();
    void deliver(std::function<void(UrlConnectionDelegate&, UrlConnection&)> call, bool last);
    void end();

    Request _request;
    std::weak_ptr<UrlConnectionDelegate> _delegate;
    std::atomic<bool> _cancelled{false};
    std::mutex _mutex;
    std::shared_ptr<void> _transfer;
    platform::base::WorkToken _token;
};

}  // namespace platform::net
