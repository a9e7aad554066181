/*
 * Downloads a URL into a file and reports progress and the end through base::post. The setters
 * store options under _mutex; start copies them, opens a temporary file and hands a Transfer to
 * the shared engine. The transfer's handlers share one Progress, write the pieces, then rename or
 * remove the temporary file. Their results are posted to reportProgress and complete, which take
 * what they need under the lock and call the receiver or delegate outside it. The request, its
 * transfer and its queue hold on to each other until complete ends.
 */
#include "platform/net/DownloadRequest.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "platform/base/ResetRegistry.h"
#include "platform/net/CookieStore.h"
#include "platform/net/DownloadQueue.h"
#include "platform/net/Transfer.h"

namespace platform::net {

namespace {

// One cookie store serves every download through start, and clearSession empties that same store.
// The static is a plain pointer, so it runs no destructor at exit.
CookieStore& sessionStore() {
    static auto* store = base::withReset(new CookieStore(), base::ResetLayer::Net, "download cookies",
                                         [](CookieStore& s) { s.clear(); });
    return *store;
}

// The process id keeps processes apart and the counter keeps downloads within one apart. In
// process 4211 the third call for "/d/a.zip" gives "/d/a.zip.part-4211-3". Staying in the
// destination's directory lets the later rename work without copying between file systems.
std::string temporaryPathFor(const std::string& destination) {
    static std::atomic<unsigned> counter{0};
    return destination + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// What the network thread knows of one running download.
struct Progress {
    std::FILE* file = nullptr;
    std::string temporary;
    std::string destination;
    bool byBytes = false;
    // Stays -1 when the answer announces no length; onData then posts no steps between 0.0 and
    // 1.0.
    long long expected = -1;
    long long received = 0;
    float lastPosted = 0.0f;
};

}  // namespace

DownloadRequest::DownloadRequest(Url url) : _url(std::move(url)) {}

DownloadRequest::~DownloadRequest() = default;

void DownloadRequest::setRequestMethod(std::string method) {
    std::lock_guard lock(_mutex);
    _method = std::move(method);
}
void DownloadRequest::setDownloadDestinationPath(std::string path) {
    std::lock_guard lock(_mutex);
    _destination = std::move(path);
}
std::string DownloadRequest::downloadDestinationPath() const {
    std::lock_guard lock(_mutex);
    return _destination;
}
void DownloadRequest::setTimeOutSeconds(double seconds) {
    std::lock_guard lock(_mutex);
    // Zero, negative and NaN values fail the comparison and leave the earlier time-out in place.
    if (seconds > 0) _timeout = seconds;
}
void DownloadRequest::setMaxBodyBytes(std::uint64_t bytes) {
    std::lock_guard lock(_mutex);
    _maxBody = bytes;
}
double DownloadRequest::timeOutSeconds() const {
    std::lock_guard lock(_mutex);
    return _timeout;
}
void DownloadRequest::setDelegate(std::weak_ptr<DownloadRequestDelegate> delegate) {
    std::lock_guard lock(_mutex);
    _delegate = std::move(delegate);
}
void DownloadRequest::setDownloadProgressDelegate(std::shared_ptr<ProgressReceiver> receiver) {
    std::lock_guard lock(_mutex);
    _progress = std::move(receiver);
}
int DownloadRequest::responseStatusCode() const {
    std::lock_guard lock(_mutex);
    return _response.statusCode;
}
Response DownloadRequest::response() const {
    std::lock_guard lock(_mutex);
    return _response;
}
std::optional<NetError> DownloadRequest::error() const {
    std::lock_guard lock(_mutex);
    return _error;
}
void DownloadRequest::clearSession() { sessionStore().clear(); }

// Method, destination, time-out and body cap are copied here, so later setter calls don't touch
// the running transfer. The delegate and the progress receiver are read only at delivery and can
// still be changed.
void DownloadRequest::start(std::shared_ptr<DownloadQueue> queue, bool progressByBytes) {
    auto self = shared_from_this();
    Request request(_url);
    auto state = std::make_shared<Progress>();
    state->byBytes = progressByBytes;
    double stall;
    std::uint64_t maxBody;
    {
        std::lock_guard lock(_mutex);
        _queue = std::move(queue);
        _token = platform::base::WorkToken("download " + _url.absoluteString());
        request.setMethod(_method);
        state->destination = _destination;
        stall = _timeout;
        maxBody = _maxBody;
    }
    // Queued before the transfer is added, so 0.0 precedes its other steps. It passes the check in
    // reportProgress because _lastProgress starts at -1.
    platform::base::post([self] { self->reportProgress(0.0f); });

    if (!state->destination.empty()) {
        state->temporary = temporaryPathFor(state->destination);
        state->file = std::fopen(state->temporary.c_str(), "wb");
        if (!state->file) {
            NetError error{NetError::Code::FileError, "cannot write " + state->destination};
            // A file that can't be opened ends through the same posted complete as a network
            // failure, so the queue slot is freed here too.
            platform::base::post([self, error] { self->complete(error, {}); });
            return;
        }
    }

    detail::TransferOptions options;
    options.cookies = &sessionStore();
    options.collectBody = false;
    options.stallTimeout = stall;
    options.maxBody = static_cast<std::size_t>(maxBody);
    auto transfer = std::make_shared<detail::Transfer>(request, options);
    transfer->onHead = [state](const Response& response) {
        if (response.expectedContentLength) state->expected = *response.expectedContentLength;
    };
    transfer->onData = [self, state](std::string_view piece) {
        if (state->file && std::fwrite(piece.data(), 1, piece.size(), state->file) != piece.size()) return false;
        state->received += static_cast<long long>(piece.size());
        // Requiring a positive length also rules out a division by zero. With 1000 bytes expected
        // and pieces of 4, the first post comes at 12 bytes (0.012) and the next at 24, since 20
        // is only 0.008 further.
        if (state->byBytes && state->expected > 0) {
            float value = std::min(1.0f, static_cast<float>(state->received) / static_cast<float>(state->expected));
            // Enough steps to follow, not one post per network read.
            if (value - state->lastPosted >= 0.01f && value < 1.0f) {
                state->lastPosted = value;
                platform::base::post([self, value] { self->reportProgress(value); });
            }
        }
        return true;
    };
    transfer->onDone = [self, state](detail::TransferResult& result) {
        std::optional<NetError> error = result.error;
        if (state->file) {
            // fclose flushes what stdio still buffers, so a full disk may show up only here. Its
            // result has to be known before the rename.
            bool closed = std::fclose(state->file) == 0;
            state->file = nullptr;
            std::error_code ec;
            if (!error && !closed) error = NetError{NetError::Code::FileError, "cannot write " + state->destination};
            if (!error) {
                // The rename replaces a file already at the destination in one step, so readers
                // see the old file or the complete new one.
                std::filesystem::rename(state->temporary, state->destination, ec);
                if (ec) error = NetError{NetError::Code::FileError, "cannot write " + state->destination};
            }
            if (error) std::filesystem::remove(state->temporary, ec);
        }
        platform::base::post([self, error, response = result.response] { self->complete(error, response); });
    };
    {
        std::lock_guard lock(_mutex);
        // The handlers hold self and self holds the transfer, a cycle that Ending breaks. Storing
        // it before add matters: an early end could otherwise clear _transfer first, and the cycle
        // would then be set up for good.
        _transfer = transfer;
    }
    detail::TransferEngine::shared().add(std::move(transfer));
}

void DownloadRequest::reportProgress(float value) {
    std::shared_ptr<ProgressReceiver> receiver;
    {
        std::lock_guard lock(_mutex);
        // The receiver sees strictly rising values, and none after the end.
        if (value <= _lastProgress || _finished) return;
        _lastProgress = value;
        receiver = _progress;
    }
    if (receiver) receiver->setProgress(value);
}

// Stores the result before any callback, so the delegate can read the response and error from the
// request. `self` is declared before `ending` and therefore outlives it, even if the delegate
// drops the last other reference.
void DownloadRequest::complete(std::optional<NetError> error, Response response) {
    auto self = shared_from_this();
    std::weak_ptr<DownloadRequestDelegate> delegate;
    {
        std::lock_guard lock(_mutex);
        _response = std::move(response);
        _error = error;
        delegate = _delegate;
    }
    if (!error) reportProgress(1.0f);

    // Whatever the callbacks do, the request ends and frees its queue slot.
    struct Ending {
        DownloadRequest* r;
        ~Ending() {
            // The members move into locals so that their destructors, and requestEnded, run after
            // the mutex is released. The token is let go only once requestEnded has returned.
            std::shared_ptr<DownloadQueue> queue;
            std::shared_ptr<ProgressReceiver> progress;
            std::shared_ptr<void> transfer;
            platform::base::WorkToken token;
            {
                std::lock_guard lock(r->_mutex);
                r->_finished = true;
                queue = std::move(r->_queue);
                progress = std::move(r->_progress);
                transfer = std::move(r->_transfer);
                token = std::move(r->_token);
            }
            if (queue) queue->requestEnded(r);
        }
    } ending{this};

    if (auto d = delegate.lock()) {
        if (error) d->requestFailed(self);
        else d->requestFinished(self);
    }
}

}  // namespace platform::net
