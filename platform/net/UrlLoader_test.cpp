/*
 * Checks the blocking loader against fake HTTP and HTTPS servers: which answers give a body, which
 * give an error, and what reaches the server. Most tests register an answer for a path, choose
 * time-out and size limit through the settings, send a request and compare body, status and error
 * code. The settings are read from shared state, so a test has to set them before it sends. Tables
 * of cases carry the variations, and the last tests add concurrent callers and certificate checks.
 */
#include "platform/net/UrlLoader.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/base/Log.h"
#include "platform/net/test/NetTestSupport.h"
#include "platform/system/Settings.h"

using namespace platform::net;
using tests::HttpsTest;
using tests::NetTest;
using tests::Answer;

namespace {

struct Outcome {
    const char* name;
    Answer answer;
    std::optional<std::string> body;  // none: no answer expected
    int status;                       // of the response (0 when none came)
    std::optional<NetError::Code> error;
};

// Sends the body in chunks of the given size, so that the size limit is also tested on an answer
// that arrives in parts.
Answer chunked(std::string body, std::size_t piece) {
    Answer a = Answer::text(std::move(body));
    a.chunkSize = piece;
    return a;
}

// Lets a table row adjust an answer within one expression. The answer is taken by value, so the
// change stays in that row, and the plain function pointer accepts only lambdas that capture
// nothing.
Answer with(Answer a, void (*change)(Answer&)) {
    change(a);
    return a;
}

std::vector<Outcome> outcomes() {
    // The length is given because of the zero byte inside: without it the string would end after
    // two bytes.
    const std::string bytes("\xff\xfe\x00\xc3(\x80", 6);
    return {
        {"200 with a body", Answer::text("hello"), "hello", 200, std::nullopt},
        {"200 without a body", Answer::text(""), "", 200, std::nullopt},
        {"302 is followed", with(Answer::redirect("/target"), [](Answer& a) { a.body = "see /target"; }), "landed",
         200, std::nullopt},
        {"302 without Location", Answer::text("moved", 302), "moved", 302, std::nullopt},
        {"404 without a body", Answer::text("", 404), "", 404, std::nullopt},
        {"404 with a body", Answer::text("no such page", 404), "no such page", 404, std::nullopt},
        {"500 with a body", Answer::text("server broke", 500), "server broke", 500, std::nullopt},
        {"chunked", chunked(std::string(10000, 'c'), 333), std::string(10000, 'c'), 200, std::nullopt},
        {"bytes that are not UTF-8", Answer::text(bytes), bytes, 200, std::nullopt},
        {"connection dropped", with(Answer(), [](Answer& a) { a.drop = true; }), std::nullopt, 0,
         NetError::Code::ConnectionLost},
        {"body cut short", with(Answer::text("0123456789"), [](Answer& a) { a.cutAfter = 4; }), std::nullopt, 200,
         NetError::Code::ConnectionLost},
        {"never answers", with(Answer(), [](Answer& a) { a.hang = true; }), std::nullopt, 0,
         NetError::Code::TimedOut},
        {"over the limit", Answer::text(std::string(5000, 'x')), std::nullopt, 200, NetError::Code::BodyTooLarge},
        {"over the limit, chunked", chunked(std::string(5000, 'x'), 700), std::nullopt, 200,
         NetError::Code::BodyTooLarge},
        // The limit is 1000 bytes: exactly that many are taken, one more is not.
        {"at the limit", Answer::text(std::string(1000, 'a')), std::string(1000, 'a'), 200, std::nullopt},
        {"at the limit, chunked", chunked(std::string(1000, 'a'), 300), std::string(1000, 'a'), 200, std::nullopt},
        {"one byte over the limit", Answer::text(std::string(1001, 'x')), std::nullopt, 200,
         NetError::Code::BodyTooLarge},
        {"one byte over the limit, chunked", chunked(std::string(1001, 'x'), 300), std::nullopt, 200,
         NetError::Code::BodyTooLarge},
    };
}

}  // namespace

TEST_F(NetTest, SynchronousRequestAnswersTheBodyForAnyStatus) {
    // The target is registered for GET only, while the cases are sent as POST. The row that
    // expects "landed" thus also shows that the followed request became a GET.
    server.on("GET", "/target", Answer::text("landed"));
    for (const auto& o : outcomes()) {
        SCOPED_TRACE(o.name);
        // Only the answer that never comes gets the short time-out: on a busy
        // machine the others may well take longer than it.
        platform::system::Settings::set("net.timeout", o.error == NetError::Code::TimedOut ? "0.3" : "60");
        // The small limit is chosen by the row's name, so a new row about the limit needs the word
        // "limit" in its name. The other rows need room for more than 1000 bytes, as the chunked
        // one has 10000.
        bool limited = std::string(o.name).find("limit") != std::string::npos;
        platform::system::Settings::set("net.maxBodyBytes", limited ? "1000" : "33554432");
        server.on("POST", "/case", o.answer);
        Request request(url("/case"));
        request.setMethod("POST");
        request.setBody("x=1");
        Response response;
        NetError error;
        auto body = UrlLoader::sendSynchronousRequest(request, &response, &error);
        // An empty body and no body are different results here: a 404 without a body must give "",
        // while a dropped connection must give none.
        EXPECT_EQ(body, o.body);
        // The status can be there although the load failed. A body cut after 4 of 10 bytes still
        // reports 200, while a dropped connection leaves 0.
        EXPECT_EQ(response.statusCode, o.status);
        if (o.error) {
            EXPECT_EQ(error.code, *o.error) << error.message;
        } else {
            ASSERT_TRUE(response.url);
            // The response names the address that finally answered. A registered 302 that ended in
            // 200 was followed, so the path is "/target"; the 302 without Location stays a 302 and
            // keeps "/case".
            EXPECT_EQ(response.url->path(), o.status == 200 && o.answer.status == 302 ? "/target" : "/case");
        }
    }
}

TEST_F(NetTest, SynchronousRequestSendsMethodHeadersAndBodyBytes) {
    server.on("PUT", "/form", Answer::text("ok"));
    Request request(*platform::net::Url::parse(server.url("/form?deviceId=ab%20c&bundleId=org.vorl")));
    request.setMethod("PUT");
    request.setHeader("Content-Type", "multipart/form-data; boundary=xyz");
    request.setHeader("X-Vorl", "1");
    // The explicit length keeps the bytes behind the embedded zero, which a plain C string would
    // lose.
    const std::string body("\r\n--xyz\r\n\x00\x89PNG\r\n--xyz--\r\n", 26);
    request.setBody(body);
    ASSERT_EQ(UrlLoader::sendSynchronousRequest(request), "ok");

    auto seen = server.last();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "PUT");
    EXPECT_EQ(seen->path, "/form");
    // The query must travel exactly as written, with its "%20" intact; only the lookup of a single
    // parameter decodes it to "ab c".
    EXPECT_EQ(seen->query, "deviceId=ab%20c&bundleId=org.vorl");
    EXPECT_EQ(seen->queryParam("deviceId"), "ab c");
    // Header names are compared without regard to case, so the lower-case lookup finds the header
    // set as "Content-Type".
    EXPECT_EQ(seen->header("content-type"), "multipart/form-data; boundary=xyz");
    EXPECT_EQ(seen->header("x-vorl"), "1");
    // With an Expect header a client may hold back the body until the server agrees to take it, so
    // none may be sent.
    EXPECT_FALSE(seen->header("Expect"));
    EXPECT_EQ(seen->body, body);
}

TEST_F(NetTest, SynchronousRequestFailsWithoutAServer) {
    struct Case {
        std::string url;
        NetError::Code code;
    };
    // The last two texts parse as URLs, so it is the loader that has to refuse them, one for its
    // scheme and one for having no scheme or host.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:" + std::to_string(tests::refusedPort()) + "/", NetError::Code::CannotConnect},
        {"ftp://127.0.0.1/file", NetError::Code::BadUrl},
        {"relative/only", NetError::Code::BadUrl},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        NetError error;
        Response response;
        EXPECT_FALSE(UrlLoader::sendSynchronousRequest(Request(*Url::parse(c.url)), &response, &error));
        EXPECT_EQ(error.code, c.code);
        // No server answered in these cases, so the status must stay 0.
        EXPECT_EQ(response.statusCode, 0);
    }
}

// The log names the server that could not be reached and why, without the query.
TEST_F(NetTest, AServerThatCannotBeReachedIsNamedInTheLogWithTheReason) {
    // The server is kept without a trailing slash because the log line is expected to show it that
    // way, with the path named separately.
    const std::string server = "http://127.0.0.1:" + std::to_string(tests::refusedPort());
    platform::base::Log::clear();
    EXPECT_FALSE(UrlLoader::sendSynchronousRequest(Request(*Url::parse(server + "/php/news.php?id=secret"))));
    // Without this flag the test would pass when no log line matched, since the checks in the loop
    // would never run.
    bool named = false;
    for (const auto& line : platform::base::Log::lines()) {
        if (line.find("Network: cannot reach " + server + " (for /php/news.php): ") == std::string::npos) continue;
        named = true;
        EXPECT_NE(line.find("onnect"), std::string::npos) << line;  // refused: "Couldn't connect", "Connection refused"
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
    EXPECT_TRUE(named);
}

TEST_F(NetTest, RequestTimeOutWinsOverTheSetting) {
    Answer slow;
    slow.delaySeconds = 0.3;
    slow.body = "late";
    server.on("GET", "/slow", slow);
    // The numbers are ordered 0.05 < 0.3 < 5 seconds. The request without its own time-out gives
    // up before the answer comes, and the patient one outlasts it.
    platform::system::Settings::set("net.timeout", "0.05");
    EXPECT_FALSE(UrlLoader::sendSynchronousRequest(Request(url("/slow"))));
    Request patient(url("/slow"));
    patient.setTimeoutInterval(5);
    EXPECT_EQ(UrlLoader::sendSynchronousRequest(patient), "late");
}

// Under the stall rule the time-out is the longest wait for a byte: an answer
// that trickles in steadily takes as long as it needs, one that stops fails;
// either ends at once, as cancelled, when its caller's flag is set.
TEST_F(NetTest, TheStallRuleLetsASteadyAnswerRunPastItsTimeOut) {
    Answer steady = Answer::text(std::string(2000, 's'));
    steady.trickleBytes = 200;
    steady.trickleSeconds = 0.1;  // a second in all
    server.on("GET", "/steady", steady);
    Answer stops = Answer::text(std::string(2000, 'x'));
    // A quarter of the body arrives and then nothing more, so this answer has to fail even under
    // the stall rule.
    stops.cutAfter = 500;
    stops.hang = true;
    server.on("GET", "/stops", stops);
    // The time-out lies between the gap and the whole: pieces come every 0.1 seconds, the full
    // answer takes about 1 second. At 0.4 seconds the total rule must fail and the stall rule must
    // not.
    platform::system::Settings::set("net.timeout", "0.4");
    using Rule = LoadOptions::Timeout;
    struct Case {
        const char* path;
        Rule rule;
        std::optional<NetError::Code> error;
        bool cancel = false;  // the flag is set while the answer comes in
    } cases[] = {
        {"/steady", Rule::Total, NetError::Code::TimedOut},
        {"/steady", Rule::Stall, std::nullopt},
        {"/stops", Rule::Stall, NetError::Code::TimedOut},
        {"/steady", Rule::Stall, NetError::Code::Cancelled, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.rule == Rule::Stall ? " stall" : " total") + (c.cancel ? " cancelled" : ""));
        std::atomic<bool> cancel{false};
        // The thread is started for every row, so that the join below needs no condition; in rows
        // without cancelling it returns at once.
        std::thread canceller([&] {
            if (!c.cancel) return;
            // After 200 milliseconds the steady answer is still on its way, and its gaps are too
            // short for a time-out, so only the flag can end it.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            cancel = true;
        });
        NetError error;
        auto body = UrlLoader::sendSynchronousRequest(Request(url(c.path)), nullptr, &error, {c.rule, &cancel});
        // The thread refers to this round's flag and case, so it must have ended before they go
        // out of scope.
        canceller.join();
        if (c.error) {
            EXPECT_FALSE(body);
            EXPECT_EQ(error.code, *c.error) << error.message;
        } else {
            EXPECT_EQ(body, std::string(2000, 's')) << error.message;
        }
    }
}

TEST_F(NetTest, DataFromUrlIsNothingOnAnErrorStatus) {
    server.on("GET", "/img", Answer::text("PNG"));
    server.on("GET", "/old", Answer::redirect("/img", 301));
    server.on("GET", "/missing", Answer::text("not here", 404));
    server.on("GET", "/broken", Answer::text("oops", 500));
    // This 302 has no Location and cannot be followed, so it counts as a status outside 2xx.
    server.on("GET", "/moved", Answer::text("moved", 302));
    EXPECT_EQ(UrlLoader::dataWithContentsOfUrl(url("/img")), "PNG");
    EXPECT_EQ(UrlLoader::dataWithContentsOfUrl(url("/old")), "PNG");
    EXPECT_FALSE(UrlLoader::dataWithContentsOfUrl(url("/missing")));
    EXPECT_FALSE(UrlLoader::dataWithContentsOfUrl(url("/broken")));
    EXPECT_FALSE(UrlLoader::dataWithContentsOfUrl(url("/moved")));
    EXPECT_FALSE(UrlLoader::dataWithContentsOfUrl(
        *Url::parse("http://127.0.0.1:" + std::to_string(tests::refusedPort()) + "/img")));
    // One request came directly and one through "/old". The load from the refused port asks for
    // the same path but never reaches this server.
    EXPECT_EQ(server.count("GET", "/img"), 2u);
}

TEST_F(NetTest, SynchronousRequestsFromManyThreadsKeepTheirAnswers) {
    // The answer repeats the query, so a reply handed to the wrong caller can be recognised.
    server.on("GET", "/echo", [](const tests::RecordedRequest& r) { return Answer::text("n=" + r.query); });
    std::vector<std::thread> threads;
    // All eight slots exist before the first thread starts, and a thread writes only to its own,
    // so no lock is needed.
    std::vector<std::string> answers(8);
    // The index is captured by value because the loop goes on changing it while the threads run.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                auto body = UrlLoader::sendSynchronousRequest(
                    Request(url("/echo?" + std::to_string(t) + "-" + std::to_string(i))));
                // A failed load leaves "?" in the text, so it breaks the comparison instead of
                // going unnoticed.
                answers[t] += body.value_or("?") + ";";
            }
        });
    for (auto& t : threads) t.join();
    for (int t = 0; t < 8; ++t) {
        std::string expected;
        // Requests of one thread follow one another, so their order is fixed: thread 3 must hold
        // "n=3-0;n=3-1;" and so on up to "n=3-4;".
        for (int i = 0; i < 5; ++i) expected += "n=" + std::to_string(t) + "-" + std::to_string(i) + ";";
        EXPECT_EQ(answers[t], expected);
    }
}

TEST_F(HttpsTest, HttpsAnswersOnlyFromACertificateTheTrustStoreVouchesFor) {
    // This certificate comes from the same authority as that of `secure` but names another host,
    // so the case fails on the name alone and not on trust.
    tests::FakeServer otherHost(authority.issue("DNS:other.example"));
    struct Case {
        const char* name;
        tests::FakeServer& server;
        bool trusted;
        std::optional<NetError::Code> error;
    };
    const std::vector<Case> cases = {
        {"issued by a trusted authority", secure, true, std::nullopt},
        {"the authority not trusted: the system's store alone", secure, false, NetError::Code::SecureConnectionFailed},
        {"self-signed", selfSigned, true, NetError::Code::SecureConnectionFailed},
        {"issued for another host", otherHost, true, NetError::Code::SecureConnectionFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::system::Settings::set("net.extraCaFile", c.trusted ? authority.certificateFile() : "");
        // `secure` serves two rows. The request recorded in the first would otherwise break the
        // check in the second that nothing was sent.
        c.server.clearRequests();
        c.server.on("POST", "/form", [](const tests::RecordedRequest& r) { return Answer::text("got " + r.body); });
        Request request(at(c.server, "/form"));
        request.setMethod("POST");
        request.setBody("x=1");
        Response response;
        NetError error;
        auto body = UrlLoader::sendSynchronousRequest(request, &response, &error);
        if (c.error) {
            EXPECT_FALSE(body);
            EXPECT_EQ(error.code, *c.error) << error.message;
            // The message must speak of the certificate, so that a connection that failed for
            // another reason does not pass as a rejected one.
            EXPECT_NE(error.message.find("certificate"), std::string::npos) << error.message;
            EXPECT_EQ(response.statusCode, 0);
            EXPECT_TRUE(c.server.requests().empty()) << "nothing is sent before the server is verified";
        } else {
            EXPECT_EQ(body, "got x=1") << error.message;
            EXPECT_EQ(response.statusCode, 200);
            ASSERT_TRUE(response.url);
            EXPECT_EQ(response.url->scheme(), "https");
        }
    }
}
