/*
 * Checks the queue and its requests by running downloads from the fixture's server into a folder
 * of the test's own. Each test registers answers, adds requests to a queue, calls go() and then
 * runs the main loop, where the progress and end calls are expected to reach the recording
 * delegates. The files, the recorded ends and the requests seen by the server are then compared.
 */
#include "platform/net/DownloadQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/net/DownloadRequest.h"
#include "platform/net/test/NetTestSupport.h"

using namespace platform::net;
using platform::base::RunLoop;
using tests::Answer;
namespace fs = std::filesystem;

namespace {

struct Progress : ProgressReceiver {
    std::vector<float> values;
    bool onMain = true;
    void setProgress(float p) override {
        // One call off the main thread turns this false for good, so a single check at the end
        // covers them all.
        onMain = onMain && platform::base::isMainThread();
        values.push_back(p);
    }
};

struct Observer : DownloadRequestDelegate {
    std::vector<std::string> ends;
    bool onMain = true;
    void requestFinished(const std::shared_ptr<DownloadRequest>& r) override {
        onMain = onMain && platform::base::isMainThread();
        ends.push_back("finished " + std::to_string(r->responseStatusCode()));
    }
    void requestFailed(const std::shared_ptr<DownloadRequest>& r) override {
        onMain = onMain && platform::base::isMainThread();
        ends.push_back(std::string("failed ") + codeName(r->error()->code));
    }
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct DownloadTest : tests::NetTest {
    const fs::path dir{env.file("downloads")};
    std::shared_ptr<Observer> observer = std::make_shared<Observer>();

    void SetUp() override { fs::create_directories(dir); }

    // Only prepares the request: it still has to be added to a queue. The shared observer collects
    // the ends of the requests made here.
    std::shared_ptr<DownloadRequest> request(const std::string& path, const std::string& file) {
        auto r = std::make_shared<DownloadRequest>(url(path));
        r->setDownloadDestinationPath((dir / file).string());
        r->setDelegate(observer);
        return r;
    }
    // Files in the folder, temporary ones included.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        // The directory is listed in no fixed order.
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST_F(DownloadTest, WritesTheFileAndReportsProgressInOrder) {
    std::string content;
    // Numbered lines make a lost or repeated piece show up in the comparison, and the size leaves
    // room for several progress steps.
    for (int i = 0; content.size() < 300000; ++i) content += "zip-bytes-" + std::to_string(i) + "\n";
    server.on("GET", "/content/7.zip", Answer::text(content));
    // The download goes through a redirect, so the status and progress must be those of the final
    // answer.
    server.on("GET", "/old/7.zip", Answer::redirect("/content/7.zip"));

    for (bool byBytes : {true, false}) {
        SCOPED_TRACE(byBytes ? "by bytes" : "by request");
        // The file of the first round would let the second pass without writing anything.
        fs::remove(dir / "7.zip");
        auto queue = DownloadQueue::create();
        queue->setShowAccurateProgress(byBytes);
        auto progress = std::make_shared<Progress>();
        auto r = request("/old/7.zip", "7.zip");
        r->setDownloadProgressDelegate(progress);
        queue->addOperation(r);
        queue->go();
        RunLoop::main().runOnce();

        EXPECT_EQ(observer->ends.back(), "finished 200");
        EXPECT_EQ(readFile(dir / "7.zip"), content);
        EXPECT_EQ(files(), std::vector<std::string>{"7.zip"});
        // front() and back() below need values, so the test stops here without them.
        ASSERT_GE(progress->values.size(), 2u);
        EXPECT_EQ(progress->values.front(), 0.0f);
        EXPECT_EQ(progress->values.back(), 1.0f);
        EXPECT_TRUE(std::is_sorted(progress->values.begin(), progress->values.end()));
        // With the order checked above, no equal neighbours means that the values strictly rise.
        EXPECT_EQ(std::adjacent_find(progress->values.begin(), progress->values.end()), progress->values.end());
        if (byBytes) EXPECT_GT(progress->values.size(), 3u);
        else EXPECT_EQ(progress->values.size(), 2u);
        EXPECT_TRUE(progress->onMain && observer->onMain);
        EXPECT_EQ(queue->requestsCount(), 0);
    }
}

TEST_F(DownloadTest, EndsOfADownload) {
    struct Case {
        const char* name;
        Answer answer;
        std::string end;
        bool fileKept;
    };
    Answer dropped;
    dropped.drop = true;
    // A body of 10000 bytes stopped after 2000 must count as a lost connection, not as a short
    // file.
    Answer cut = Answer::text(std::string(10000, 'c'));
    cut.cutAfter = 2000;
    Answer silent;
    silent.hang = true;
    Answer stallsMidway = Answer::text(std::string(10000, 's'));
    stallsMidway.cutAfter = 4000;
    stallsMidway.hang = true;
    const std::vector<Case> cases = {
        {"404 finishes with its status", Answer::text("no such product", 404), "finished 404", true},
        {"connection dropped", dropped, "failed connection lost", false},
        {"body cut short", cut, "failed connection lost", false},
        {"server silent", silent, "failed timed out", false},
        {"stall in the middle", stallsMidway, "failed timed out", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path gets a new answer in each round, and the expected ends hold only if the
        // latest one is served.
        server.on("GET", "/p.zip", c.answer);
        auto queue = DownloadQueue::create();
        auto r = request("/p.zip", "p.zip");
        // Only the stalling answers get the short limit: on a busy machine
        // the others may well stall longer than it before their first byte.
        r->setTimeOutSeconds(c.end == "failed timed out" ? 0.3 : 60);
        queue->addOperation(r);
        queue->go();
        RunLoop::main().runOnce();
        EXPECT_EQ(observer->ends.back(), c.end);
        // A failed download leaves nothing behind, not even its temporary file.
        EXPECT_EQ(files(), c.fileKept ? std::vector<std::string>{"p.zip"} : std::vector<std::string>{});
        EXPECT_EQ(RunLoop::main().outstandingWork(), 0);
        // The 404 case keeps its file, which would spoil the next round's listing. Removing a
        // missing file does nothing.
        fs::remove(dir / "p.zip");
    }
    // The observer lives through the whole test, so this also catches a request that ends twice.
    EXPECT_EQ(observer->ends.size(), cases.size());
}

TEST_F(DownloadTest, AFailedDownloadKeepsAnOlderFileUnderTheDestination) {
    {
        // The inner scope closes the stream, so the old content is written out before the download
        // starts.
        std::ofstream old(dir / "p.zip");
        old << "previous content";
    }
    Answer cut = Answer::text(std::string(10000, 'c'));
    cut.cutAfter = 2000;
    server.on("GET", "/p.zip", cut);
    auto queue = DownloadQueue::create();
    queue->addOperation(request("/p.zip", "p.zip"));
    queue->go();
    RunLoop::main().runOnce();
    EXPECT_EQ(observer->ends, std::vector<std::string>{"failed connection lost"});
    EXPECT_EQ(readFile(dir / "p.zip"), "previous content");
}

TEST_F(DownloadTest, QueueStartsSuspendedAndRunsAtMostFourAtOnce) {
    // Hold the first arrivals until four are in, and a little longer, so that
    // a fifth running download would be seen by the server.
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    server.on("GET", "/part", [&](const tests::RecordedRequest& r) {
        std::unique_lock lock(m);
        // The first four wait for each other for five seconds at most, so a queue that runs fewer
        // fails the count below instead of hanging.
        if (++arrived <= 4) {
            cv.notify_all();
            cv.wait_for(lock, std::chrono::seconds(5), [&] { return arrived >= 4; });
            // Sleeping with the mutex held would make the four pause one after another and keep
            // later handlers waiting.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return Answer::text("part " + r.query);
    });

    auto queue = DownloadQueue::create();
    EXPECT_TRUE(queue->isSuspended());
    for (int i = 0; i < 10; ++i) queue->addOperation(request("/part?" + std::to_string(i), std::to_string(i) + ".bin"));
    // Time passes before go(), so a request started too early would show at the server.
    RunLoop::main().advance(1.0);
    EXPECT_EQ(server.requests().size(), 0u);
    EXPECT_EQ(queue->requestsCount(), 10);

    queue->go();
    // go() fills the slots before it returns; the exact four relies on no end being handled before
    // the main loop runs.
    EXPECT_EQ(queue->runningCount(), 4);
    // Watches the queue without keeping it alive, to see below that it is gone once the last
    // download has ended.
    std::weak_ptr<DownloadQueue> watch = queue;
    queue.reset();  // running downloads keep their queue
    RunLoop::main().runOnce();

    EXPECT_EQ(server.maxConcurrentRequests(), 4);
    EXPECT_EQ(observer->ends.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(readFile(dir / (std::to_string(i) + ".bin")), "part " + std::to_string(i));
    // The first four added are the first four to run.
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 10u);
    std::vector<std::string> firstWave;
    for (std::size_t i = 0; i < 4; ++i) firstWave.push_back(seen[i].query);
    // The four run side by side, so they may reach the server in any order.
    std::sort(firstWave.begin(), firstWave.end());
    EXPECT_EQ(firstWave, (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_TRUE(watch.expired());
}

TEST_F(DownloadTest, SeveralQueuesRunSideBySide) {
    // Each answer waits until all six requests have arrived (or a generous
    // cap passes), so the count does not hang on how fast the machine is.
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
    server.on("GET", "/slow", [&](const tests::RecordedRequest&) {
        std::unique_lock lock(mutex);
        ++count;
        arrived.notify_all();
        arrived.wait_for(lock, std::chrono::seconds(10), [&] { return count >= 6; });
        return Answer::text("x");
    });
    std::vector<std::shared_ptr<DownloadQueue>> queues;
    // Two queues of three make six at once, more than one queue allows, which shows that the limit
    // of four is per queue.
    for (int q = 0; q < 2; ++q) {
        auto queue = DownloadQueue::create();
        for (int i = 0; i < 3; ++i) queue->addOperation(request("/slow", std::to_string(q) + "-" + std::to_string(i)));
        queue->go();
        queues.push_back(queue);
    }
    RunLoop::main().runOnce();
    EXPECT_EQ(server.maxConcurrentRequests(), 6);
    EXPECT_EQ(observer->ends.size(), 6u);
}

TEST_F(DownloadTest, ClearingTheSessionForgetsCookies) {
    Answer withCookie = Answer::text("a");
    withCookie.headers = {{"Set-Cookie", "auth=1; Path=/"}};
    server.on("GET", "/a", withCookie);
    server.on("GET", "/b", Answer::text("b"));
    // Each run uses a new queue, so a cookie that comes back cannot have been kept by the queue.
    auto run = [&](const char* path) {
        auto queue = DownloadQueue::create();
        queue->addOperation(request(path, "f"));
        queue->go();
        RunLoop::main().runOnce();
    };
    // /a sets the cookie, the first /b must send it back, and the second /b, after the clearing,
    // must not.
    run("/a");
    run("/b");
    DownloadRequest::clearSession();
    run("/b");
    auto b = server.requests("GET", "/b");
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].header("Cookie"), "auth=1");
    EXPECT_FALSE(b[1].header("Cookie"));
}
