/*
 * Loads addresses of a fake server through UrlConnection and checks what its delegate hears. A
 * Collector turns the callbacks into a short list of event names, and each test starts
 * connections, lets the main run loop turn once and then compares that list. The run loop has to
 * turn because callbacks come on the main thread, so none can arrive while a test is still setting
 * up. The cases cover complete answers, failures and cancelling.
 */
#include "platform/net/UrlConnection.h"

#include <vector>

#include "platform/net/test/NetTestSupport.h"
#include "platform/system/Settings.h"

using namespace platform::net;
using platform::base::RunLoop;
using tests::NetTest;
using tests::Answer;

namespace {

// Successive pieces of the body are noted as a single "data" event, so the expected list does not
// depend on how the network splits the body. The number of pieces and their joined bytes are kept
// apart from the list.
struct Collector : UrlConnectionDelegate {
    std::vector<std::string> events;
    std::string data;
    int pieces = 0;
    int status = 0;
    bool allOnMain = true;

    void connectionDidReceiveResponse(UrlConnection&, const Response& r) override {
        status = r.statusCode;
        note("response");
    }
    void connectionDidReceiveData(UrlConnection&, const std::string& piece) override {
        data += piece;
        ++pieces;
        if (events.empty() || events.back() != "data") note("data");
    }
    void connectionDidFinishLoading(UrlConnection&) override { note("finished"); }
    void connectionDidFailWithError(UrlConnection&, const NetError& e) override {
        note(std::string("failed: ") + codeName(e.code));
    }
    void note(std::string e) {
        allOnMain = allOnMain && platform::base::isMainThread();
        events.push_back(std::move(e));
    }
};

}  // namespace

TEST_F(NetTest, ConnectionDeliversPiecesInOrderThenTheEnd) {
    std::string body;
    // The numbers 0 to 3999 with their commas make 18890 bytes that differ along the way, so a
    // lost or swapped piece shows in the comparison. In chunks of 1000 bytes they go out as 19
    // chunks.
    for (int i = 0; i < 4000; ++i) body += std::to_string(i) + ",";
    Answer chunked = Answer::text(body);
    chunked.chunkSize = 1000;
    server.on("GET", "/icon.png", chunked);
    server.on("GET", "/missing.png", Answer::text("no icon", 404));

    for (const char* path : {"/icon.png", "/missing.png"}) {
        SCOPED_TRACE(path);
        auto collector = std::make_shared<Collector>();
        Request request(url(path));
        request.setTimeoutInterval(60);
        auto connection = UrlConnection::start(request, collector);
        RunLoop::main().runOnce();
        EXPECT_EQ(collector->events, (std::vector<std::string>{"response", "data", "finished"}));
        EXPECT_TRUE(collector->allOnMain);
        // An ended connection must have given back the work it counted on the run loop.
        EXPECT_EQ(RunLoop::main().outstandingWork(), 0);
        if (std::string(path) == "/icon.png") {
            EXPECT_EQ(collector->status, 200);
            EXPECT_EQ(collector->data, body);
            // Received pieces need not match the chunks sent, so the test asks only for more than
            // one.
            EXPECT_GT(collector->pieces, 1);
        } else {
            // Any status is an answer to a connection.
            EXPECT_EQ(collector->status, 404);
            EXPECT_EQ(collector->data, "no icon");
        }
    }
}

TEST_F(NetTest, ConnectionFailures) {
    struct Case {
        const char* name;
        std::string url;
        std::string event;
    };
    Answer big = Answer::text(std::string(5000, 'x'));
    big.chunkSize = 500;
    server.on("GET", "/big", big);
    // The limit lies between one chunk and the whole: 500 < 2000 < 5000. The load therefore starts
    // well and fails on the way.
    platform::system::Settings::set("net.maxBodyBytes", "2000");
    const std::vector<Case> cases = {
        {"refused", "http://127.0.0.1:" + std::to_string(tests::refusedPort()) + "/", "failed: cannot connect"},
        {"over the limit", server.url("/big"), "failed: body too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto collector = std::make_shared<Collector>();
        auto connection = UrlConnection::start(Request(*Url::parse(c.url)), collector);
        RunLoop::main().runOnce();
        ASSERT_FALSE(collector->events.empty());
        // A response and some data may come before the failure, so only the last event is
        // compared. The count below makes sure that the failure is told once.
        EXPECT_EQ(collector->events.back(), c.event);
        EXPECT_EQ(std::count(collector->events.begin(), collector->events.end(), c.event), 1);
    }
}

TEST_F(NetTest, CancelledConnectionSaysNothingMore) {
    Answer stalled = Answer::text(std::string(4000, 'p'));
    // The server sends 1000 of 4000 bytes and then goes silent, so neither connection can reach
    // its end without being cancelled.
    stalled.cutAfter = 1000;
    stalled.hang = true;
    server.on("GET", "/stall", stalled);
    auto collector = std::make_shared<Collector>();
    auto connection = UrlConnection::start(Request(url("/stall")), collector);
    // Cancel on the first piece, from inside the delegate's own callback.
    struct Canceller : Collector {
        void connectionDidReceiveData(UrlConnection& c, const std::string& piece) override {
            Collector::connectionDidReceiveData(c, piece);
            c.cancel();
        }
    };
    auto canceller = std::make_shared<Canceller>();
    auto second = UrlConnection::start(Request(url("/stall")), canceller);
    // This cancel comes before the run loop has turned, so even a response that is already waiting
    // must not be delivered.
    connection->cancel();
    RunLoop::main().runOnce();
    // Moving the clock on gives a late callback the chance to show itself before the lists are
    // checked.
    RunLoop::main().advance(1.0);
    EXPECT_TRUE(collector->events.empty());
    EXPECT_EQ(canceller->events, (std::vector<std::string>{"response", "data"}));
    EXPECT_EQ(RunLoop::main().outstandingWork(), 0);
}
