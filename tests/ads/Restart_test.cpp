// What survives a restart of the process: the first-start marker and the
// cookie file. Each start is a real process on the same data folder.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include "platform/json/Reader.h"
#include "platform/system/Files.h"
#include "tests/ads/FakeAdServer.h"

// Starts the client several times as a real process on one temporary folder and checks what a
// later start finds there: the first-start marker and the stored cookies. start blocks until the
// child has ended, so the marker and the server's counts can be read right after it. Server and
// folder belong to the fixture, so state passes between the starts of one test but not between
// tests. This variable, which POSIX leaves to the program to declare, hands the test's environment
// on to the child.
extern char** environ;

using namespace tests;
using platform::system::Files;

namespace {

struct RestartTest : ::testing::Test {
    FakeAdServer server;
    platform::system::TemporaryFolder home{"ads-restart"};
    // Has to stay below home: members are initialised in the order of declaration, and the path is
    // built from home.
    std::string marker = Files::join(Files::join(home.path(), "Documents"), "zentrelDownload");

    // Runs one start of the client; its exit status.
    int start(const std::string& serverBase, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {ADS_START_PROBE, "--data-dir", home.path(), "--server", serverBase,
                                         "--set", "device.id=dev-1"};
        // Extra arguments come last and the probe applies them in order, so a second "--set
        // device.id=..." replaces the dev-1 above.
        args.insert(args.end(), extra.begin(), extra.end());
        // The pointers lead into the strings of args, so args must not change once this list is
        // filled. The closing null marks its end for posix_spawn.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal has no exit status; it gives -1, as a failed spawn does, so
        // neither can pass for a good start.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

}  // namespace

TEST_F(RestartTest, AnAcknowledgedFirstStartIsReportedOnce) {
    ASSERT_EQ(start(server.base()), 0);
    auto reports = server.received(FakeAdServer::kConfirmDownload);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].request.method, "GET");
    EXPECT_EQ(reports[0].request.path, "/ConfirmDownload.aspx");
    EXPECT_EQ(reports[0].request.query, "deviceId=dev-1&bundleId=com.vorl.gallery");
    ASSERT_TRUE(Files::exists(marker));
    // The marker is empty: that it exists is all it says.
    EXPECT_EQ(Files::read(marker), "");

    ASSERT_EQ(start(server.base()), 0);
    ASSERT_EQ(start(server.base()), 0);
    EXPECT_EQ(server.count(FakeAdServer::kConfirmDownload), 1u);
}

TEST_F(RestartTest, AnUnacknowledgedFirstStartIsReportedAgainAtTheNextStart) {
    // A 404 is no acknowledgement, so the marker must not be written and the next start has to
    // report again. The start itself still exits with 0.
    server.answer(FakeAdServer::kConfirmDownload, Answer::text("not found", 404));
    ASSERT_EQ(start(server.base()), 0);
    EXPECT_FALSE(Files::exists(marker));
    ASSERT_EQ(start(server.base()), 0);
    EXPECT_EQ(server.count(FakeAdServer::kConfirmDownload), 2u);
    EXPECT_FALSE(Files::exists(marker));

    ASSERT_EQ(start("http://127.0.0.1:9/"), 0);  // nothing listens there
    EXPECT_FALSE(Files::exists(marker));

    // An empty body is enough as acknowledgement.
    server.answer(FakeAdServer::kConfirmDownload, Answer::text(""));
    ASSERT_EQ(start(server.base()), 0);
    EXPECT_TRUE(Files::exists(marker));
}

// Threads racing to the first use share one service object, made once: one
// report goes out, not one per thread.
TEST_F(RestartTest, ThreadsStartingTheServiceAtOnceMakeItOnce) {
    // The 404 keeps the marker from being written. With a marker, a second service object could
    // find it and stay silent, and the count below would not give it away.
    server.answer(FakeAdServer::kConfirmDownload, Answer::text("not found", 404));
    // An exit status of 0 also says that all eight threads got the same object, since the probe
    // ends with 3 otherwise.
    ASSERT_EQ(start(server.base(), {"--threads", "8"}), 0);
    EXPECT_EQ(server.count(FakeAdServer::kConfirmDownload), 1u);
}

// The identifiers are escaped, so no identifier can add to the query.
TEST_F(RestartTest, TheIdentifiersInTheReportAreEscaped) {
    ASSERT_EQ(start(server.base(), {"--set", "device.id=a&bundleId=evil b"}), 0);
    auto reports = server.received(FakeAdServer::kConfirmDownload);
    ASSERT_EQ(reports.size(), 1u);
    // Decoded, the identifier comes back whole. In the raw query "&" became %26, "=" became %3D
    // and the space %20, so the only bundleId parameter is the real one.
    EXPECT_EQ(reports[0].request.queryParam("deviceId"), "a&bundleId=evil b");
    EXPECT_EQ(reports[0].request.query, "deviceId=a%26bundleId%3Devil%20b&bundleId=com.vorl.gallery");
}

TEST_F(RestartTest, ServerCookiesComeBackAfterARestart) {
    // Only the first start gets this answer. Of its two cookies "sid" must come back, while
    // "gone", with its expiry in 1994, must not.
    server.enqueue(FakeAdServer::kAdRequest,
                   Answer::json(R"({"cookie":[{"name":"sid","value":"s-1","expires":"Fri, 01 Jan 2027 00:00:00 GMT"},)"
                                R"({"name":"gone","value":"g","expires":"Tue, 15 Nov 1994 08:12:31 GMT"}]})"));
    ASSERT_EQ(start(server.base(), {"--ad-request"}), 0);
    ASSERT_EQ(start(server.base(), {"--ad-request"}), 0);
    auto requests = server.received(FakeAdServer::kAdRequest);
    ASSERT_EQ(requests.size(), 2u);
    // At the first start nothing was stored yet, and the request carries an empty array rather
    // than leaving the member out.
    EXPECT_EQ(*requests[0].member("cookie"), platform::json::Value(platform::json::Array{}));
    // Name and value go back to the server; the expiry date is not sent.
    EXPECT_EQ(*requests[1].member("cookie"),
              platform::json::Value(platform::json::Array{platform::json::Object{{"name", "sid"}, {"value", "s-1"}}}));
}
