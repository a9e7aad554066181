/*
 * These tests exercise the shared picture cache, both directly and through the request queue that
 * fills it over HTTP. Local URLs, the memory budget and the disk file checks mostly use the cache
 * alone, while transfers, failures and suspension run against a fake server. Network callbacks
 * arrive only after the test moves time on and lays out, so that pair of calls stands before each
 * check of a transfer's result. Removing pictures from memory alone is how a test forces the next
 * answer to come from disk.
 */
#include "platform/toolkit/ImageCache.h"

#include <sys/stat.h>

#include "platform/system/Settings.h"
#include "platform/toolkit/RequestQueue.h"
#include "platform/toolkit/test/ToolkitTestSupport.h"
#include "tests/support/FakeServer.h"

namespace platform::toolkit {
namespace {

using tests::ToolkitTest;
namespace fs = std::filesystem;

// Returned as a string because server answers and storeData both take their bytes that way.
std::string pngBytes(int w, int h, uint8_t level) {
    auto bytes = tests::solidImage(w, h, level)->encodePNG();
    return std::string(bytes.begin(), bytes.end());
}

class ImageCacheTest : public ToolkitTest {
protected:
    // The same process-wide objects that the toolkit uses, so a picture the queue loads can be
    // looked up here.
    ImageCache& cache = ImageCache::shared();
    RequestQueue& queue = RequestQueue::main();
};

TEST_F(ImageCacheTest, BundleURLsReadApplicationAndToolkitPictures) {
    writeResource("10001.jpg", 320, 480, 200);
    writeResource(std::string(kToolkitBundleName) + "/images/photoDefault.png", 32, 32, 90);
    // The last two URLs reach one file by its short name and by its full path in the bundle. The
    // cache is keyed by the URL text, so the third is still unread after the second was loaded.
    for (auto url : {"bundle://10001.jpg", "bundle://photoDefault.png", "bundle://Toolkit.bundle/images/photoDefault.png"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(cache.hasImageForURL(url)) << "a file counts once read";
        auto image = cache.imageForURL(url);
        ASSERT_TRUE(image);
        EXPECT_TRUE(cache.hasImageForURL(url));
        // Compares pointers: a second decode would give an equal picture but another object.
        EXPECT_EQ(cache.imageForURL(url), image) << "the second answer comes from memory";
    }
    EXPECT_EQ(cache.imageForURL("bundle://10001.jpg")->pixelWidth(), 320);
    EXPECT_EQ(cache.imageForURL("bundle://photoDefault.png")->pixelAt(5, 5).r, 90);
    // Names that do not exist or climb out of the bundle give nothing.
    fs::create_directories(root / "secret");
    // The picture really exists, so the climbing URLs below fail because of their path and not
    // because the file is missing.
    ASSERT_TRUE(tests::solidImage(4, 4, 1)->writePNG(root / "secret" / "x.png"));
    // In turn: no such file, a climb through "..", an absolute path after the scheme, and an empty
    // name.
    for (auto url : {"bundle://missing.jpg", "bundle://../secret/x.png", "bundle:///etc/hostname", "bundle://"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(cache.imageForURL(url));
    }
    // documents:// reads the Documents folder.
    fs::create_directories(root / "Documents");
    ASSERT_TRUE(tests::solidImage(8, 8, 33)->writePNG(root / "Documents" / "saved.png"));
    ASSERT_TRUE(cache.imageForURL("documents://saved.png"));
    EXPECT_FALSE(cache.imageForURL("documents://../secret/x.png"));
}

TEST_F(ImageCacheTest, TheQueuesRecordKeepsTheLatestRequests) {
    writeResource("1.jpg", 8, 8, 10);
    writeResource("2.jpg", 8, 8, 20);
    constexpr int kLoads = 5000;
    for (int i = 0; i < kLoads; ++i) queue.loadImage(i % 2 ? "bundle://2.jpg" : "bundle://1.jpg", {});
    auto records = queue.records();
    // The exact limit is left open: of 5000 loads, at least 100 and fewer than 2500 records must
    // remain.
    EXPECT_LT(records.size(), std::size_t(kLoads / 2));
    EXPECT_GE(records.size(), 100u);
    // The last index, 4999, is odd, so the newest record is for 2.jpg, which has been in memory
    // since the second load.
    EXPECT_EQ(records.back().url, "bundle://2.jpg");
    EXPECT_EQ(records.back().from, RequestQueue::Record::From::Memory);
}

TEST_F(ImageCacheTest, MemoryStaysWithinItsBudgetDroppingTheLeastRecentlyUsed) {
    // 40,000 bytes a picture, so the budget below is 120,000 and holds exactly three.
    const std::size_t one = 100 * 100 * 4;
    cache.setMaxBytes(3 * one);
    for (int i = 0; i < 3; ++i) cache.storeImage(tests::solidImage(100, 100, i), "mem://" + std::to_string(i));
    EXPECT_EQ(cache.totalBytes(), 3 * one);
    cache.imageForURL("mem://0");  // used: now the newest
    // The order from newest to oldest is now 0, 2, 1. A fourth picture brings the total to
    // 160,000, so 1 leaves and the total is 120,000 again.
    cache.storeImage(tests::solidImage(100, 100, 9), "mem://3");
    EXPECT_EQ(cache.totalBytes(), 3 * one);
    EXPECT_TRUE(cache.inMemory("mem://0"));
    EXPECT_FALSE(cache.inMemory("mem://1")) << "the least recently used went";
    EXPECT_TRUE(cache.inMemory("mem://2"));
    EXPECT_TRUE(cache.inMemory("mem://3"));
    // Replacing an entry does not count it twice.
    cache.storeImage(tests::solidImage(100, 100, 7), "mem://3");
    // Were the old cost still counted, the total would reach 160,000 and push out another picture.
    EXPECT_EQ(cache.totalBytes(), 3 * one);
    // Shrinking the budget evicts at once; the newest picture stays even alone over it.
    cache.setMaxBytes(one / 2);
    // The budget is now 20,000, less than the 40,000 of a single picture.
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_TRUE(cache.inMemory("mem://3"));

    // Paging through many pictures keeps the budget too.
    cache.setMaxBytes(5 * 320 * 480 * 4);
    for (int i = 0; i < 40; ++i) {
        writeResource(std::to_string(i) + ".jpg", 320, 480, static_cast<uint8_t>(i));
        ASSERT_TRUE(cache.imageForURL("bundle://" + std::to_string(i) + ".jpg"));
        ASSERT_LE(cache.totalBytes(), cache.maxBytes());
    }
    // The budget of 3,072,000 holds five pictures of 614,400 each. With the fifth the total would
    // be 3,112,000 because of the small picture left from before, so that one goes first.
    EXPECT_EQ(cache.count(), 5u);
}

TEST_F(ImageCacheTest, HTTPPicturesComeThroughTheQueueAndAreKeptOnDisk) {
    tests::FakeServer server;
    server.on("GET", "/a.png", tests::answer(200, pngBytes(20, 10, 120), "image/png"));
    std::string url = server.url("/a.png");
    ImageRef got;
    auto request = queue.loadImage(url, [&](const ImageRef& image) { got = image; });
    // A request object comes back only while an answer is outstanding; a cached picture gives
    // none, as the reload below shows.
    EXPECT_TRUE(request) << "a transfer is under way";
    EXPECT_FALSE(got);
    advance(0);
    layOut();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->pixelWidth(), 20);
    EXPECT_TRUE(cache.inMemory(url));
    EXPECT_TRUE(fs::exists(cache.diskPathForURL(url)));

    // From disk after memory is gone; the server is not asked again.
    cache.removeAll(false);
    EXPECT_TRUE(cache.hasImageForURL(url, true));
    // Without the disk, a picture that is only in a file does not count as cached.
    EXPECT_FALSE(cache.hasImageForURL(url, false));
    ImageRef again;
    // The callback has already run when loadImage returns, so no time needs to pass before the
    // check.
    EXPECT_FALSE(queue.loadImage(url, [&](const ImageRef& image) { again = image; }));
    ASSERT_TRUE(again);
    EXPECT_EQ(server.count("GET", "/a.png"), 1u);

    // Two requests of one URL share one transfer.
    server.on("GET", "/b.png", tests::answer(200, pngBytes(4, 4, 1), "image/png"));
    int answers = 0;
    queue.loadImage(server.url("/b.png"), [&](const ImageRef&) { ++answers; });
    queue.loadImage(server.url("/b.png"), [&](const ImageRef&) { ++answers; });
    advance(0);
    layOut();
    // Both callers hear the result, though the server was asked once.
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(server.count("GET", "/b.png"), 1u);
}

TEST_F(ImageCacheTest, FailuresLeaveNoImage) {
    tests::FakeServer server;
    server.on("GET", "/404.png", tests::answer(404, "not here", "text/plain"));
    server.on("GET", "/text.png", tests::answer(200, "this is no picture", "image/png"));
    // The lambda is called on the spot, only to adjust the answer before it is registered.
    server.on("GET", "/cut.png", [&] {
        auto a = tests::answer(200, pngBytes(50, 50, 3), "image/png");
        // A PNG's signature and header chunk take 33 bytes, so a picture cut at 40 has a valid
        // size but no complete pixel data.
        a.cutAfter = 40;
        return a;
    }());
    std::vector<std::string> urls = {server.url("/404.png"), server.url("/text.png"), server.url("/cut.png"),
                                     "http://127.0.0.1:1/refused.png", "bundle://nothing.png"};
    for (auto& url : urls) {
        SCOPED_TRACE(url);
        bool loaded = false;
        std::optional<Error> error;
        queue.loadImage(url, [&](const ImageRef&) { loaded = true; }, [&](const Error& e) { error = e; });
        advance(0);
        layOut();
        EXPECT_FALSE(loaded);
        // Must stop the test when there is no error, because the next line reads its description.
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->description.empty());
        EXPECT_FALSE(cache.inMemory(url));
        // Covers the disk too: a body that came with status 200 but is no picture must not be left
        // in a file.
        EXPECT_FALSE(cache.hasImageForURL(url, true));
    }
    // Cache only: no transfer starts for what is not cached.
    bool failed = false;
    // The last argument forbids a transfer, and the failure is reported before the call returns.
    queue.loadImage(server.url("/never.png"), {}, [&](const Error&) { failed = true; }, false);
    EXPECT_TRUE(failed);
    EXPECT_EQ(server.count("GET", "/never.png"), 0u);

    // A damaged file in the disk cache is no picture: cache only fails without a transfer, and the file goes.
    std::string damaged = server.url("/damaged.png");
    // storeData writes any bytes without decoding them, so the damage shows only when the file is
    // read.
    cache.storeData("not a picture", damaged);
    ASSERT_TRUE(cache.hasImageForURL(damaged, true));
    failed = false;
    queue.loadImage(damaged, {}, [&](const Error&) { failed = true; }, false);
    EXPECT_TRUE(failed);
    EXPECT_EQ(server.count("GET", "/damaged.png"), 0u);
    // This question looks only for the file, so a no means that the file itself is gone.
    EXPECT_FALSE(cache.hasImageForURL(damaged, true));
}

// The disk cache is read only as a regular file no longer than a picture may
// be: a FIFO or an oversized file in its place is no picture, and nothing blocks.
TEST_F(ImageCacheTest, TheDiskCacheReadsOnlyRegularFilesWithinThePictureCap) {
    const std::string small = pngBytes(4, 4, 9);
    // The cap equals the small picture's size exactly, which also checks that a file of just that
    // length is still read.
    system::Settings::set("image.maxFileBytes", std::to_string(small.size()));
    const std::string within = "http://127.0.0.1:1/within.png", larger = "http://127.0.0.1:1/larger.png",
                      fifo = "http://127.0.0.1:1/fifo.png";
    cache.storeData(small, within);
    // The cap applies to reading; storeData itself writes a file of any length.
    cache.storeData(pngBytes(40, 40, 9), larger);
    // Opening a FIFO to read normally waits for a writer, and there is none, so a plain open would
    // hang the test. The stores above have already created the cache folder that it is placed in.
    ASSERT_EQ(::mkfifo(cache.diskPathForURL(fifo).c_str(), 0600), 0);
    struct Case {
        const std::string& url;
        bool read;
    } cases[] = {{within, true}, {larger, false}, {fifo, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // With memory emptied, each answer has to come from the disk file.
        cache.removeAll(false);
        EXPECT_EQ(cache.imageForURL(c.url, true) != nullptr, c.read);
    }
}

TEST_F(ImageCacheTest, SuspendedQueueStartsAndDeliversNothingUntilResumed) {
    tests::FakeServer server;
    server.on("GET", "/s.png", tests::answer(200, pngBytes(4, 4, 1), "image/png"));
    queue.setSuspended(true);
    bool loaded = false;
    auto request = queue.loadImage(server.url("/s.png"), [&](const ImageRef&) { loaded = true; });
    advance(1.0);
    layOut();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(server.count("GET", "/s.png"), 0u);
    // The request waits in the queue and counts as pending although the server has not been asked.
    EXPECT_EQ(queue.pendingTransfers(), 1);
    queue.setSuspended(false);
    advance(0);
    layOut();
    EXPECT_TRUE(loaded);

    // A cancelled request hears nothing, and one cancelled before it started is not fetched.
    queue.setSuspended(true);
    bool heard = false;
    auto cancelled = queue.loadImage(server.url("/c.png"), [&](const ImageRef&) { heard = true; },
                                     [&](const Error&) { heard = true; });
    ASSERT_TRUE(cancelled);
    // Cancelled while the queue is suspended, so its transfer has not begun when the queue
    // resumes.
    cancelled->cancel();
    queue.setSuspended(false);
    advance(0);
    layOut();
    // Cancelling is not reported as a failure either: neither callback runs.
    EXPECT_FALSE(heard);
    EXPECT_EQ(server.count("GET", "/c.png"), 0u);

    auto records = queue.records();
    ASSERT_GE(records.size(), 2u);
    // Records run from oldest to newest, so the first request made is at index 0.
    EXPECT_EQ(records[0].url, server.url("/s.png"));
    EXPECT_EQ(records[0].from, RequestQueue::Record::From::Network);
}

}  // namespace
}  // namespace platform::toolkit
