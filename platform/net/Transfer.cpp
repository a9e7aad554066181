#include "platform/net/Transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/Log.h"
#include "platform/net/CookieJar.h"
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
NetError errorFor(CURLcode code, bool sinkFailed, const char* detail) {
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

void detachJar(void* easy) { curl_easy_setopt(static_cast<CURL*>(easy), CURLOPT_SHARE, nullptr); }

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
    _tooLarge = _sinkFailed = _stalled = _cancelled = false;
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
    // curl calls back on its progress only where something watches it: a
    // stall limit or a cancel flag. The common round trip goes without.
    if (_options.stallTimeout > 0 || _options.cancel) {
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::progressCallback);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    }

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

    // The transfer sends from and sets into a jar of its own, filled from the
    // store: the store takes an answer's cookies only once the answer is
    // taken, so that a refused one (cut short, too large, 10,000 cookies)
    // leaves none behind.
    if (_options.cookies) {
        auto jar = std::make_unique<CookieJar>();
        _cookiesKept = _options.cookies->lines();
        _cookiesSet = false;
        jar->take(_cookiesKept);
        curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(jar->share()));
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
        _jar = std::move(jar);
    }
    return true;
}

namespace {
// A jar line's domain, path and name: what tells one cookie from another.
std::string cookieKey(const std::string& line) {
    auto fields = CookieJar::fields(line);
    if (fields.size() < 7) return line;
    std::string_view domain = fields[0];
    if (domain.substr(0, 10) == "#HttpOnly_") domain.remove_prefix(10);
    return std::string(domain) + '\t' + fields[2] + '\t' + fields[5];
}

// The line with its expiry long past: taken in, it removes its cookie.
std::string expiredLine(const std::string& line) {
    auto fields = CookieJar::fields(line);
    if (fields.size() < 7) return line;
    fields[4] = "1";
    std::string out = fields[0];
    for (std::size_t i = 1; i < fields.size(); ++i) out += '\t' + fields[i];
    return out;
}
}  // namespace

void Transfer::keepCookies() {
    // An answer without Set-Cookie changed nothing in the jar.
    if (!_options.cookies || !_jar || !std::exchange(_cookiesSet, false)) return;
    std::vector<std::string> now = _jar->lines();
    // Only what this transfer's answers changed: other transfers may have
    // changed the store since this one filled its jar.
    std::vector<std::string> changes;
    std::vector<std::string> before = _cookiesKept, nowKeys;
    std::sort(before.begin(), before.end());
    for (const auto& line : now) {
        if (!std::binary_search(before.begin(), before.end(), line)) changes.push_back(line);
        nowKeys.push_back(cookieKey(line));
    }
    std::sort(nowKeys.begin(), nowKeys.end());
    for (const auto& line : _cookiesKept)
        if (!std::binary_search(nowKeys.begin(), nowKeys.end(), cookieKey(line))) changes.push_back(expiredLine(line));
    _options.cookies->take(changes);
    _cookiesKept = std::move(now);
}

std::size_t Transfer::headerCallback(char* data, std::size_t size, std::size_t n, void* p) {
    auto* self = static_cast<Transfer*>(p);
    std::size_t len = size * n;
    std::string_view line(data, len);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
        // A new answer begins (after a redirect or an interim answer): the
        // one before it was taken.
        if (self->_status != 0) self->keepCookies();
        self->_headers.clear();
        self->_status = statusOf(line);
    } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        std::string_view name = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        self->_headers.add(name, value);
        if (HeaderFields::sameName(name, "Set-Cookie")) self->_cookiesSet = true;
        // A final answer that announces more than may be taken ends here,
        // before any of its body is read.
        if (self->_options.maxBody && self->_status >= 200 && (self->_status < 300 || self->_status >= 400) &&
            HeaderFields::sameName(name, "Content-Length")) {
            unsigned long long length = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
            if (ec == std::errc() && end == value.data() + value.size() && length > self->_options.maxBody) {
                self->_tooLarge = true;
                return 0;
            }
        }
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
    auto now = std::chrono::steady_clock::now();
    if (dlNow != self->_lastDl || ulNow != self->_lastUl) {
        self->_lastDl = dlNow;
        self->_lastUl = ulNow;
        self->_lastActivity = now;
    }
    // The caller's stop comes first: a transfer stopped during a stall was
    // stopped, not timed out.
    if (self->_options.cancel && self->_options.cancel->load()) {
        self->_cancelled = true;
        return 1;
    }
    // A blocking transfer has no engine to look for stalls: curl asks here
    // at least once a second, bytes moving or not.
    if (self->stalled(now)) {
        self->_stalled = true;
        return 1;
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

std::string Transfer::serverText() const {
    const Url& url = _request.url();
    std::string server = url.scheme().value_or("") + "://" + url.host().value_or("");
    if (auto port = url.port()) server += ":" + std::to_string(*port);
    return server;
}

// A server that cannot be reached is named in the log with the reason, so a
// missing or mistyped address shows; the query is left out.
void Transfer::logUnreachable(const NetError& error, const char* detail) const {
    using Code = NetError::Code;
    if (error.code != Code::CannotConnect && error.code != Code::TimedOut && error.code != Code::SecureConnectionFailed)
        return;
    const Url& url = _request.url();
    std::string reason = detail && *detail ? detail : error.message;
    platform::base::logf("Network: cannot reach %@ (for %@): %@", serverText(), url.path().empty() ? "/" : url.path(),
                         reason);
}

// Stopped by its caller (a player's Done, a preview scrolled away): no fault
// of the server's.
void Transfer::logStopped() const {
    const Url& url = _request.url();
    platform::base::logf("Network: stopped the transfer from %@ (for %@)", serverText(),
                         url.path().empty() ? "/" : url.path());
}

TransferResult Transfer::finish(int code) {
    TransferResult result;
    auto c = static_cast<CURLcode>(code);
    if (_stalled && c == CURLE_ABORTED_BY_CALLBACK) c = CURLE_OPERATION_TIMEDOUT;
    if (c == CURLE_OK && !_tooLarge && !_sinkFailed) {
        emitHead();
        result.response = std::move(_head);
        if (_tooLarge) {
            result.error = tooLargeError();
            return result;
        }
        keepCookies();
        result.body = std::move(_body);
        return result;
    }
    result.response = _headEmitted ? std::move(_head) : takeResponse();
    if (_refusedRedirect) {
        result.error = NetError{NetError::Code::InsecureRedirect,
                                "refused the redirect from https to plain http: " + *_refusedRedirect};
        return result;
    }
    if (_tooLarge) {
        result.error = tooLargeError();
        return result;
    }
    if (_cancelled && c == CURLE_ABORTED_BY_CALLBACK) {
        result.error = NetError{NetError::Code::Cancelled, "cancelled"};
        logStopped();
        return result;
    }
    result.error = errorFor(c, _sinkFailed, _errorText.data());
    if (c == CURLE_OPERATION_TIMEDOUT && _options.stallTimeout > 0 && _options.totalTimeout <= 0)
        result.error->message = platform::base::format("no data moved for %g s", _options.stallTimeout);
    // Ended by the stall watch here, curl's own text ("Callback aborted") says nothing.
    logUnreachable(*result.error, _stalled ? nullptr : _errorText.data());
    return result;
}

NetError Transfer::tooLargeError() const {
    return {NetError::Code::BodyTooLarge,
            "the answer is larger than the " + std::to_string(_options.maxBody) + " bytes allowed"};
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
    // Forget this transfer's options and jar, keep the connection for the
    // next one.
    detachJar(easy);
    curl_easy_reset(easy);
    _easy = nullptr;
    return result;
}

}  // namespace platform::net::detail
