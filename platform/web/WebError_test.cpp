/*
 * Checks the wording of load failures by running a table of engine texts through
 * WebError::loadFailed and comparing the code and the full message of each result.
 */
#include "platform/web/WebError.h"

#include <gtest/gtest.h>

namespace platform::web {
namespace {

// A person reads what happened in words; the engine's code follows for the
// one who looks further. Families of codes share their words.
TEST(WebErrorTest, ALoadFailureSaysWhatHappenedWithTheEnginesCodeAfterIt) {
    // The rows cover the ways through the lookup: exact codes, families, a narrow family that a
    // wider one also covers (SSL_CLIENT_AUTH before SSL), a code followed by a comma and more
    // text, an unknown code, and an empty text, which gets no parentheses.
    struct Case {
        const char* engine;
        const char* message;
    } cases[] = {
        {"net::ERR_CONNECTION_REFUSED", "the server refused the connection (net::ERR_CONNECTION_REFUSED)"},
        {"net::ERR_NAME_NOT_RESOLVED", "the server's name is not known (net::ERR_NAME_NOT_RESOLVED)"},
        {"net::ERR_CONNECTION_TIMED_OUT", "the server did not answer in time (net::ERR_CONNECTION_TIMED_OUT)"},
        {"net::ERR_ABORTED", "the load was stopped before the page came (net::ERR_ABORTED)"},
        {"net::ERR_INVALID_AUTH_CREDENTIALS",
         "the page needs a sign-in, which this view does not offer (net::ERR_INVALID_AUTH_CREDENTIALS)"},
        {"net::ERR_SSL_CLIENT_AUTH_CERT_NEEDED", "the server asks for a certificate of the user's, which this view does "
                                                 "not offer (net::ERR_SSL_CLIENT_AUTH_CERT_NEEDED)"},
        {"net::ERR_SSL_PROTOCOL_ERROR", "the secure connection to the server failed (net::ERR_SSL_PROTOCOL_ERROR)"},
        {"net::ERR_CERT_AUTHORITY_INVALID", "the server's certificate is not trusted (net::ERR_CERT_AUTHORITY_INVALID)"},
        {"net::ERR_CERT_DATE_INVALID", "the server's certificate is not trusted (net::ERR_CERT_DATE_INVALID)"},
        {"net::ERR_BLOCKED_BY_CLIENT, inspector", "the page was blocked (net::ERR_BLOCKED_BY_CLIENT, inspector)"},
        {"net::ERR_SOMETHING_NEW", "the page could not be loaded (net::ERR_SOMETHING_NEW)"},
        {"", "the page could not be loaded"},
    };
    for (auto& c : cases) {
        // Names the engine's text in a failure report, since every row fails at the same lines.
        SCOPED_TRACE(c.engine);
        auto error = WebError::loadFailed(c.engine);
        // EXPECT rather than ASSERT, so one wrong row does not hide the results of those after it.
        EXPECT_EQ(error.code, WebError::Code::LoadFailed);
        EXPECT_EQ(error.message, c.message);
    }
}

}  // namespace
}  // namespace platform::web
