// The product step end to end on loopback: the handle URL, the store request,
// the download with its progress, the unpacking into Documents and the
// notices, against a fake store server serving real zip archives.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"
#include "store/VDFullScreenView.h"
#include "store/VDObserver.h"
#include "store/VDRProductsHolder.h"
#include "store/VDRProductsRequestManager.h"
#include "store/Vendra.h"
#include "tests/store/StoreTestSupport.h"

using tests::Answer;
using tests::RecordingDelegate;
using tests::StoreTest;
using tests::treeOf;
using tests::writeFile;
using tests::ZipBuilder;

namespace {

using Road = std::vector<std::string>;
// The notices expected for one product, without its progress, which the delegate returns
// separately. The last step present shows how far the product came.
const Road kDelivered = {"downloadStarted", "decompressionStarted", "productDelivered"};
const Road kDownloadFailed = {"downloadStarted", "downloadFailed"};
// "decompressionStarted" here means that the download was complete and that the archive itself was
// refused.
const Road kUnpackingFailed = {"downloadStarted", "decompressionStarted", "downloadFailed"};
// Failed before any download: the store's answer was an error, could not be read or held no usable
// address.
const Road kNoDownload = {"downloadFailed"};

// Works on its own copy, so the answer passed in can be reused. The header is appended and does
// not replace one of the same name.
Answer withHeader(Answer answer, std::string name, std::string value) {
    answer.headers.emplace_back(std::move(name), std::move(value));
    return answer;
}

// Starts each test with files already in Documents, so that comparing the whole tree before and
// after shows both what a product wrote and what it must leave alone.
struct RoadTest : StoreTest {
    std::shared_ptr<RecordingDelegate> delegate;

    void SetUp() override {
        StoreTest::SetUp();
        delegate = registerDelegate();
        // What the phone held before: older content and the system's own files.
        writeFile(inDocuments("levels/one.txt"), "old level one");
        // No archive in these tests holds this path, so it must come through each delivery and
        // each failure unchanged.
        writeFile(inDocuments("keep.txt"), "untouched");
        // A system file that an archive may not replace: the "cookies" case below packs the same
        // name and is refused.
        writeFile(inDocuments("zentrel.cookies"), "cookies");
        writeFile(inDocuments("vdr/downloads"), "history bytes");
    }
    // Tells whether the URL was accepted, not how the product ended. The work goes on afterwards,
    // so notices and files are to be checked after settle().
    bool handle(const std::string& id) { return Vendra::handleUrl(platform::net::Url::parse(handleUrlFor(id))); }
    // Temporary archives left in the temporary folder.
    static std::vector<std::string> leftoverArchives() {
        std::vector<std::string> found;
        for (const auto& [path, bytes] : treeOf(platform::system::Home::tmp()))
            if (path.find(".zip") != std::string::npos) found.push_back(path);
        return found;
    }
};

}  // namespace

TEST_F(RoadTest, AnAcceptedUrlEndsWithTheContentUnpackedIntoDocuments) {
    std::string big = tests::noise(300000);
    // "levels/" has an entry of its own, while "levels/extra/" and "art/" appear just as parts of
    // file paths, so unpacking has to create those two itself.
    server.productWithArchive("level-pack.1", ZipBuilder()
                                                  .folder("levels/")
                                                  .file("levels/one.txt", "new level one")
                                                  .file("levels/extra/two.txt", "level two")
                                                  .file("art/big.bin", big, 0)
                                                  .bytes());
    // Replaces the product's answer from the call above with one that also has a name; the archive
    // stays served at the same address. In the reverse order the title would be lost.
    server.productWithContent("level-pack.1", server.server().url("/content/level-pack.1.zip"), "Level Pack");
    auto before = treeOf(documents());

    ASSERT_TRUE(handle("level-pack.1"));
    settle();

    // One accepted URL makes exactly one product request, and its body is compared as text, so
    // even an added space would fail.
    auto asked = server.contentRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].request.method, "POST");
    EXPECT_EQ(asked[0].request.header("Content-Type"), "text/json");
    EXPECT_EQ(asked[0].request.body, R"({"productId":"level-pack.1"})");
    EXPECT_EQ(server.archiveRequests("level-pack.1.zip"), 1u);

    EXPECT_EQ(delegate->road("level-pack.1"), kDelivered);
    // Delegates may touch state that belongs to the main thread, so progress notices have to
    // arrive there as well as the first and last ones.
    for (const auto& n : delegate->notices()) EXPECT_TRUE(n.onMainThread) << n.what;
    auto progress = delegate->progress("level-pack.1");
    // At least the 0 at the start and the 1 at the end; how many come between is left open.
    // is_sorted accepts equal neighbours, so progress may repeat a value but not fall.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_FLOAT_EQ(progress.front(), 0.0f);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Every progress notice comes between the start and the unpacking.
    auto notices = delegate->notices();
    EXPECT_EQ(notices.front().what, "downloadStarted");
    // The last notice is "productDelivered". With "downloadStarted" first and this one second to
    // last, the progress notices can only lie between them.
    EXPECT_EQ(notices[notices.size() - 2].what, "decompressionStarted");

    // Built from the earlier tree plus the changes, so any other difference fails too. Folders are
    // listed with a trailing slash and no content; "levels/" was there before and needs no line.
    auto expected = before;
    expected["levels/one.txt"] = "new level one";
    expected["levels/extra/"] = "";
    expected["levels/extra/two.txt"] = "level two";
    expected["art/"] = "";
    expected["art/big.bin"] = big;
    EXPECT_EQ(treeOf(documents()), expected) << "the history file and the system's files untouched";
    EXPECT_TRUE(leftoverArchives().empty());

    auto product = VendraManager::current()->productsHolder()->getProductById(std::string("level-pack.1"));
    ASSERT_TRUE(product);
    EXPECT_EQ(product->title(), "Level Pack");
    // The notice carries the very product that the holder has under this id, not an equal one.
    EXPECT_EQ(notices.back().product, product);
}

TEST_F(RoadTest, TheStatusViewFollowsTheProductAndClosesWhenDone) {
    server.productWithArchive("p1", ZipBuilder().file("a.txt", "a").bytes());
    server.productWithContent("p1", server.server().url("/content/p1.zip"), "Pack One");
    ASSERT_TRUE(handle("p1"));
    settle();
    EXPECT_EQ(delegate->road("p1"), kDelivered);
    // The view of a finished product has closed and the manager let it go.
    EXPECT_EQ(VendraManager::current()->fullScreenView(), nullptr);
    EXPECT_FALSE(VendraManager::current()->isUIOpened());

    // Installed after the first run, so at(0) is the view of the second. That run also shows that
    // a product delivered once is downloaded again when asked for again.
    tests::RecordingViews views;
    views.install();
    ASSERT_TRUE(handle("p1"));
    settle();
    auto messages = views.at(0)->messages();
    // Five is the least number for which the three indices from the front and the two from the
    // back name different messages. Those between are not checked, since their number may vary
    // with the progress.
    ASSERT_GE(messages.size(), 5u);
    EXPECT_EQ(messages[0], "open");
    EXPECT_EQ(messages[1], "setProductName Pack One");
    EXPECT_EQ(messages[2], "downloadingContent");
    EXPECT_EQ(messages[messages.size() - 2], "decompressingContent");
    EXPECT_EQ(messages.back(), "done");
}

TEST_F(RoadTest, AProductWithoutContentIsDeliveredAtOnce) {
    // A readable answer without a ContentUrl is a success with nothing to fetch. The road is then
    // a single notice, with neither a download nor an unpacking announced.
    server.answerProduct("empty", Answer::json(R"({"Name":"Nothing"})"));
    server.productWithContent("blank", "");
    for (const char* id : {"empty", "blank"}) {
        ASSERT_TRUE(handle(id));
        settle();
        EXPECT_EQ(delegate->road(id), Road{"productDelivered"}) << id;
    }
    EXPECT_TRUE(server.server().requests("GET", "/content/empty.zip").empty());
    EXPECT_TRUE(leftoverArchives().empty());
}

TEST_F(RoadTest, EveryFailureEndsInDownloadFailedAndLeavesDocumentsAsTheyWere) {
    // 1 << 20 is 1048576 bytes. The "bomb" entry unpacks to 16 << 20 = 16777216, sixteen times
    // that, yet its zeros deflate to a few dozen kilobytes at most. So the download passes and the
    // unpacking fails, as its road says.
    platform::system::Settings::set("store.maxUnpackedBytes", std::to_string(1 << 20));
    // These two entries come before the bad one in the archives built from this copy. An unpacker
    // that wrote straight into Documents would have changed one.txt and added new.txt before it
    // met the bad entry, and the tree comparison would show it.
    ZipBuilder good;
    good.file("levels/one.txt", "overwritten?").file("new.txt", "new");
    std::string truncated = good.bytes();
    // A zip ends with a record of at least 22 bytes that leads to its directory. Taking off 30
    // removes all of it and part of the directory, so the file no longer opens as an archive.
    truncated.resize(truncated.size() - 30);
    Answer hang;
    hang.hang = true;
    Answer cut;
    // The connection ends after 100 of the 1000 bytes. The body is no zip either, so the road
    // tells the two apart: a short body taken as complete would reach "decompressionStarted".
    cut.cutAfter = 100;

    struct Case {
        const char* id;
        std::string archive;
        Answer answer;
        // Paths that leave the folder, such as a/../../x, links and damaged archives fail in the
        // unpacking. The rows with a bad status mostly carry a good archive, so that the status
        // alone has to fail them.
        Road road;
    } cases[] = {
        {"parent", ZipBuilder(good).file("../x", "x").bytes(), {}, kUnpackingFailed},
        {"absolute", ZipBuilder(good).file("/x", "x").bytes(), {}, kUnpackingFailed},
        {"climbing", ZipBuilder(good).file("a/../../x", "x").bytes(), {}, kUnpackingFailed},
        {"backslash", ZipBuilder(good).file("..\\x", "x").bytes(), {}, kUnpackingFailed},
        {"link", ZipBuilder(good).link("levels/link", "/etc/passwd").bytes(), {}, kUnpackingFailed},
        {"cookies", ZipBuilder(good).file("zentrel.cookies", "evil").bytes(), {}, kUnpackingFailed},
        {"empty-file", "", {}, kUnpackingFailed},
        {"truncated", truncated, {}, kUnpackingFailed},
        {"bomb", ZipBuilder(good).file("bomb", std::string(16 << 20, '\0'), 9).bytes(), {}, kUnpackingFailed},
        {"not-found", good.bytes(), Answer::text("", 404), kDownloadFailed},
        // Only a 200 is content, whatever the body holds.
        // (A 204 carries no body: one would be left on the connection for the next request.)
        {"no-content", "", Answer::text("", 204), kDownloadFailed},
        {"partial", good.bytes(), withHeader(Answer::text("", 206), "Content-Range", "bytes 0-99/100000"),
         kDownloadFailed},
        {"moved-nowhere", good.bytes(), Answer::text("", 301), kDownloadFailed},
        {"see-other-nowhere", good.bytes(), Answer::text("", 303), kDownloadFailed},
        {"moved-to-ftp", good.bytes(), withHeader(Answer::text("", 301), "Location", "ftp://127.0.0.1/x.zip"),
         kDownloadFailed},
        {"time-out", good.bytes(), hang, kDownloadFailed},
        {"cut-short", std::string(1000, 'z'), cut, kDownloadFailed},
    };
    // Taken once for all the cases: a file left behind by one would fail that case and those after
    // it.
    auto before = treeOf(documents());
    for (const auto& c : cases) {
        // Only the download that must stall gets a short limit: a loaded
        // machine may pause any other for longer.
        platform::system::Settings::set("store.downloadTimeout", c.answer.hang ? "0.3" : "60");
        server.productWithArchive(c.id, c.archive, c.answer);
        ASSERT_TRUE(handle(c.id));
        settle();
        // The delegate goes on recording through the whole loop, so the road is picked by id and
        // the ids have to differ.
        EXPECT_EQ(delegate->road(c.id), c.road) << c.id;
        EXPECT_EQ(treeOf(documents()), before) << c.id;
        EXPECT_TRUE(leftoverArchives().empty()) << c.id;
    }
}

TEST_F(RoadTest, ContentOverHttpsIsUnpackedOnlyFromAVerifiedServer) {
    tests::TestCertificateAuthority authority(env.file("tls"));
    platform::system::Settings::set("net.extraCaFile", authority.certificateFile());
    // Its certificate comes from the authority named in the setting above, while the other
    // server's is self-signed. Both serve the same archive, which leaves the certificate as the
    // deciding difference.
    tests::FakeServer secure(authority.issue());
    tests::FakeServer untrusted(tests::TestCertificateAuthority::selfSigned(env.file("tls-self")));
    Answer archive = Answer::text(ZipBuilder().file("levels/secure.txt", "over TLS").bytes());
    archive.contentType = "application/zip";
    for (auto* s : {&secure, &untrusted}) s->on("GET", "/content/pack.zip", archive);
    server.productWithContent("secure", secure.url("/content/pack.zip"));
    server.productWithContent("untrusted", untrusted.url("/content/pack.zip"));
    auto before = treeOf(documents());

    // The refused server goes first, while Documents can still be compared with the untouched
    // tree.
    ASSERT_TRUE(handle("untrusted"));
    settle();
    EXPECT_EQ(delegate->road("untrusted"), kDownloadFailed);
    EXPECT_EQ(treeOf(documents()), before);

    ASSERT_TRUE(handle("secure"));
    settle();
    EXPECT_EQ(delegate->road("secure"), kDelivered);
    auto expected = before;
    expected["levels/secure.txt"] = "over TLS";
    EXPECT_EQ(treeOf(documents()), expected);
    // The connection is given up during the handshake, so the server never sees a request, not
    // even the path asked for.
    EXPECT_TRUE(untrusted.requests().empty());
    EXPECT_TRUE(leftoverArchives().empty());
}

TEST_F(RoadTest, AStoreAnswerWithoutAUsableAddressFailsWithoutADownload) {
    server.answerProduct("garbage", Answer::json("<html>not json</html>"));
    // The byte FF cannot occur in UTF-8. In C++ a hex escape takes in all hex digits that follow,
    // so the character after \xff must not be one; here it is the escaped quote.
    server.answerProduct("bad-utf8", Answer::json("{\"ContentUrl\":\"\xff\"}"));
    server.answerProduct("server-error", Answer::text("", 500));
    // These three answers are readable, but an address with another scheme than http or https, or
    // none at all, is refused before "downloadStarted".
    server.productWithContent("file-address", "file:///etc/passwd");
    server.productWithContent("ftp-address", "ftp://127.0.0.1/x.zip");
    server.productWithContent("no-address", "not an address");
    // "unknown" is registered nowhere above, so it meets the server's own answer for a product it
    // does not have.
    for (const char* id : {"garbage", "bad-utf8", "server-error", "unknown", "file-address", "ftp-address", "no-address"}) {
        ASSERT_TRUE(handle(id));
        settle();
        EXPECT_EQ(delegate->road(id), kNoDownload) << id;
    }
    // A failed product request must also leave the manager's list of pending ones, or it would
    // count as running for good.
    EXPECT_EQ(VendraManager::current()->productRequestManager()->pendingCount(), 0u);
    // Product requests are POSTs and downloads are GETs, so this shows that none of the answers
    // led to a download.
    for (const auto& r : server.server().requests()) EXPECT_EQ(r.method, "POST") << r.path;
}

// Texts that are no Unicode, as bytes that are not UTF-8 or as an escape of
// a lone UTF-16 surrogate, fail the product, and the log says why.
TEST_F(RoadTest, AnAnswerWhoseTextIsNoUnicodeFailsWithItsReason) {
    // A good address, so that the broken text alone keeps the product from being downloaded.
    const std::string content = server.server().url("/content/pack.zip");
    // In UTF-16 a high half, D800 to DBFF, counts only with a low half, DC00 to DFFF, right after
    // it. The rows have a high half alone, a low half alone and both in the wrong order, which
    // makes no pair either.
    const std::vector<std::pair<const char*, std::string>> members = {
        {"name-bytes", "\"Name\":\"Pack \xff\""},
        {"name-high", "\"Name\":\"Pack \\ud800\""},
        {"description-high", "\"Description\":\"A pack\\uD800\""},
        {"description-low", "\"Description\":\"\\udc00\""},
        {"name-reversed", "\"Name\":\"\\udc00\\ud800\""},
    };
    const std::string reason = "Vendra: GetProductContent failed: the answer cannot be read";
    for (const auto& [id, member] : members) {
        SCOPED_TRACE(id);
        // The faulty member follows the address, so the address has already been read when the
        // fault is met; the answer must still fail as a whole.
        server.answerProduct(id, Answer::json("{\"ContentUrl\":\"" + content + "\"," + member + "}"));
        // Without clearing, the second case would find the first one's line as well and count 2.
        platform::base::Log::clear();
        ASSERT_TRUE(handle(id));
        settle();
        EXPECT_EQ(delegate->road(id), kNoDownload);
        auto lines = platform::base::Log::lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), reason), 1);
    }
    EXPECT_TRUE(server.server().requests("GET", "/content/pack.zip").empty());
}

TEST_F(RoadTest, TwoDownloadsAtOnceAreUnpackedOneAfterTheOther) {
    // Large enough that unpacking takes a while; both write one shared file.
    std::string noise = tests::noise(6 << 20);
    // Both archives write shared.txt, each with its own id as the text, so the file afterwards
    // names the archive unpacked last.
    for (const char* id : {"first", "second"})
        server.productWithArchive(id, ZipBuilder()
                                          .file(std::string(id) + "/a.bin", noise, 0)
                                          .file(std::string(id) + "/b.bin", noise, 0)
                                          .file("shared.txt", id)
                                          .bytes());

    // Counts staging folders in Documents while the two run.
    std::atomic<bool> watching{true};
    // Atomic because the watcher and the test's thread both use them. Just the watcher writes
    // "most", so reading it and then storing the larger value loses nothing.
    std::atomic<int> most{0};
    std::thread watcher([&] {
        while (watching) {
            // Counted afresh on each pass. Each unpacking works in a folder of its own whose name
            // begins with ".unpacking-", so two at one moment would mean two archives in work.
            int staging = 0;
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(documents(), ec))
                if (e.path().filename().string().rfind(".unpacking-", 0) == 0) ++staging;
            most = std::max(most.load(), staging);
        }
    });
    ASSERT_TRUE(handle("first"));
    // Handed over before the first has settled, so that the two downloads can overlap.
    ASSERT_TRUE(handle("second"));
    settle();
    // The flag must be cleared before the join, which would otherwise wait forever. After the join
    // the watcher no longer uses this function's variables.
    watching = false;
    watcher.join();

    EXPECT_EQ(delegate->road("first"), kDelivered);
    EXPECT_EQ(delegate->road("second"), kDelivered);
    // At most one, not exactly one: the watcher samples the folder and may miss a short-lived
    // staging folder.
    EXPECT_LE(most.load(), 1) << "two archives were unpacked at the same time";
    // Unpacked in the order the downloads finished: the later one's file stays.
    std::vector<std::string> unpackOrder, deliverOrder;
    // Either download may finish first, so the order is taken from the notices. If "second" is
    // unpacked first, both lists read second, first, and shared.txt must hold "first".
    for (const auto& n : delegate->notices()) {
        if (n.what == "decompressionStarted") unpackOrder.push_back(n.productId);
        if (n.what == "productDelivered") deliverOrder.push_back(n.productId);
    }
    EXPECT_EQ(unpackOrder, deliverOrder);
    ASSERT_EQ(deliverOrder.size(), 2u);
    EXPECT_EQ(platform::system::Files::read(inDocuments("shared.txt")), deliverOrder.back());
    EXPECT_EQ(platform::system::Files::read(inDocuments("first/a.bin")), noise);
    EXPECT_TRUE(leftoverArchives().empty());
}

// Each archive's download starts with an empty session: no cookie of an
// earlier download, nor of the store server, goes with it.
TEST_F(RoadTest, AnArchiveDownloadCarriesNoCookies) {
    auto archive = ZipBuilder().file("a.txt", "a").bytes();
    // Path=/ covers the second archive's address on the same server, so a session that kept the
    // cookie would send it there.
    server.serveArchive("first.zip", archive, withHeader(Answer::text(""), "Set-Cookie", "download=1; Path=/"));
    server.serveArchive("second.zip", archive);
    // The second cookie arrives with the product's answer, directly before the archive it names is
    // fetched.
    auto content = withHeader(Answer::json("{\"ContentUrl\": \"" + server.server().url("/content/second.zip") + "\"}"),
                              "Set-Cookie", "store=1; Path=/");
    server.productWithContent("first", server.server().url("/content/first.zip"));
    server.answerProduct("second", content);
    for (const char* id : {"first", "second"}) {
        ASSERT_TRUE(handle(id));
        // Settling inside the loop makes sure that the first cookie has been received before the
        // second product is asked for.
        settle();
        EXPECT_EQ(delegate->road(id), kDelivered) << id;
    }
    auto second = server.server().requests("GET", "/content/second.zip");
    ASSERT_EQ(second.size(), 1u);
    // nullopt means that the header is absent, not merely empty.
    EXPECT_EQ(second[0].header("Cookie"), std::nullopt);
}

// The stall limit a user gets without the setting, and the setting's range.
TEST_F(RoadTest, TheDownloadStallsForTenSecondsAtMostByDefault) {
    // "0.3" shows that fractions of a second are kept, and "later", which is no number, falls back
    // to 10 just as an absent setting does.
    struct Case {
        const char* value;  // none: the setting is absent
        double seconds;
    } cases[] = {{nullptr, 10}, {"60", 60}, {"0.3", 0.3}, {"later", 10}};
    for (const auto& c : cases) {
        // Clears what the case before has set, so "absent" holds wherever that row stands in the
        // table.
        platform::base::ResetRegistry::resetAll();
        if (c.value) platform::system::Settings::set("store.downloadTimeout", c.value);
        EXPECT_DOUBLE_EQ(VDObserver::downloadTimeOut(), c.seconds) << (c.value ? c.value : "absent");
    }
}
