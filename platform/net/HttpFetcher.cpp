/*
 * Runs one HTTP request on the shared transfer engine and hands its end to one of three callbacks
 * on the main run loop. The delegate form is wrapped into the same Callbacks that beginFetch
 * takes, and both go through start. The mutex guards the state that other threads may read, and
 * _begun makes the first start the only one. The posted closure stores the response, then calls
 * back.
 */
#include "platform/net/HttpFetcher.h"

#include "platform/base/RunLoop.h"
#include "platform/net/CookieStore.h"
#include "platform/net/Transfer.h"

namespace platform::net {

HttpFetcher::HttpFetcher(Request request) : _request(std::move(request)) {}

std::shared_ptr<HttpFetcher> HttpFetcher::fetcherWithRequest(Request request) {
    return std::make_shared<HttpFetcher>(std::move(request));
}

void HttpFetcher::setPostData(std::string data) {
    std::lock_guard lock(_mutex);
    if (_begun) return;
    _request.setBody(std::move(data));
    // Only the default-like GET is turned into POST; a request that names PUT, for instance, keeps
    // it.
    if (_request.method() == "GET") _request.setMethod("POST");
}

void HttpFetcher::setUserData(std::any data) {
    std::any old;
    {
        std::lock_guard lock(_mutex);
        old.swap(_userData);
        _userData = std::move(data);
    }
    // `old` goes away outside the lock: it may be the last hold on anything.
}

std::any HttpFetcher::userData() const {
    std::lock_guard lock(_mutex);
    return _userData;
}

bool HttpFetcher::isFetching() const {
    std::lock_guard lock(_mutex);
    return _fetching;
}

Response HttpFetcher::response() const {
    std::lock_guard lock(_mutex);
    return _response;
}

void HttpFetcher::beginFetchWithDelegate(std::weak_ptr<HttpFetcherDelegate> delegate) {
    Callbacks callbacks;
    // The lambdas hold a weak pointer and lock it at delivery, so the delegate stays alive for the
    // length of the call but not for the length of the fetch.
    callbacks.finished = [delegate](HttpFetcher& f, const std::string& data) {
        if (auto d = delegate.lock()) d->fetcherFinishedWithData(f, data);
    };
    callbacks.failedWithStatus = [delegate](HttpFetcher& f, int status, const std::string& data) {
        if (auto d = delegate.lock()) d->fetcherFailedWithStatusData(f, status, data);
    };
    callbacks.failedWithNetworkError = [delegate](HttpFetcher& f, const NetError& error) {
        if (auto d = delegate.lock()) d->fetcherFailedWithNetworkError(f, error);
    };
    start(std::move(callbacks));
}

void HttpFetcher::beginFetch(Callbacks callbacks) { start(std::move(callbacks)); }

void HttpFetcher::start(Callbacks callbacks) {
    {
        std::lock_guard lock(_mutex);
        if (_begun) return;
        _begun = true;
        _fetching = true;
    }
    // Once begun, the request no longer changes.
    const Request& request = _request;
    auto self = shared_from_this();
    // Taken before the transfer is added, so the run loop counts the fetch as outstanding from the
    // start, with no gap before the answer.
    auto token = std::make_shared<platform::base::WorkToken>("fetch " + request.method() + " " +
                                                             request.url().absoluteString());
    detail::TransferOptions options;
    options.cookies = &CookieStore::fetcherStore();
    options.maxBody = maxBodyBytes();
    options.totalTimeout = request.effectiveTimeout();
    auto transfer = std::make_shared<detail::Transfer>(request, options);
    // onDone runs once: what it holds moves on to the main run loop.
    transfer->onDone = [self, callbacks = std::move(callbacks), token](detail::TransferResult& result) mutable {
        platform::base::post([self = std::move(self), callbacks = std::move(callbacks), token = std::move(token),
                              result = std::move(result)]() mutable {
            // Read first, because the response is moved into the fetcher below.
            int status = result.response.statusCode;
            {
                std::lock_guard lock(self->_mutex);
                self->_response = std::move(result.response);
                // State is settled and the lock released before the callback, which may call
                // userData() or response(); those lock the same non-recursive mutex.
                self->_fetching = false;
            }
            if (result.error) {
                if (callbacks.failedWithNetworkError) callbacks.failedWithNetworkError(*self, *result.error);
            } else if (status < 300) {
                if (callbacks.finished) callbacks.finished(*self, result.body);
            } else {
                if (callbacks.failedWithStatus) callbacks.failedWithStatus(*self, status, result.body);
            }
            // Released after the callback, so the work counts as done only once the caller has
            // heard of it.
            token->release();
        });
    };
    detail::TransferEngine::shared().add(std::move(transfer));
}

}  // namespace platform::net
