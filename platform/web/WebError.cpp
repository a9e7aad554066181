/*
 * Puts error codes and the engine's load failures into words. A plain code gets its one fixed text
 * from messageOf, while loadFailed looks up the first word of the engine's text in a table and
 * puts the whole text in parentheses after the words found. The first matching row wins, so the
 * order of the table matters. Failures from loadFailed and notShown carry the code LoadFailed,
 * whatever the words say.
 */
#include "platform/web/WebError.h"

#include <string_view>

namespace platform::web {

const char* messageOf(WebError::Code code) {
    using Code = WebError::Code;
    // There is no default case, so a compiler that warns of unhandled enumerators points out a new
    // code without a text.
    switch (code) {
        case Code::Cancelled: return "the load was cancelled";
        case Code::BadUrl: return "the address is not a valid URL";
        case Code::UnsupportedUrl: return "only http and https addresses load";
        case Code::EngineNotFound: return "the web engine was not found (set web.engine to its program)";
        case Code::EngineNotStarted: return "the web engine could not be started";
        case Code::EngineEnded: return "the web engine ended";
        case Code::NotAnswering: return "the web engine did not answer";
        case Code::TimedOut: return "the web engine did not answer in time";
        case Code::CommandFailed: return "the web engine refused the command";
        case Code::LoadFailed: return "the page could not be loaded";
        case Code::RendererEnded: return "the page's renderer ended";
        case Code::ScriptFailed: return "the script failed";
        case Code::NoPage: return "no page is open";
    }
    // Reached by a value that is none of the enumerators. The call goes one level deep, as
    // LoadFailed has its own case above.
    return messageOf(WebError::Code::LoadFailed);
}

WebError WebError::of(Code code) { return WebError{code, messageOf(code)}; }

namespace {

// The engine's common load failures in words; a code ending in '*' stands for
// every code it begins.
struct Reason {
    std::string_view code;
    const char* words;
};
// A narrower family must stand before a wider one that covers it:
// net::ERR_SSL_CLIENT_AUTH_CERT_NEEDED begins with both net::ERR_SSL_CLIENT_AUTH_ and
// net::ERR_SSL_, and gets the certificate request's words because that row comes first.
constexpr Reason kReasons[] = {
    // A stopped or replaced load, a 204, a redirect to another scheme: no renderer ended.
    {"net::ERR_ABORTED", "the load was stopped before the page came"},
    {"net::ERR_INVALID_AUTH_CREDENTIALS", "the page needs a sign-in, which this view does not offer"},
    {"net::ERR_UNEXPECTED_PROXY_AUTH", "a proxy asks for a sign-in, which this view does not offer"},
    {"net::ERR_PROXY_AUTH_*", "a proxy asks for a sign-in, which this view does not offer"},
    {"net::ERR_SSL_CLIENT_AUTH_*", "the server asks for a certificate of the user's, which this view does not offer"},
    {"net::ERR_CONNECTION_REFUSED", "the server refused the connection"},
    {"net::ERR_NAME_NOT_RESOLVED", "the server's name is not known"},
    {"net::ERR_NAME_RESOLUTION_FAILED", "the server's name could not be looked up"},
    {"net::ERR_CONNECTION_TIMED_OUT", "the server did not answer in time"},
    {"net::ERR_TIMED_OUT", "the server did not answer in time"},
    {"net::ERR_CONNECTION_RESET", "the connection to the server was reset"},
    {"net::ERR_CONNECTION_CLOSED", "the server closed the connection"},
    {"net::ERR_EMPTY_RESPONSE", "the server sent no answer"},
    {"net::ERR_CONNECTION_FAILED", "the connection to the server failed"},
    {"net::ERR_ADDRESS_UNREACHABLE", "the server cannot be reached"},
    {"net::ERR_INTERNET_DISCONNECTED", "there is no network connection"},
    {"net::ERR_NETWORK_CHANGED", "the network changed during the load"},
    {"net::ERR_CERT_*", "the server's certificate is not trusted"},
    {"net::ERR_SSL_*", "the secure connection to the server failed"},
    {"net::ERR_TOO_MANY_REDIRECTS", "the page redirects too many times"},
    {"net::ERR_UNSAFE_PORT", "the address's port is not allowed"},
    {"net::ERR_INVALID_URL", "the address is not a valid URL"},
    {"net::ERR_INVALID_RESPONSE", "the server's answer was not understood"},
    {"net::ERR_BLOCKED_BY_CLIENT", "the page was blocked"},
    {"net::ERR_INSUFFICIENT_RESOURCES", "the page needed more than the engine could give"},
    {"net::ERR_OUT_OF_MEMORY", "the page needed more memory than there is"},
};

}  // namespace

WebError WebError::notShown(const std::string& what) {
    // With "a PDF file" the message reads "the document cannot be shown here (a PDF file)".
    return WebError{Code::LoadFailed, "the document cannot be shown here (" + what + ")"};
}

WebError WebError::loadFailed(const std::string& engineText) {
    // Without a text from the engine the plain message stands alone, with no empty parentheses
    // after it.
    if (engineText.empty()) return of(Code::LoadFailed);
    // The engine's code is its first word; what follows (why it blocked) stays.
    std::string_view text = engineText;
    // From "net::ERR_BLOCKED_BY_CLIENT, inspector" this takes "net::ERR_BLOCKED_BY_CLIENT". With
    // no space or comma the find gives npos, and substr then takes the whole text.
    std::string_view code = text.substr(0, text.find_first_of(" ,"));
    for (auto& r : kReasons) {
        // back() needs a code that is not empty, so each row of the table must have one.
        bool family = r.code.back() == '*';
        std::string_view stem = family ? r.code.substr(0, r.code.size() - 1) : r.code;
        // A family compares just the length of its stem: "net::ERR_CERT_DATE_INVALID" is cut to
        // the 14 characters of "net::ERR_CERT_" and matches. A code shorter than the stem is left
        // whole by substr and does not match. Other rows must equal the whole code.
        if (family ? code.substr(0, stem.size()) == stem : code == stem)
            return WebError{Code::LoadFailed, std::string(r.words) + " (" + engineText + ")"};
    }
    // A code the table does not know still reaches the reader, in the parentheses.
    return WebError{Code::LoadFailed, std::string(messageOf(Code::LoadFailed)) + " (" + engineText + ")"};
}

}  // namespace platform::web
