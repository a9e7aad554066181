#pragma once
// Internal to platform/net: one libcurl transfer, run either blocking on the
// calling thread or by the engine (curl multi).
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/Request.h"
#include "platform/net/Response.h"
#include "platform/net/TransferEngine.h"

namespace platform::net {
class CookieStore;
}

namespace platform::net::detail {

class CookieJar;

struct TransferResult {
    std::optional<NetError> error;
    Response response;
    std::string body;  // when the transfer collects its body
};

struct TransferOptions {
    CookieStore* cookies = nullptr;
    bool collectBody = true;
    // 0: no limit on the body (only for bodies that go to a file). An answer
    // that announces more fails before its body is read.
    std::size_t maxBody = 0;
    // Seconds without a byte moving before the transfer fails; 0 for none.
    double stallTimeout = 0;
    // Seconds for the whole transfer; 0 for none.
    double totalTimeout = 0;
    // Ends the transfer as cancelled once it holds true.
    const std::atomic<bool>* cancel = nullptr;
};

class Transfer {
public:
    Transfer(Request request, TransferOptions options);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Called on the performing thread (for the engine: the one driving curl).
    // onHead comes once, with the final answer's head, before the first piece
    // of body; onData returning false ends the transfer with a file error;
    // onDone comes once at the end (not after a cancel).
    std::function<void(const Response&)> onHead;
    std::function<bool(std::string_view)> onData;
    std::function<void(TransferResult&)> onDone;

    // Blocking, on the calling thread, reusing that thread's connections.
    TransferResult performBlocking();

private:
    // The engine drives a transfer through these.
    friend struct TransferEngine::Impl;
    bool prepare(void* easy);
    void* easy() const { return _easy; }
    void setEasy(void* easy) { _easy = easy; }
    TransferResult finish(int curlCode);
    void logUnreachable(const NetError& error, const char* detail) const;
    void logStopped() const;
    // "https://host:port", for the log.
    std::string serverText() const;
    TransferResult failBeforeStart();
    NetError tooLargeError() const;
    bool stalled(std::chrono::steady_clock::time_point now) const;
    // When the transfer will have stalled if nothing moves until then.
    std::chrono::steady_clock::time_point stallDeadline() const;
    const std::optional<NetError>& preError() const { return _preError; }

    static std::size_t headerCallback(char* data, std::size_t size, std::size_t n, void* self);
    static std::size_t writeCallback(char* data, std::size_t size, std::size_t n, void* self);
    static int progressCallback(void* self, long long dlTotal, long long dlNow, long long ulTotal, long long ulNow);
    bool leavesHttps(std::string_view location) const;
    void emitHead();
    // The cookie store takes what the answers taken so far changed in the
    // transfer's own jar.
    void keepCookies();
    // The answer's head as it stands; the header fields move into it.
    Response takeResponse();

    Request _request;
    TransferOptions _options;
    std::optional<NetError> _preError;
    // Authorities trusted besides the system's store (the net.extraCaFile setting).
    std::string _extraCaFile;
    void* _easy = nullptr;
    void* _headerList = nullptr;
    HeaderFields _headers;
    int _status = 0;  // of the answer whose head is being read
    std::optional<std::string> _refusedRedirect;
    std::array<char, 256> _errorText{};
    bool _headEmitted = false;
    Response _head;
    std::string _body;
    std::size_t _received = 0;
    bool _tooLarge = false;
    bool _sinkFailed = false;
    bool _stalled = false;    // ended by the stall limit
    bool _cancelled = false;  // ended by the cancel flag
    long long _lastDl = -1, _lastUl = -1;
    std::chrono::steady_clock::time_point _lastActivity;
    // The transfer's own cookies, and what of them the store has (curl's lines).
    std::unique_ptr<CookieJar> _jar;
    std::vector<std::string> _cookiesKept;
    bool _cookiesSet = false;  // an answer since the last keep had Set-Cookie
};

void ensureCurl();
// Lets go of the transfer's cookie jar, before the handle is reused and
// before the transfer (which owns the jar) goes.
void detachJar(void* easy);

}  // namespace platform::net::detail
