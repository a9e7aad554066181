#include "platform/web/ResponseRules.h"

#include <gtest/gtest.h>

#include "platform/json/Reader.h"

namespace platform::web {
namespace {

// Each reason the answer stage names has the engine's own code; any other
// reads as a plain failure.
TEST(ResponseRulesTest, EachReasonHasTheEnginesCode) {
    struct Case {
        const char* reason;
        const char* code;
    } cases[] = {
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
        {"SomethingNew", "net::ERR_FAILED"},
        {"", "net::ERR_FAILED"},
        {"connectionrefused", "net::ERR_FAILED"},  // the engine's names are matched exactly
    };
    for (auto& c : cases) EXPECT_EQ(codeOfReason(c.reason), c.code) << c.reason;
}

// An answer is saved as a file when it says it is an attachment, or when its
// type is none that the engine shows. Every branch of the rule has a row.
TEST(ResponseRulesTest, AnAnswerIsADownloadByItsDispositionOrItsType) {
    struct Case {
        const char* headers;  // the paused response's headers, as JSON
        bool download;
    } cases[] = {
        // No headers, or none that tell: the engine looks at the bytes.
        {"{}", false},
        {"[]", false},
        {R"([{"name": "X-Other", "value": "application/zip"}])", false},
        {R"([{"name": "Content-Type", "value": ""}])", false},
        {R"([{"name": "Content-Type", "value": " ; charset=utf-8"}])", false},
        // An attachment, whatever its type, and the header's name in any case.
        {R"([{"name": "Content-Disposition", "value": "attachment; filename=a.html"},
             {"name": "Content-Type", "value": "text/html"}])", true},
        {R"([{"name": "content-disposition", "value": "  ATTACHMENT"}])", true},
        {R"([{"name": "Content-Disposition", "value": "inline"}, {"name": "Content-Type", "value": "text/html"}])", false},
        // Text, pictures, sound and film are shown, but for a table and a calendar.
        {R"([{"name": "Content-Type", "value": "text/html; charset=utf-8"}])", false},
        {R"([{"name": "CONTENT-TYPE", "value": "Text/Plain"}])", false},
        {R"([{"name": "Content-Type", "value": "text/csv"}])", true},
        {R"([{"name": "Content-Type", "value": "text/calendar; charset=utf-8"}])", true},
        {R"([{"name": "Content-Type", "value": "image/png"}])", false},
        {R"([{"name": "Content-Type", "value": "video/mp4"}])", false},
        {R"([{"name": "Content-Type", "value": "audio/mpeg"}])", false},
        {R"([{"name": "Content-Type", "value": "application/rss+xml"}])", false},
        {R"([{"name": "Content-Type", "value": "application/ld+json"}])", false},
        // The application types the engine shows; any other is saved.
        {R"([{"name": "Content-Type", "value": "application/xhtml+xml"}])", false},
        {R"([{"name": "Content-Type", "value": "application/xml"}])", false},
        {R"([{"name": "Content-Type", "value": "application/json"}])", false},
        {R"([{"name": "Content-Type", "value": "application/javascript"}])", false},
        {R"([{"name": "Content-Type", "value": "application/ecmascript"}])", false},
        {R"([{"name": "Content-Type", "value": "multipart/x-mixed-replace; boundary=x"}])", false},
        {R"([{"name": "Content-Type", "value": "application/zip"}])", true},
        {R"([{"name": "Content-Type", "value": "application/octet-stream"}])", true},
        {R"([{"name": "Content-Type", "value": "application/pdf"}])", true},
        // The last header of a name is the one that counts.
        {R"([{"name": "Content-Type", "value": "application/zip"}, {"name": "Content-Type", "value": "text/html"}])", false},
    };
    for (auto& c : cases) {
        auto headers = json::Reader::parse(c.headers);
        ASSERT_TRUE(headers) << c.headers;
        json::Value response(json::Object{{"responseHeaders", *headers}});
        EXPECT_EQ(isDownload(response), c.download) << c.headers;
    }
}

}  // namespace
}  // namespace platform::web
