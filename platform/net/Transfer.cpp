#include "platform/net/Transfer.h"

#include <curl/curl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/net/CookieStore.h"
#include "platform/system/Settings.h"

namespace platform::net::detail {

namespace {

long millis(double seconds) {
    double ms = std::ceil(seconds * 1000.0);
    return ms < 1 ? 1L : (ms > 2e9 ? 2000000000L : static_cast<long>(ms));
}

static_assert(CURL_ERROR_SIZE <= 256, "the error text must fit Transfer::_errorText");

// `detail` is curl's own text of what went wrong; it names the certificate's
// fault, which the code alone does not.
NetError errorFor(CURLcode code, bool tooLarge, bool sinkFailed, const char* detail) {
    std::string message = curl_easy_strerror(code);
    switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return {NetError::Code::CannotConnect, message};
        case CURLE_OPERATION_TIMEDOUT:
            return {NetError::Code::TimedOut, message};
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            return {NetError::Code::ConnectionLost, message};
        case CURLE_WRITE_ERROR:
        case CURLE_ABORTED_BY_CALLBACK:
            if (tooLarge) return {NetError::Code::BodyTooLarge, "the answer is larger than the in-memory limit"};
            if (sinkFailed) return {NetError::Code::FileError, "the answer could not be written"};
            return {NetError::Code::Other, message};
        case CURLE_TOO_MANY_REDIRECTS:
            return {NetError::Code::TooManyRedirects, message};
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return {NetError::Code::SecureConnectionFailed, detail && *detail ? detail : message};
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return {NetError::Code::BadUrl, message};
        default:
            return {NetError::Code::Other, message};
    }
}

// The status code of an answer's first line ("HTTP/1.1 302 Found"); 0 when
// there is none.
int statusOf(std::string_view line) {
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos || line.size() < space + 4) return 0;
    int status = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        status = status * 10 + (line[i] - '0');
    }
    return status;
}

// The scheme a Location names, lower-cased; empty for a relative one, which
// keeps the scheme of the answer it came with.
std::string schemeOf(std::string_view location) {
    std::size_t colon = location.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        auto c = static_cast<unsigned char>(location[i]);
        bool letter = std::isalpha(c) != 0;
        if (!letter && (i == 0 || (!std::isdigit(c) && c != '+' && c != '-' && c != '.'))) return {};
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

// One reusable handle per thread for blocking transfers, so that repeated
// requests to the same server keep their connection.
struct ThreadEasy {
    CURL* easy = nullptr;
    ~ThreadEasy() {
        if (easy) curl_easy_cleanup(easy);
    }
};
thread_local ThreadEasy tEasy;

}  // namespace

void ensureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Transfer::Transfer(Request request, TransferOptions options) : _request(std::move(request)), _options(options) {
    const Url& url = _request.url();
    if (!url.isWebUrl() || !url.host())
        _preError = NetError{NetError::Code::BadUrl, "not an http or https URL with a host: " + url.absoluteString()};
    _extraCaFile = platform::system::Settings::get("net.extraCaFile");
}

Transfer::~Transfer() {
    if (_headerList) curl_slist_free_all(static_cast<curl_slist*>(_headerList));
}

bool Transfer::prepare(void* e) {
    auto* easy = static_cast<CURL*>(e);
    _easy = e;
    _headers.clear();
    _status = 0;
    _refusedRedirect.reset();
    _errorText[0] = '\0';
    _headEmitted = false;
    _body.clear();
    _received = 0;
    _tooLarge = _sinkFailed = false;
    _lastActivity = std::chrono::steady_clock::now();

    curl_easy_setopt(easy, CURLOPT_URL, _request.url().absoluteString().c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // HTTP and HTTPS only, straight to the address given (no proxy from the
    // environment). Redirects stay on the two; one from https to http is
    // refused by headerCallback.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    // The server's certificate must chain to the system's store (or to the
    // authorities of the setting) and name the host.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // The setting's file takes the place of the default bundle file; the
    // system's store stays trusted through its folder, the default CA path.
    if (!_extraCaFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, _extraCaFile.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, _errorText.data());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::headerCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::writeCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::progressCallback);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    const std::string& method = _request.method();
    const std::string& body = _request.body();
    if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (method == "POST" || !body.empty()) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
        }
    }

    curl_slist* list = nullptr;
    for (const auto& [name, value] : _request.headers().fields())
        list = curl_slist_append(list, value.empty() ? (name + ";").c_str() : (name + ": " + value).c_str());
    // No "100-continue" round trip before larger bodies.
    list = curl_slist_append(list, "Expect:");
    if (_headerList) curl_slist_free_all(static_cast<curl_slist*>(_headerList));
    _headerList = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

    if (_options.totalTimeout > 0) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, millis(_options.totalTimeout));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, millis(_options.totalTimeout));
    }
    if (_options.stallTimeout > 0) curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, millis(_options.stallTimeout));

    if (_options.cookies) {
        curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(_options.cookies->shareHandle()));
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    return true;
}

std::size_t Transfer::headerCallback(char* data, std::size_t size, std::size_t n, void* p) {
    auto* self = static_cast<Transfer*>(p);
    std::size_t len = size * n;
    std::string_view line(data, len);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
        // A new answer begins (after a redirect or an interim answer).
        self->_headers.clear();
        self->_status = statusOf(line);
    } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        std::string_view name = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        self->_headers.add(name, value);
        // curl follows the Location of any 3xx answer.
        if (self->_status >= 300 && self->_status < 400 && HeaderFields::sameName(name, "Location") &&
            self->leavesHttps(value)) {
            self->_refusedRedirect = std::string(value);
            return 0;
        }
    }
    self->_lastActivity = std::chrono::steady_clock::now();
    return len;
}

bool Transfer::leavesHttps(std::string_view location) const {
    if (schemeOf(location) != "http") return false;
    // The scheme of the connection this answer came on.
    char* scheme = nullptr;
    curl_easy_getinfo(static_cast<CURL*>(_easy), CURLINFO_SCHEME, &scheme);
    return scheme && HeaderFields::sameName(scheme, "https");
}

Response Transfer::takeResponse() {
    Response r;
    auto* easy = static_cast<CURL*>(_easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    r.statusCode = static_cast<int>(status);
    char* effective = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
        // Without a redirect it is the address asked for, already parsed.
        if (_request.url().absoluteString() == effective) r.url = _request.url();
        else r.url = Url::parse(effective);
    }
    r.headers = std::move(_headers);
    _headers.clear();
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        r.expectedContentLength = static_cast<long long>(length);
    return r;
}

void Transfer::emitHead() {
    if (_headEmitted) return;
    _headEmitted = true;
    _head = takeResponse();
    if (_options.maxBody && _head.expectedContentLength &&
        static_cast<unsigned long long>(*_head.expectedContentLength) > _options.maxBody)
        _tooLarge = true;
    if (!_tooLarge && onHead) onHead(_head);
}

std::size_t Transfer::writeCallback(char* data, std::size_t size, std::size_t n, void* p) {
    auto* self = static_cast<Transfer*>(p);
    std::size_t len = size * n;
    self->emitHead();
    if (self->_tooLarge) return 0;
    self->_received += len;
    if (self->_options.maxBody && self->_received > self->_options.maxBody) {
        self->_tooLarge = true;
        return 0;
    }
    self->_lastActivity = std::chrono::steady_clock::now();
    if (self->_options.collectBody) self->_body.append(data, len);
    if (self->onData && !self->onData(std::string_view(data, len))) {
        self->_sinkFailed = true;
        return 0;
    }
    return len;
}

int Transfer::progressCallback(void* p, long long, long long dlNow, long long, long long ulNow) {
    auto* self = static_cast<Transfer*>(p);
    if (dlNow != self->_lastDl || ulNow != self->_lastUl) {
        self->_lastDl = dlNow;
        self->_lastUl = ulNow;
        self->_lastActivity = std::chrono::steady_clock::now();
    }
    return 0;
}

bool Transfer::stalled(std::chrono::steady_clock::time_point now) const {
    return _options.stallTimeout > 0 &&
           now - _lastActivity > std::chrono::duration<double>(_options.stallTimeout);
}

std::chrono::steady_clock::time_point Transfer::stallDeadline() const {
    if (_options.stallTimeout <= 0) return std::chrono::steady_clock::time_point::max();
    // Just past the limit, so that the look then finds the transfer stalled.
    return _lastActivity +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(_options.stallTimeout)) +
           std::chrono::milliseconds(1);
}

// A server that cannot be reached is named in the log with the reason, so a
// missing or mistyped address shows; the query is left out.
void Transfer::logUnreachable(const NetError& error, const char* detail) const {
    using Code = NetError::Code;
    if (error.code != Code::CannotConnect && error.code != Code::TimedOut && error.code != Code::SecureConnectionFailed)
        return;
    const Url& url = _request.url();
    std::string server = url.scheme().value_or("") + "://" + url.host().value_or("");
    if (auto port = url.port()) server += ":" + std::to_string(*port);
    std::string reason = detail && *detail ? detail : error.message;
    platform::base::logf("Network: cannot reach %@ (for %@): %@", server, url.path().empty() ? "/" : url.path(),
                         reason);
}

TransferResult Transfer::finish(int code) {
    TransferResult result;
    auto c = static_cast<CURLcode>(code);
    if (c == CURLE_OK && !_tooLarge && !_sinkFailed) {
        emitHead();
        result.response = std::move(_head);
        if (_tooLarge) {
            result.error = NetError{NetError::Code::BodyTooLarge, "the answer is larger than the in-memory limit"};
            return result;
        }
        result.body = std::move(_body);
        return result;
    }
    result.response = _headEmitted ? std::move(_head) : takeResponse();
    if (_refusedRedirect) {
        result.error = NetError{NetError::Code::InsecureRedirect,
                                "refused the redirect from https to plain http: " + *_refusedRedirect};
        return result;
    }
    if (_tooLarge) c = CURLE_WRITE_ERROR;
    result.error = errorFor(c, _tooLarge, _sinkFailed, _errorText.data());
    if (c == CURLE_OPERATION_TIMEDOUT && _options.stallTimeout > 0 && _options.totalTimeout <= 0)
        result.error->message = "no data moved for " + std::to_string(_options.stallTimeout) + " s";
    logUnreachable(*result.error, _errorText.data());
    return result;
}

TransferResult Transfer::failBeforeStart() {
    TransferResult result;
    result.error = _preError;
    return result;
}

TransferResult Transfer::performBlocking() {
    if (_preError) return failBeforeStart();
    ensureCurl();
    if (!tEasy.easy) tEasy.easy = curl_easy_init();
    CURL* easy = tEasy.easy;
    if (!easy) return {NetError{NetError::Code::Other, "no transfer handle"}, {}, {}};
    // The handle is new or was reset by the transfer before.
    prepare(easy);
    CURLcode code = curl_easy_perform(easy);
    TransferResult result = finish(code);
    // Forget this transfer's options, keep the connection for the next one.
    curl_easy_reset(easy);
    _easy = nullptr;
    return result;
}

// Set on the thread that is driving curl (the network thread, or a caller
// starting its transfer), which holds Impl::curl meanwhile: onHead and onData
// run under it, and an add or cancel from one of them is left to the
// driver's next round. onDone comes on the same thread once it lets go.
thread_local bool tDriving = false;

struct Engine::Impl {
    // Guards curl itself: the multi handle, the transfers' easy handles,
    // `active`, `spare` and the timer.
    std::mutex curl;
    // Guards what callers hand in for the driver to take.
    std::mutex queue;
    std::vector<std::shared_ptr<Transfer>> adds;
    std::vector<std::shared_ptr<Transfer>> cancels;

    CURLM* multi = nullptr;
    int epoll = -1;
    int wake = -1;  // an eventfd in the epoll set
    using Clock = std::chrono::steady_clock;
    // When curl wants socket_action(CURL_SOCKET_TIMEOUT) next.
    Clock::time_point timerDue = Clock::time_point::max();
    // The end of the network thread's current wait (nanoseconds since the
    // clock's epoch): a caller whose transfer needs it sooner wakes it.
    std::atomic<long long> sleepingUntil{0};
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> active;
    // Handles of ended transfers, reset and kept for the next ones.
    std::vector<CURL*> spare;

    static int onSocket(CURL*, curl_socket_t fd, int what, void* p, void* known) {
        auto* impl = static_cast<Impl*>(p);
        if (what == CURL_POLL_REMOVE) {
            epoll_ctl(impl->epoll, EPOLL_CTL_DEL, fd, nullptr);
            return 0;
        }
        epoll_event event{};
        event.events = ((what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
        event.data.fd = fd;
        // curl keeps a mark with the sockets it has told of; a socket closed
        // without a word has left the set by itself.
        if (!known) {
            curl_multi_assign(impl->multi, fd, impl);
            if (epoll_ctl(impl->epoll, EPOLL_CTL_ADD, fd, &event) != 0 && errno == EEXIST)
                epoll_ctl(impl->epoll, EPOLL_CTL_MOD, fd, &event);
        } else if (epoll_ctl(impl->epoll, EPOLL_CTL_MOD, fd, &event) != 0 && errno == ENOENT) {
            epoll_ctl(impl->epoll, EPOLL_CTL_ADD, fd, &event);
        }
        return 0;
    }

    static int onTimer(CURLM*, long millis, void* p) {
        auto* impl = static_cast<Impl*>(p);
        impl->timerDue = millis < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(millis);
        return 0;
    }

    CURL* takeHandle() {
        if (spare.empty()) return curl_easy_init();
        CURL* easy = spare.back();
        spare.pop_back();
        return easy;
    }
    void giveBack(CURL* easy) {
        // A reset keeps the list of cookie files to read; clearing it here is
        // the only way to free it (the shared jar itself is not touched).
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, nullptr);
        if (spare.size() >= 16) {
            curl_easy_cleanup(easy);
            return;
        }
        curl_easy_reset(easy);
        spare.push_back(easy);
    }

    // Ends found while curl was held, told once it is let go (so that a
    // receiver that starts the next transfer at once finds curl free).
    using Ending = std::pair<std::shared_ptr<Transfer>, TransferResult>;
    std::vector<Ending> endings;

    static void deliver(std::vector<Ending>& ends) {
        for (auto& [t, result] : ends) complete(t, std::move(result));
        ends.clear();
    }

    static void complete(const std::shared_ptr<Transfer>& keep, TransferResult result) {
        // Callbacks may hold the transfer's owner, which may hold the transfer:
        // drop them here, while `keep` holds the transfer.
        auto done = std::move(keep->onDone);
        auto head = std::move(keep->onHead);
        auto data = std::move(keep->onData);
        keep->onDone = nullptr;
        keep->onHead = nullptr;
        keep->onData = nullptr;
        try {
            if (done) done(result);
        } catch (const std::exception& e) {
            platform::base::logf("Network: dropped exception at the end of a transfer: %s", e.what());
        } catch (...) {
            platform::base::log("Network: dropped exception at the end of a transfer");
        }
    }

    void detach(CURL* easy) {
        curl_multi_remove_handle(multi, easy);
        active.erase(easy);
    }

    void finishActive(CURL* easy, CURLcode code) {
        auto it = active.find(easy);
        if (it == active.end()) {
            curl_multi_remove_handle(multi, easy);
            return;
        }
        std::shared_ptr<Transfer> t = it->second;
        detach(easy);
        TransferResult result = t->finish(code);
        t->setEasy(nullptr);
        giveBack(easy);
        endings.emplace_back(std::move(t), std::move(result));
    }

    // Takes what callers handed in; true when there was something.
    bool takeQueued() {
        std::vector<std::shared_ptr<Transfer>> newOnes, cancelled;
        {
            std::lock_guard lock(queue);
            newOnes.swap(adds);
            cancelled.swap(cancels);
        }
        for (auto& t : newOnes) {
            if (t->preError()) {
                endings.emplace_back(t, t->failBeforeStart());
                continue;
            }
            CURL* easy = takeHandle();
            if (!easy) {
                endings.emplace_back(t, TransferResult{NetError{NetError::Code::Other, "no transfer handle"}, {}, {}});
                continue;
            }
            t->prepare(easy);
            active[easy] = t;
            curl_multi_add_handle(multi, easy);
        }
        for (auto& t : cancelled) {
            auto* easy = static_cast<CURL*>(t->easy());
            if (!easy || !active.count(easy)) continue;
            detach(easy);
            giveBack(easy);
            t->setEasy(nullptr);
            t->onDone = nullptr;
            t->onHead = nullptr;
            t->onData = nullptr;
        }
        return !newOnes.empty() || !cancelled.empty();
    }

    void collectEnded() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE) finishActive(msg->easy_handle, msg->data.result);
    }

    // With `curl` held: starts and cancels what was handed in and runs curl's
    // due timers until neither is left (or `rounds` are done).
    void drive(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            bool took = takeQueued();
            bool due = Clock::now() >= timerDue;
            if (!took && !due) return;
            if (due) {
                timerDue = Clock::time_point::max();
                int running = 0;
                curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
            }
            collectEnded();
        }
    }

    void endStalled(Clock::time_point now) {
        std::vector<CURL*> stalled;
        for (auto& [easy, t] : active)
            if (t->stalled(now)) stalled.push_back(easy);
        for (CURL* easy : stalled) finishActive(easy, CURLE_OPERATION_TIMEDOUT);
    }

    // When the network thread must look again at the latest: curl's timer,
    // the first stall limit, and a second at most.
    Clock::time_point nextLook(Clock::time_point now) const {
        auto until = std::min(timerDue, now + std::chrono::seconds(1));
        for (const auto& [easy, t] : active) until = std::min(until, t->stallDeadline());
        return until;
    }

    void signalNetworkThread() {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake, &one, sizeof one);
    }

    // From a caller: starts its transfer (or cancel) at once when curl is
    // free, so that the request need not wait for the network thread to
    // wake; otherwise the network thread, or the thread driving now, takes it.
    void handIn() {
        if (!tDriving) {
            std::unique_lock lock(curl, std::try_to_lock);
            if (lock.owns_lock()) {
                tDriving = true;
                try {
                    drive(4);
                } catch (const std::exception& e) {
                    // As on the network thread: logged, never the caller's.
                    platform::base::logf("Network: dropped exception while starting a transfer: %s", e.what());
                } catch (...) {
                    platform::base::log("Network: dropped exception while starting a transfer");
                }
                tDriving = false;
                std::vector<Ending> ends;
                ends.swap(endings);
                bool queued;
                {
                    std::lock_guard q(queue);
                    queued = !adds.empty() || !cancels.empty();
                }
                auto now = Clock::now();
                bool due = now >= timerDue;
                long long needed = nextLook(now).time_since_epoch().count();
                lock.unlock();
                // The network thread sleeps on; it need only wake when this
                // transfer wants it before then.
                if (queued || due || needed < sleepingUntil.load()) signalNetworkThread();
                deliver(ends);
                return;
            }
        }
        signalNetworkThread();
    }

    void loop() {
        platform::base::setCurrentThreadName("network");
        std::array<epoll_event, 32> ready{};
        int count = 0;
        std::vector<Ending> ends;
        for (;;) {
            int waitMillis = 0;
            try {
                std::lock_guard lock(curl);
                tDriving = true;
                for (int i = 0; i < count; ++i) {
                    int fd = ready[i].data.fd;
                    if (fd == wake) {
                        std::uint64_t value;
                        [[maybe_unused]] auto got = ::read(wake, &value, sizeof value);
                        continue;
                    }
                    int mask = ((ready[i].events & EPOLLIN) ? CURL_CSELECT_IN : 0) |
                               ((ready[i].events & EPOLLOUT) ? CURL_CSELECT_OUT : 0) |
                               ((ready[i].events & (EPOLLERR | EPOLLHUP)) ? CURL_CSELECT_ERR : 0);
                    int running = 0;
                    curl_multi_socket_action(multi, fd, mask, &running);
                }
                collectEnded();
                drive(16);
                auto now = Clock::now();
                endStalled(now);
                auto until = nextLook(now);
                sleepingUntil.store(until.time_since_epoch().count());
                auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
                waitMillis = static_cast<int>(std::clamp<long long>(left, 0, 1000));
                ends.swap(endings);
                tDriving = false;
            } catch (const std::exception& e) {
                tDriving = false;
                platform::base::logf("Network: dropped exception on the network thread: %s", e.what());
            } catch (...) {
                tDriving = false;
                platform::base::log("Network: dropped exception on the network thread");
            }
            deliver(ends);
            count = epoll_wait(epoll, ready.data(), static_cast<int>(ready.size()), waitMillis);
            if (count < 0) count = 0;
        }
    }
};

Engine::Engine() : _impl(new Impl()) {
    ensureCurl();
    _impl->multi = curl_multi_init();
    _impl->epoll = epoll_create1(EPOLL_CLOEXEC);
    _impl->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = _impl->wake;
    epoll_ctl(_impl->epoll, EPOLL_CTL_ADD, _impl->wake, &event);
    curl_multi_setopt(_impl->multi, CURLMOPT_SOCKETFUNCTION, &Impl::onSocket);
    curl_multi_setopt(_impl->multi, CURLMOPT_SOCKETDATA, _impl);
    curl_multi_setopt(_impl->multi, CURLMOPT_TIMERFUNCTION, &Impl::onTimer);
    curl_multi_setopt(_impl->multi, CURLMOPT_TIMERDATA, _impl);
    std::thread([impl = _impl] { impl->loop(); }).detach();
}

Engine& Engine::shared() {
    static auto* engine = new Engine();
    return *engine;
}

void Engine::add(std::shared_ptr<Transfer> transfer) {
    {
        std::lock_guard lock(_impl->queue);
        _impl->adds.push_back(std::move(transfer));
    }
    _impl->handIn();
}

void Engine::cancel(const std::shared_ptr<Transfer>& transfer) {
    if (!transfer) return;
    {
        std::lock_guard lock(_impl->queue);
        _impl->cancels.push_back(transfer);
    }
    _impl->handIn();
}

}  // namespace platform::net::detail
