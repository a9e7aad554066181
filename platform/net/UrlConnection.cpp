/*
 * Runs one transfer on the shared engine and passes its events to a weakly held delegate. The
 * engine's callbacks come on the thread driving curl; deliver() posts a copy of each event, and
 * the delegate is called from that posted work. begin() stores the transfer and a work token, and
 * end() or cancel() takes them out again, under _mutex.
 */
#include "platform/net/UrlConnection.h"

#include "platform/net/Transfer.h"

namespace platform::net {

UrlConnection::UrlConnection(Request request, std::weak_ptr<UrlConnectionDelegate> delegate)
    : _request(std::move(request)), _delegate(std::move(delegate)) {}

UrlConnection::~UrlConnection() = default;

std::shared_ptr<UrlConnection> UrlConnection::start(Request request, std::weak_ptr<UrlConnectionDelegate> delegate) {
    // begin() calls shared_from_this(), which needs an owning shared_ptr, so it cannot run from
    // the constructor.
    auto connection = std::make_shared<UrlConnection>(std::move(request), std::move(delegate));
    connection->begin();
    return connection;
}

void UrlConnection::begin() {
    detail::TransferOptions options;
    options.collectBody = false;
    options.maxBody = maxBodyBytes();
    options.totalTimeout = _request.effectiveTimeout();
    auto transfer = std::make_shared<detail::Transfer>(_request, options);
    auto self = shared_from_this();
    // Each callback holds the connection, so it lives on when the caller drops it. The engine
    // clears the callbacks once the transfer ends or is cancelled, which breaks the cycle through
    // _transfer.
    transfer->onHead = [self](const Response& response) {
        self->deliver([response](UrlConnectionDelegate& d, UrlConnection& c) { d.connectionDidReceiveResponse(c, response); },
                      false);
    };
    transfer->onData = [self](std::string_view piece) {
        self->deliver([data = std::string(piece)](UrlConnectionDelegate& d, UrlConnection& c) {
            d.connectionDidReceiveData(c, data);
        }, false);
        return true;
    };
    transfer->onDone = [self](detail::TransferResult& result) {
        if (result.error) {
            self->deliver([error = *result.error](UrlConnectionDelegate& d, UrlConnection& c) {
                d.connectionDidFailWithError(c, error);
            }, true);
        } else {
            self->deliver([](UrlConnectionDelegate& d, UrlConnection& c) { d.connectionDidFinishLoading(c); }, true);
        }
    };
    {
        // Stored before add(), which may drive the transfer on this very thread: an end() that ran
        // earlier would find nothing to release.
        std::lock_guard lock(_mutex);
        _token = platform::base::WorkToken("connection " + _request.url().absoluteString());
        _transfer = transfer;
    }
    detail::TransferEngine::shared().add(std::move(transfer));
}

void UrlConnection::deliver(std::function<void(UrlConnectionDelegate&, UrlConnection&)> call, bool last) {
    platform::base::post([self = shared_from_this(), call = std::move(call), last] {
        // Tested when the posted call runs, so events queued before cancel() are dropped too.
        if (!self->_cancelled) {
            if (auto d = self->_delegate.lock()) {
                if (last) {
                    // The end is delivered once, even when the delegate throws.
                    struct End {
                        UrlConnection* c;
                        ~End() { c->end(); }
                    } end{self.get()};
                    call(*d, *self);
                    return;
                }
                call(*d, *self);
            }
        }
        if (last) self->end();
    });
}

void UrlConnection::end() {
    std::shared_ptr<void> transfer;
    platform::base::WorkToken token;
    {
        // Only the swap happens under the lock; the locals declared outside this block are
        // destroyed after it is released.
        std::lock_guard lock(_mutex);
        transfer.swap(_transfer);
        token = std::move(_token);
    }
}

void UrlConnection::cancel() {
    if (_cancelled.exchange(true)) return;
    std::shared_ptr<void> transfer;
    platform::base::WorkToken token;
    {
        std::lock_guard lock(_mutex);
        transfer.swap(_transfer);
        token = std::move(_token);
    }
    // Called without _mutex, because the engine may deliver other transfers' endings on this
    // thread before it returns. After end() the pointer is null and there is nothing to cancel.
    if (transfer) detail::TransferEngine::shared().cancel(std::static_pointer_cast<detail::Transfer>(transfer));
}

}  // namespace platform::net
