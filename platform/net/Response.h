#pragma once
#include <optional>
#include <string>

#include "platform/net/HeaderFields.h"
#include "platform/net/Url.h"

namespace platform::net {

// The head of an HTTP answer (after any redirects that were followed).
struct Response {
    std::optional<Url> url;  // where the answer came from
    int statusCode = 0;
    HeaderFields headers;
    // The Content-Length of the answer, when it gave one.
    std::optional<long long> expectedContentLength;
};

// Why a transfer ended without an answer.
struct NetError {
    enum class Code {
        BadUrl,            // not an http or https URL with a host
        CannotConnect,     // refused, unreachable, unknown host
        TimedOut,          // the time-out (or, for downloads, the stall limit) passed
        ConnectionLost,    // closed early: no answer or a body cut short
        BodyTooLarge,      // over the in-memory limit
        TooManyRedirects,
        // The TLS handshake failed, or the server's certificate is not one
        // the trust store vouches for (or not for this host).
        SecureConnectionFailed,
        InsecureRedirect,  // an https answer redirected to plain http
        FileError,         // the download could not be written
        Cancelled,
        Other,
    };
    Code code = Code::Other;
    std::string message;
};

const char* codeName(NetError::Code code);

}  // namespace platform::net
