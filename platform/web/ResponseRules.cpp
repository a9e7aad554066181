/*
 * Turns an engine's failure reason into an error code, and a paused response's headers into a
 * choice between showing and saving. The two functions share nothing and keep no state but
 * constant tables. The download choice asks the disposition first, then the type's family, then a
 * list of exact types; what none of them settles is saved.
 */
#include "platform/web/ResponseRules.h"

#include <map>
#include <string_view>

#include "platform/base/Strings.h"
#include "platform/web/PageReaders.h"

namespace platform::web {

using detail::str;

std::string codeOfReason(const std::string& reason) {
    // Built on the first call and only read afterwards; the lookup is exact, so case matters.
    static const std::map<std::string, std::string> codes = {
        {"Failed", "net::ERR_FAILED"},
        {"Aborted", "net::ERR_ABORTED"},
        {"TimedOut", "net::ERR_TIMED_OUT"},
        {"AccessDenied", "net::ERR_ACCESS_DENIED"},
        {"ConnectionClosed", "net::ERR_CONNECTION_CLOSED"},
        {"ConnectionReset", "net::ERR_CONNECTION_RESET"},
        {"ConnectionRefused", "net::ERR_CONNECTION_REFUSED"},
        {"ConnectionAborted", "net::ERR_CONNECTION_ABORTED"},
        {"ConnectionFailed", "net::ERR_CONNECTION_FAILED"},
        {"NameNotResolved", "net::ERR_NAME_NOT_RESOLVED"},
        {"InternetDisconnected", "net::ERR_INTERNET_DISCONNECTED"},
        {"AddressUnreachable", "net::ERR_ADDRESS_UNREACHABLE"},
        {"BlockedByClient", "net::ERR_BLOCKED_BY_CLIENT"},
        {"BlockedByResponse", "net::ERR_BLOCKED_BY_RESPONSE"},
    };
    auto it = codes.find(reason);
    return it != codes.end() ? it->second : "net::ERR_FAILED";
}

bool isDownload(const json::Value& p) {
    std::string type, disposition;
    if (auto* headers = p.member("responseHeaders"); headers && headers->array())
        for (auto& h : *headers->array()) {
            std::string name = base::toLower(str(h, "name"));
            if (name == "content-type") type = base::toLower(str(h, "value"));
            if (name == "content-disposition") disposition = base::toLower(str(h, "value"));
        }
    // Decided before the type, so even text/html is saved when sent as an attachment. Only the
    // start is compared, as parameters such as a file name may follow.
    if (base::trimWhitespace(disposition).rfind("attachment", 0) == 0) return true;
    // Drops the parameters: "text/calendar; charset=utf-8" becomes "text/calendar". Without a ';',
    // find gives npos and substr keeps the whole value.
    type = base::trimWhitespace(type.substr(0, type.find(';')));
    if (type.empty()) return false;  // the engine looks at the bytes
    auto starts = [&](const char* prefix) { return type.rfind(prefix, 0) == 0; };
    auto ends = [&](const char* suffix) {
        std::string_view t(type), x(suffix);
        return t.size() >= x.size() && t.substr(t.size() - x.size()) == x;
    };
    // Returns for the whole family, so text/csv must be singled out here; the list below never
    // sees it.
    if (starts("text/") || starts("image/") || starts("video/") || starts("audio/") || ends("+xml") || ends("+json"))
        return type == "text/csv" || type == "text/calendar";
    static const char* const shown[] = {"application/xhtml+xml", "application/xml", "application/json",
                                        "application/javascript", "application/ecmascript", "multipart/x-mixed-replace"};
    for (auto* s : shown)
        if (type == s) return false;
    return true;
}

}  // namespace platform::web
