/*
 * Maps each transfer error code to a short fixed text; these are string literals, so a caller may
 * keep the pointer and must not free it.
 */
#include "platform/net/Response.h"

namespace platform::net {

const char* codeName(NetError::Code code) {
    // No default label, so compilers that warn about unhandled enumerators can flag a new code
    // without a text.
    switch (code) {
        case NetError::Code::BadUrl: return "bad URL";
        case NetError::Code::CannotConnect: return "cannot connect";
        case NetError::Code::TimedOut: return "timed out";
        case NetError::Code::ConnectionLost: return "connection lost";
        case NetError::Code::BodyTooLarge: return "body too large";
        case NetError::Code::TooManyRedirects: return "too many redirects";
        case NetError::Code::SecureConnectionFailed: return "secure connection failed";
        case NetError::Code::InsecureRedirect: return "insecure redirect";
        case NetError::Code::FileError: return "file error";
        case NetError::Code::Cancelled: return "cancelled";
        case NetError::Code::Other: return "other";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "other";
}

}  // namespace platform::net
