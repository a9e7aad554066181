#pragma once
#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/Request.h"
#include "platform/net/Response.h"

namespace platform::net {

class HttpFetcher;

// Receives the end of a fetch on the main thread: exactly one of the three.
class HttpFetcherDelegate {
public:
    virtual ~HttpFetcherDelegate() = default;
    // Status below 300 (after redirects).
    virtual void fetcherFinishedWithData(HttpFetcher& fetcher, const std::string& data) = 0;
    // Status 300 or more, with the answer's body.
    virtual void fetcherFailedWithStatusData(HttpFetcher& fetcher, int status, const std::string& data) = 0;
    // No complete answer: connection failed, time-out, connection lost, body
    // over the in-memory limit, a certificate not trusted, a redirect from
    // https to http.
    virtual void fetcherFailedWithNetworkError(HttpFetcher& fetcher, const NetError& error) = 0;
};

// An asynchronous fetch of a prepared request. I/O runs on the network
// thread; the end is delivered on the main run loop, once, and counts as work
// in flight for the virtual clock until it has been delivered. Cookies of
// every fetcher live in one process-wide store (CookieStore::fetcherStore()).
// Nothing is retried.
class HttpFetcher : public std::enable_shared_from_this<HttpFetcher> {
public:
    struct Callbacks {
        std::function<void(HttpFetcher&, const std::string& data)> finished;
        std::function<void(HttpFetcher&, int status, const std::string& data)> failedWithStatus;
        std::function<void(HttpFetcher&, const NetError& error)> failedWithNetworkError;
    };

    static std::shared_ptr<HttpFetcher> fetcherWithRequest(Request request);

    const Request& request() const { return _request; }
    // The body to send; a fetcher with post data sends POST unless the
    // request names another method.
    void setPostData(std::string data);

    // One object of the caller's, kept with the fetch until cleared.
    void setUserData(std::any data);
    std::any userData() const;
    void clearUserData() { setUserData({}); }

    // The delegate is not kept alive by the fetch: a delegate that is gone by
    // the end hears nothing. A fetcher begins once; later calls are ignored.
    void beginFetchWithDelegate(std::weak_ptr<HttpFetcherDelegate> delegate);
    void beginFetch(Callbacks callbacks);

    bool isFetching() const;
    // The answer's head, once the fetch has ended with one.
    Response response() const;
    int statusCode() const { return response().statusCode; }

    explicit HttpFetcher(Request request);

private:
    void start(Callbacks callbacks);

    Request _request;
    mutable std::mutex _mutex;
    std::any _userData;
    bool _begun = false;
    bool _fetching = false;
    Response _response;
};

}  // namespace platform::net
