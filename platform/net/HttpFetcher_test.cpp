/*
 * Tests the fetcher against local HTTP and HTTPS servers, covering callbacks, cookies, threads,
 * the virtual clock and redirects. A typical test registers answers, begins a fetch with a
 * Recorder, turns the main run loop and then compares what was recorded with what the server saw.
 * Nothing is delivered until the loop runs, so a test must turn it before looking at the calls.
 */
#include "platform/net/HttpFetcher.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/net/CookieStore.h"
#include "platform/net/test/NetTestSupport.h"
#include "platform/system/Settings.h"

using namespace platform::net;
using platform::base::RunLoop;
using tests::HttpsTest;
using tests::NetTest;
using tests::Answer;

namespace {

// Every callback the fetcher made, with the thread it came on.
struct Recorder : HttpFetcherDelegate {
    struct Call {
        std::string kind;
        int status = 0;
        std::string data;
        std::optional<NetError::Code> error;
        bool onMain = false;
        // Read from the fetcher inside the callback, which shows that the caller's object is still
        // attached then and that the fetcher's lock is not held.
        std::any userData;
    };
    std::vector<Call> calls;

    void fetcherFinishedWithData(HttpFetcher& f, const std::string& data) override {
        // The status comes from the fetcher, not from an argument, so this also checks that the
        // response is stored before the callback runs.
        calls.push_back({"finished", f.statusCode(), data, std::nullopt, platform::base::isMainThread(), f.userData()});
    }
    void fetcherFailedWithStatusData(HttpFetcher& f, int status, const std::string& data) override {
        calls.push_back({"status", status, data, std::nullopt, platform::base::isMainThread(), f.userData()});
    }
    void fetcherFailedWithNetworkError(HttpFetcher& f, const NetError& e) override {
        // Status 0 and the empty data are fixed here, not reported by the fetcher; the "network"
        // rows of the tables match them.
        calls.push_back({"network", 0, "", e.code, platform::base::isMainThread(), f.userData()});
    }
};

// Lets a table row adjust one field of an answer in place; the answer is taken by value, so the
// caller's own stays as it was.
Answer changed(Answer a, void (*change)(Answer&)) {
    change(a);
    return a;
}

}  // namespace

TEST_F(NetTest, FetcherCallsExactlyOneCallbackOnTheMainThread) {
    struct Case {
        const char* name;
        Answer answer;
        std::string kind;
        int status;
        std::string data;
        std::optional<NetError::Code> error;
    };
    // Registered for GET only, while the cases send POST: the "302 followed" row gets "landed"
    // only if the redirect turns the request into a GET.
    server.on("GET", "/target", Answer::text("landed"));
    const std::vector<Case> cases = {
        {"200", Answer::text("{\"data\":[]}"), "finished", 200, "{\"data\":[]}", std::nullopt},
        {"204", Answer::text("", 204), "finished", 204, "", std::nullopt},
        {"302 followed", Answer::redirect("/target"), "finished", 200, "landed", std::nullopt},
        {"302 not followed", Answer::text("moved", 302), "status", 302, "moved", std::nullopt},
        {"404 without body", Answer::text("", 404), "status", 404, "", std::nullopt},
        {"500 with body", Answer::text("broken", 500), "status", 500, "broken", std::nullopt},
        {"dropped", changed(Answer(), [](Answer& a) { a.drop = true; }), "network", 0, "",
         NetError::Code::ConnectionLost},
        {"cut short", changed(Answer::text("0123456789"), [](Answer& a) { a.cutAfter = 3; }), "network", 0, "",
         NetError::Code::ConnectionLost},
        {"never answers", changed(Answer(), [](Answer& a) { a.hang = true; }), "network", 0, "",
         NetError::Code::TimedOut},
        {"over the limit", Answer::text(std::string(3000, 'x')), "network", 0, "", NetError::Code::BodyTooLarge},
    };
    // Between the bodies of the table: the 3000-byte answer goes over 2000, and the others stay
    // far below it.
    platform::system::Settings::set("net.maxBodyBytes", "2000");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the answer that never comes gets the short time-out: on a busy
        // machine the others may well take longer than it.
        platform::system::Settings::set("net.timeout", c.error == NetError::Code::TimedOut ? "0.3" : "60");
        // The same path gets a new answer on each turn, so one request shape is tried against
        // every outcome.
        server.on("POST", "/Services/PubAd.svc/GetSingleAdPlacement", c.answer);
        Request request(url("/Services/PubAd.svc/GetSingleAdPlacement"));
        request.setHeader("Content-Type", "text/json");
        auto fetcher = HttpFetcher::fetcherWithRequest(request);
        fetcher->setPostData("{\"data\":{}}");
        fetcher->setUserData(std::string(c.name));
        auto recorder = std::make_shared<Recorder>();
        fetcher->beginFetchWithDelegate(recorder);
        EXPECT_TRUE(fetcher->isFetching());
        EXPECT_TRUE(recorder->calls.empty());  // only ever from the run loop

        RunLoop::main().runOnce();
        // Gives a stray second callback a chance to arrive before the calls are counted.
        RunLoop::main().advance(1.0);
        // Has to stop the test on failure, since calls[0] is read next.
        ASSERT_EQ(recorder->calls.size(), 1u);
        const auto& call = recorder->calls[0];
        EXPECT_EQ(call.kind, c.kind);
        EXPECT_EQ(call.status, c.status);
        EXPECT_EQ(call.data, c.data);
        EXPECT_EQ(call.error, c.error);
        EXPECT_TRUE(call.onMain);
        EXPECT_EQ(std::any_cast<std::string>(call.userData), c.name);
        EXPECT_FALSE(fetcher->isFetching());
        // Holds for failures as well as successes: an end of any kind must give up its work token.
        EXPECT_EQ(RunLoop::main().outstandingWork(), 0);
    }
    // The first request recorded belongs to the first row. It shows that the post data went out
    // and that setPostData left the caller's Content-Type alone.
    auto sent = server.requests("POST", "/Services/PubAd.svc/GetSingleAdPlacement");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].body, "{\"data\":{}}");
    EXPECT_EQ(sent[0].header("Content-Type"), "text/json");
}

TEST_F(NetTest, FetcherReportsARefusedConnection) {
    auto fetcher = HttpFetcher::fetcherWithRequest(
        Request(*Url::parse("http://127.0.0.1:" + std::to_string(tests::refusedPort()) + "/")));
    auto recorder = std::make_shared<Recorder>();
    fetcher->beginFetchWithDelegate(recorder);
    // One turn is enough for the whole fetch, because the loop waits for outstanding work.
    RunLoop::main().runOnce();
    ASSERT_EQ(recorder->calls.size(), 1u);
    // A connection never made is told apart from one that broke, which the table above expects as
    // ConnectionLost.
    EXPECT_EQ(recorder->calls[0].error, NetError::Code::CannotConnect);
}

TEST_F(NetTest, CookiesOfOneAnswerGoBackFromAnyFetcher) {
    Answer setCookie = Answer::text("set");
    // Two separate Set-Cookie fields, of which the second is limited to /Services: Track should
    // get both cookies, /other only the session.
    setCookie.headers = {{"Set-Cookie", "session=abc123; Path=/"}, {"Set-Cookie", "zone=z9; Path=/Services"}};
    server.on("POST", "/Services/PubAd.svc/GetSingleAdPlacement", setCookie);
    server.on("POST", "/Services/PubAd.svc/Track", Answer::text("ok"));
    server.on("GET", "/other", Answer::text("ok"));

    auto run = [&](const std::string& method, const std::string& path) {
        Request request(url(path));
        auto fetcher = HttpFetcher::fetcherWithRequest(request);
        if (method == "POST") fetcher->setPostData("{}");
        int ends = 0;
        // `ends` is captured by reference, so the fetch has to end within the runOnce below. The
        // failure callbacks are null, so a failed fetch leaves it at 0 and fails the check.
        fetcher->beginFetch({[&](HttpFetcher&, const std::string&) { ++ends; }, nullptr, nullptr});
        RunLoop::main().runOnce();
        EXPECT_EQ(ends, 1);
    };
    run("POST", "/Services/PubAd.svc/GetSingleAdPlacement");
    run("POST", "/Services/PubAd.svc/Track");
    run("GET", "/other");

    auto track = server.requests("POST", "/Services/PubAd.svc/Track");
    ASSERT_EQ(track.size(), 1u);
    auto cookie = track[0].header("Cookie").value_or("");
    // Searched for rather than compared whole, so the order of the two cookies doesn't matter
    // here.
    EXPECT_NE(cookie.find("session=abc123"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("zone=z9"), std::string::npos) << cookie;
    // Path rules still apply.
    EXPECT_EQ(server.requests("GET", "/other")[0].header("Cookie"), "session=abc123");
    EXPECT_EQ(CookieStore::fetcherStore().value("session"), "abc123");

    CookieStore::fetcherStore().clear();
    run("GET", "/other");
    // The second request to /other, sent after the store was emptied, must carry no Cookie header
    // at all.
    EXPECT_FALSE(server.requests("GET", "/other")[1].header("Cookie"));
}

// What a refused answer sets is not stored, while an answer that is taken,
// a redirect on the way included, sets and removes cookies as before.
TEST_F(NetTest, CookiesOfARefusedAnswerAreNotStored) {
    auto withCookies = [](Answer a, std::vector<std::string> cookies) {
        for (auto& c : cookies) a.headers.emplace_back("Set-Cookie", std::move(c));
        return a;
    };
    Answer flood = Answer::text("too many");
    // Adds up to more than 300 kB of header, which the transfer is expected to refuse as
    // ConnectionLost before any of it reaches the store.
    for (int i = 0; i < 10000; ++i) flood.headers.emplace_back("Set-Cookie", "flood" + std::to_string(i) + "=x; Path=/");
    server.on("GET", "/other", Answer::text("ok"));
    // Max-Age=0 deletes a cookie, so this answer stores one and removes the "old" that /seed sets.
    server.on("GET", "/kept", withCookies(Answer::text("kept"), {"kept=1; Path=/", "old=gone; Path=/; Max-Age=0"}));
    server.on("GET", "/hop", withCookies(Answer::redirect("/cut"), {"hop=1; Path=/"}));
    // Breaks off after 3 of 10 bytes. "kept=2" would overwrite the stored "kept=1" if a refused
    // answer's cookies got through, so a changed value is caught as well as a new name.
    server.on("GET", "/cut", changed(withCookies(Answer::text("0123456789"), {"cut=1; Path=/", "kept=2; Path=/"}),
                                     [](Answer& a) { a.cutAfter = 3; }));
    server.on("GET", "/large", withCookies(Answer::text(std::string(3000, 'x')), {"large=1; Path=/"}));
    server.on("GET", "/flood", flood);
    platform::system::Settings::set("net.maxBodyBytes", "2000");

    auto fetch = [&](const std::string& path) {
        auto recorder = std::make_shared<Recorder>();
        // No variable holds the fetcher; the reference that start captures keeps it alive until
        // its end is delivered.
        HttpFetcher::fetcherWithRequest(Request(url(path)))->beginFetchWithDelegate(recorder);
        RunLoop::main().runOnce();
        EXPECT_EQ(recorder->calls.size(), 1u) << path;
        // The check above doesn't stop the test, so an empty list yields a blank call instead of
        // an invalid index.
        return recorder->calls.empty() ? Recorder::Call{} : recorder->calls[0];
    };
    auto sentLast = [&] {
        auto sent = server.requests("GET", "/other");
        return sent.empty() ? std::string() : sent.back().header("Cookie").value_or("");
    };
    auto names = [] {
        std::vector<std::string> out;
        for (const auto& c : CookieStore::fetcherStore().cookies()) out.push_back(c.name + "=" + c.value);
        // Sorted so that comparisons don't depend on the order in which the store keeps cookies.
        std::sort(out.begin(), out.end());
        return out;
    };

    CookieStore::fetcherStore().clear();
    server.on("GET", "/seed", withCookies(Answer::text("seed"), {"old=here; Path=/"}));
    EXPECT_EQ(fetch("/seed").kind, "finished");
    EXPECT_EQ(fetch("/kept").kind, "finished");
    // "old" was stored by /seed and is gone again, so an accepted answer both sets and removes.
    EXPECT_EQ(names(), (std::vector<std::string>{"kept=1"}));

    // /hop has to come last: its redirect leaves hop=1 in the store, which would then show up in
    // the requests of any path after it.
    const std::vector<std::pair<std::string, NetError::Code>> refused = {
        {"/flood", NetError::Code::ConnectionLost},
        {"/large", NetError::Code::BodyTooLarge},
        {"/hop", NetError::Code::ConnectionLost},
    };
    for (const auto& [path, code] : refused) {
        SCOPED_TRACE(path);
        EXPECT_EQ(fetch(path).error, code);
        // An ordinary request afterwards shows what would really be sent, not just what the store
        // lists.
        fetch("/other");
        EXPECT_EQ(sentLast(), path == "/hop" ? "kept=1; hop=1" : "kept=1");
    }
    // The redirect's own answer was taken; the one it led to was refused.
    EXPECT_EQ(names(), (std::vector<std::string>{"hop=1", "kept=1"}));
    // /cut is reached only through /hop, and a single request shows that the broken answer was not
    // tried again.
    EXPECT_EQ(server.requests("GET", "/cut").size(), 1u);
}

TEST_F(NetTest, FetcherBegunOnAnotherThreadStillEndsOnTheMainThread) {
    server.on("GET", "/icon", Answer::text("png"));
    std::vector<std::shared_ptr<Recorder>> recorders;
    std::vector<std::thread> threads;
    // All recorders exist before the first thread starts, so the threads only read a vector that
    // no longer grows.
    for (int i = 0; i < 16; ++i) recorders.push_back(std::make_shared<Recorder>());
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            auto fetcher = HttpFetcher::fetcherWithRequest(Request(url("/icon")));
            // The index travels as user data, so each recorder can be checked for having received
            // its own fetch and not a neighbour's.
            fetcher->setUserData(i);
            fetcher->beginFetchWithDelegate(recorders[i]);
        });
    // After the joins every fetch has begun and holds its token, so a single turn of the loop
    // waits for all 16.
    for (auto& t : threads) t.join();
    RunLoop::main().runOnce();
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(recorders[i]->calls.size(), 1u);
        EXPECT_TRUE(recorders[i]->calls[0].onMain);
        EXPECT_EQ(std::any_cast<int>(recorders[i]->calls[0].userData), i);
    }
}

TEST_F(NetTest, VirtualClockWaitsForAFetchInFlight) {
    Answer slow = Answer::text("late");
    // A delay in real time, which the virtual clock doesn't measure; the timer below is due at
    // virtual second 1.0.
    slow.delaySeconds = 0.1;
    server.on("GET", "/slow", slow);
    std::vector<std::string> order;
    // A value the clock can't give, so a callback that never ran is not mistaken for one at 0.0.
    double answeredAt = -1;
    platform::base::Timer::schedule(1.0, false, [&] { order.push_back("timer"); });
    auto fetcher = HttpFetcher::fetcherWithRequest(Request(url("/slow")));
    fetcher->beginFetch({[&](HttpFetcher&, const std::string& data) {
                             order.push_back(data);
                             answeredAt = platform::base::Clock::monotonicSeconds();
                         },
                         nullptr, nullptr});
    // Asks for two virtual seconds at once. The clock has to stand still at 0.0 until the answer
    // is in, which puts "late" before "timer" although the timer was scheduled first.
    RunLoop::main().advance(2.0);
    EXPECT_EQ(order, (std::vector<std::string>{"late", "timer"}));
    EXPECT_EQ(answeredAt, 0.0);
}

TEST_F(NetTest, FetcherDropsTheEndWhenTheDelegateIsGone) {
    server.on("GET", "/x", Answer::text("x"));
    auto recorder = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> watch = recorder;
    auto fetcher = HttpFetcher::fetcherWithRequest(Request(url("/x")));
    fetcher->beginFetchWithDelegate(recorder);
    fetcher->beginFetchWithDelegate(recorder);  // a second begin is ignored
    recorder.reset();
    // Proves that neither begin kept a strong reference to the delegate.
    EXPECT_TRUE(watch.expired());
    RunLoop::main().runOnce();
    // The token is given up even though nobody was there to be told.
    EXPECT_EQ(RunLoop::main().outstandingWork(), 0);
    // One request on the server shows that the second begin sent nothing.
    EXPECT_EQ(server.count("GET", "/x"), 1u);
}

TEST_F(HttpsTest, RedirectsMayGoToHttpsButNeverFromHttpsToHttp) {
    // Needed before any https fetch; without it the certificate would be refused and no redirect
    // would be seen.
    trustAuthority();
    secure.on("GET", "/page", Answer::text("secure page"));
    server.on("GET", "/page", Answer::text("plain page"));
    server.on("GET", "/to-https", Answer::redirect(secure.url("/page")));
    secure.on("GET", "/moved", Answer::redirect(secure.url("/page"), 301));
    secure.on("GET", "/moved-relative", Answer::redirect("/page", 307));
    secure.on("GET", "/to-http", Answer::redirect(server.url("/page")));
    secure.on("GET", "/to-HTTP", Answer::redirect("HTTP" + server.url("/page").substr(4), 303));
    // Goes http, https, http. The start was plain, yet the last step still leaves https and must
    // be refused, so each hop is judged by itself.
    server.on("GET", "/round-trip", Answer::redirect(secure.url("/to-http")));
    struct Case {
        std::string url;
        std::string kind;
        std::string data;
    };
    const std::vector<Case> cases = {
        {server.url("/to-https"), "finished", "secure page"},
        {secure.url("/moved"), "finished", "secure page"},
        {secure.url("/moved-relative"), "finished", "secure page"},
        {secure.url("/to-http"), "network", ""},
        {secure.url("/to-HTTP"), "network", ""},
        {server.url("/round-trip"), "network", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto recorder = std::make_shared<Recorder>();
        auto fetcher = HttpFetcher::fetcherWithRequest(Request(*Url::parse(c.url)));
        fetcher->beginFetchWithDelegate(recorder);
        RunLoop::main().runOnce();
        ASSERT_EQ(recorder->calls.size(), 1u);
        EXPECT_EQ(recorder->calls[0].kind, c.kind);
        EXPECT_EQ(recorder->calls[0].data, c.data);
        EXPECT_TRUE(recorder->calls[0].onMain);
        // The failure still leaves a response behind: that of the https answer that redirected,
        // with its 3xx status.
        if (c.kind == "network") {
            EXPECT_EQ(recorder->calls[0].error, NetError::Code::InsecureRedirect);
            EXPECT_EQ(fetcher->response().url->scheme(), "https") << "the answer that redirected";
            EXPECT_GE(fetcher->statusCode(), 300);
        }
    }
    EXPECT_EQ(server.count("GET", "/page"), 0u) << "the plain address is never asked";
    // One for each of the three cases that finish.
    EXPECT_EQ(secure.count("GET", "/page"), 3u);
}
