#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HeaderFields.h"
#include "platform/net/Url.h"

namespace platform::net {

// There is no HTTP cache here; the policy is kept only because callers set it.
enum class CachePolicy { UseProtocolCachePolicy, ReloadIgnoringLocalCacheData, ReturnCacheDataElseLoad };

// One HTTP request: URL, method (GET unless set), header fields, body and a
// time-out in seconds (the `net.timeout` setting unless set).
class Request {
public:
    explicit Request(Url url) : _url(std::move(url)) {}

    const Url& url() const { return _url; }

    const std::string& method() const { return _method; }
    void setMethod(std::string method) { _method = std::move(method); }

    const HeaderFields& headers() const { return _headers; }
    HeaderFields& headers() { return _headers; }
    void setHeader(std::string_view name, std::string_view value) { _headers.set(name, value); }
    std::optional<std::string> header(std::string_view name) const { return _headers.get(name); }

    const std::string& body() const { return _body; }
    void setBody(std::string body) { _body = std::move(body); }

    // The request's own time-out, if it has one.
    void setTimeoutInterval(double seconds) { _timeout = seconds; }
    // The time-out that applies: the request's own when it is positive, else
    // the `net.timeout` setting (held between a millisecond and a day).
    double effectiveTimeout() const;

    CachePolicy cachePolicy() const { return _cachePolicy; }
    void setCachePolicy(CachePolicy policy) { _cachePolicy = policy; }

private:
    Url _url;
    std::string _method = "GET";
    HeaderFields _headers;
    std::string _body;
    std::optional<double> _timeout;
    CachePolicy _cachePolicy = CachePolicy::UseProtocolCachePolicy;
};

// The largest body held in memory (the `net.maxBodyBytes` setting).
std::size_t maxBodyBytes();

}  // namespace platform::net
