// The host's way into the store: `store URL` in a script and Device::store,
// with the host's delegate logging every notice.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "platform/host/Device.h"
#include "platform/host/ScriptRunner.h"
#include "platform/host/StoreEntry.h"
#include "platform/system/Files.h"
#include "programs/vorl/StoreAdapter.h"
#include "tests/store/FolderTree.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/TestCertificates.h"

using platform::host::Device;
using tests::Answer;

namespace {

// Fixture for the host's tests. The store entry is set for the whole process, not for one Device,
// so it is installed before each test and replaced with an empty one afterwards; otherwise a later
// test would still find a store.
struct HostStoreTest : ::testing::Test {
    tests::FakeStoreServer server;

    void SetUp() override { platform::host::setStoreEntry(vorl::storeEntry()); }
    void TearDown() override { platform::host::setStoreEntry({}); }
    // Keeps the lines that start with "store: ", in log order. rfind with position 0 matches at
    // the start alone, so a line that merely mentions the prefix is dropped, and so are the
    // "Vendra: " reasons.
    static std::vector<std::string> storeLines(const Device& device) {
        std::vector<std::string> lines;
        for (const auto& l : device.log())
            if (l.rfind("store: ", 0) == 0) lines.push_back(l);
        return lines;
    }
};

}  // namespace

TEST_F(HostStoreTest, DeviceStoreLogsTheAnswerAndEveryNotice) {
    server.productWithArchive("pack", tests::ZipBuilder().file("pack/readme.txt", "hello").bytes());
    Device device;
    // The store's requests reach the fake server through this base address, so it has to be set
    // before device.store runs.
    ZT_Settings::current()->setInappUrlBase(server.base());
    // The store command runs until the store is quiet again.
    ASSERT_TRUE(device.store("vendra://brevix/buy?productId=pack&handleType=inapp"));
    // The whole list is compared, so an extra, missing or reordered notice fails the test. This
    // small archive gives just two progress lines, 0.00 and 1.00.
    EXPECT_EQ(storeLines(device), (std::vector<std::string>{
                                      "store: handleUrl YES",
                                      "store: downloadStarted pack",
                                      "store: setDownloadProgress pack 0.00",
                                      "store: setDownloadProgress pack 1.00",
                                      "store: decompressionStarted pack",
                                      "store: productDelivered pack",
                                  }));
    // The host part is "elsewhere" where the accepted URL has "brevix". The command still
    // succeeds: its result says that the store was asked, while the store's answer is in the log.
    ASSERT_TRUE(device.store("vendra://elsewhere/buy?productId=pack&handleType=inapp"));
    // Looking at the last line is enough. Had the declined URL started anything, its notices would
    // stand after the answer.
    EXPECT_EQ(storeLines(device).back(), "store: handleUrl NO");
    // The folder named inside the archive is kept, so "pack/readme.txt" lands below Documents
    // under the same path.
    EXPECT_EQ(platform::system::Files::read(device.dataDir().string() + "/Documents/pack/readme.txt"), "hello");
}

TEST_F(HostStoreTest, AScriptHandsTheUrlToTheStore) {
    // The 404 answers the product request itself, so this product fails before there is an archive
    // address to download from.
    server.answerProduct("gone", tests::Answer::text("", 404));
    Device device;
    ZT_Settings::current()->setInappUrlBase(server.base());
    // One command per line. The closing "log" is what brings the notices into the output stream
    // searched below; "store" alone leaves them in the device's log.
    auto script = platform::host::parseScript("store vendra://brevix/x?productId=gone&handleType=inapp\nwait 1\nlog\n");
    ASSERT_FALSE(script.error);
    std::ostringstream out, err;
    // The script ends with 0 although the product fails: a failed delivery is a notice for the
    // delegate, not an error of the command.
    EXPECT_EQ(platform::host::runCommands(device, script.commands, "test", ".", out, err), 0) << err.str();
    EXPECT_NE(out.str().find("store: handleUrl YES\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("store: downloadFailed gone\n"), std::string::npos) << out.str();

    // With the entry taken away in mid-test, a URL accepted a moment ago now fails as a command,
    // with a message and not with a "handleUrl NO". TearDown clears the entry once more, which
    // changes nothing.
    platform::host::setStoreEntry({});
    auto outcome = device.store("vendra://brevix/x?productId=gone&handleType=inapp");
    EXPECT_FALSE(outcome);
    EXPECT_NE(outcome.message.find("no content store"), std::string::npos) << outcome.message;
}

namespace {
// What the log holds besides the progress lines: the store's answer, its
// notices and the reasons the store gives.
std::vector<std::string> roadOf(const Device& device) {
    // The order of the log is kept, so a test can check that a reason stands directly before the
    // failure it explains. Progress lines are left out to make the remaining list fixed and
    // comparable as a whole.
    std::vector<std::string> lines;
    for (const auto& l : device.log())
        if ((l.rfind("store: ", 0) == 0 && l.find("setDownloadProgress") == std::string::npos) ||
            l.rfind("Vendra: ", 0) == 0)
            lines.push_back(l);
    return lines;
}
// The id goes into the query as it is, without percent-encoding, so ids used here must not hold
// characters such as & or # that would end the value early.
std::string urlFor(const std::string& id) { return "vendra://brevix/buy?productId=" + id + "&handleType=inapp"; }
}  // namespace

// A broken store server as a host's user meets it through `store URL`: each
// ends in the notices a host can trust, with the reason in the line before
// the failure, and no archive is left in the temporary folder.
TEST_F(HostStoreTest, BrokenAnswersEndAsTheyShouldWithTheirReason) {
    // The file alone is 2 << 20 = 2097152 bytes and is stored at level 0, so the archive is more
    // than twice the cap of 1048576 bytes that the cases below set.
    const std::string twoMiB = tests::ZipBuilder().file("big.bin", tests::noise(2 << 20), 0).bytes();
    tests::Answer announced = tests::Answer::text(twoMiB);
    tests::Answer growing = tests::Answer::text(twoMiB);
    // Sent in pieces of 65536 bytes. Sixteen of them make exactly 1048576, so the cap is passed
    // with the seventeenth, well before the body ends.
    growing.chunkSize = 64 * 1024;
    struct Case {
        const char* id;
        // Sets up the server's answer for the id when the case's turn comes. The lambdas capture
        // by reference, so the server and the answers above must outlive the table.
        std::function<void(const std::string& id)> serve;
        // Entries of the form name=value, handed to the Device when it is constructed.
        std::vector<std::string> settings;
        std::vector<std::string> road;  // the lines after "store: handleUrl YES"
    };
    // All cases share one server, which answers by product id, so each id may appear once. A road
    // without "downloadStarted" means that the product's answer was already refused; one with it
    // means that the download or a later step decided.
    const Case cases[] = {
        // A valid archive with no entries unpacks nothing and is delivered.
        {"empty", [&](const std::string& id) { server.productWithArchive(id, tests::ZipBuilder().bytes()); }, {},
         {"store: downloadStarted empty", "store: decompressionStarted empty", "store: productDelivered empty"}},
        // An address that is no text is a broken answer; an absent or null one is no content.
        {"number", [&](const std::string& id) { server.answerProduct(id, tests::Answer::json(R"({"ContentUrl": 5})")); },
         {},
         {"Vendra: the store server's answer for number is broken: ContentUrl is not a text",
          "store: downloadFailed number"}},
        {"list",
         [&](const std::string& id) {
             // The address inside the list is well formed, but it must not be picked out: the
             // value is an array, and the answer is refused before a download starts.
             server.answerProduct(id, tests::Answer::json(R"({"ContentUrl": ["http://127.0.0.1:9/a.zip"]})"));
         },
         {},
         {"Vendra: the store server's answer for list is broken: ContentUrl is not a text",
          "store: downloadFailed list"}},
        {"name",
         [&](const std::string& id) { server.answerProduct(id, tests::Answer::json(R"({"Name": {"a": 1}})")); },
         {},
         {"Vendra: the store server's answer for name is broken: Name is not a text", "store: downloadFailed name"}},
        {"null", [&](const std::string& id) { server.answerProduct(id, tests::Answer::json(R"({"ContentUrl": null})")); },
         {}, {"store: productDelivered null"}},
        // A server's text cannot forge a notice: the newline reads \n.
        {"forged",
         [&](const std::string& id) {
             // In the raw string \n is two characters, which JSON decodes to a real line break.
             // The expected line writes \\n, a backslash and an n, so the log shows the break
             // escaped and the text stays within one entry.
             server.answerProduct(id, tests::Answer::json(R"({"ContentUrl": "x\nstore: productDelivered forged"})"));
         },
         {},
         {"Vendra: refused content address x\\nstore: productDelivered forged", "store: downloadFailed forged"}},
        // The download's cap: an announced length over it fails before the
        // body is read; a body without one is cut where it passes it.
        {"announced", [&](const std::string& id) { server.productWithArchive(id, twoMiB, announced); },
         {"store.maxDownloadBytes=1048576"},
         {"store: downloadStarted announced",
          "Vendra: the content download of announced failed: the answer is larger than the 1048576 bytes allowed",
          "store: downloadFailed announced"}},
        {"growing", [&](const std::string& id) { server.productWithArchive(id, twoMiB, growing); },
         {"store.maxDownloadBytes=1048576"},
         {"store: downloadStarted growing",
          "Vendra: the content download of growing failed: the answer is larger than the 1048576 bytes allowed",
          "store: downloadFailed growing"}},
        // By default the cap is the unpacked one.
        {"default-cap", [&](const std::string& id) { server.productWithArchive(id, twoMiB); },
         {"store.maxUnpackedBytes=1048576"},
         {"store: downloadStarted default-cap",
          "Vendra: the content download of default-cap failed: the answer is larger than the 1048576 bytes allowed",
          "store: downloadFailed default-cap"}},
        {"missing",
         [&](const std::string& id) {
             // The product's answer is good and the address is usable, but nothing is served
             // there. So the 404 comes after "downloadStarted" and has its own wording, unlike the
             // 404 for "unknown", which meets the product request.
             server.answerProduct(id, tests::Answer::json("{\"ContentUrl\": \"" + server.server().url("/nowhere.zip") + "\"}"));
         },
         {},
         {"store: downloadStarted missing",
          "Vendra: the content of missing was answered with HTTP status 404", "store: downloadFailed missing"}},
        {"unknown", [&](const std::string&) {}, {},
         {"Vendra: GetProductContent failed: HTTP status 404", "store: downloadFailed unknown"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        c.serve(c.id);
        platform::host::DeviceOptions options;
        options.settings = c.settings;
        // A new Device for each case gives it its own settings and a log that starts with this
        // case, which the check of the first line relies on.
        Device device(options);
        ZT_Settings::current()->setInappUrlBase(server.base());
        ASSERT_TRUE(device.store(urlFor(c.id)));
        auto road = roadOf(device);
        // Guards the calls below: front() and begin() + 1 are undefined on an empty vector.
        ASSERT_FALSE(road.empty());
        EXPECT_EQ(road.front(), "store: handleUrl YES");
        EXPECT_EQ(std::vector<std::string>(road.begin() + 1, road.end()), c.road);
        // Covers the lines that roadOf leaves out as well: no entry of the log may hold a raw line
        // break, whatever text the server sent.
        for (const auto& l : device.log()) EXPECT_EQ(l.find('\n'), std::string::npos) << l;
        // Looks for ".zip" anywhere in the path, so other temporary files do not fail the case.
        for (const auto& [path, bytes] : tests::treeOf(platform::system::Home::tmp()))
            EXPECT_EQ(path.find(".zip"), std::string::npos) << path;
    }
}

// A transport failure names its cause in the log before "downloadFailed".
TEST_F(HostStoreTest, ATransportFailureIsLoggedWithItsReason) {
    // Declared first and therefore destroyed last, so the certificate files outlast the servers
    // that were set up with them.
    platform::system::TemporaryFolder tls;
    tests::TestCertificateAuthority authority(tls.file("ca"));
    tests::FakeServer trusted(authority.issue());
    tests::FakeServer otherName(authority.issue("DNS:elsewhere.example"));
    tests::FakeServer selfSigned(tests::TestCertificateAuthority::selfSigned(tls.file("self")));
    tests::FakeServer expired(authority.issueExpired());
    Answer archive = Answer::text(tests::ZipBuilder().file("a.txt", "a").bytes());
    // All four serve a valid archive, so a failure cannot be blamed on the content.
    for (auto* s : {&trusted, &otherName, &selfSigned, &expired}) s->on("GET", "/pack.zip", archive);
    trusted.on("GET", "/to-plain.zip", Answer::redirect(server.server().url("/content/plain.zip")));
    // The target of the redirect really exists. If the redirect were followed, the product would
    // be delivered, so the failure shows that the step down to http was refused.
    server.serveArchive("plain.zip", tests::ZipBuilder().file("b.txt", "b").bytes());
    // Given to the faulty servers too, so that the wrong name and the expired date are reported
    // and not an unknown authority. The last case names a file that does not exist and must fail
    // even against the server with a good certificate.
    const std::string withCa = "net.extraCaFile=" + authority.certificateFile();
    struct Case {
        const char* id;
        std::string address;
        std::vector<std::string> settings;
        const char* reason;  // in the line that names the failure
    } cases[] = {
        {"untrusted", selfSigned.url("/pack.zip"), {withCa}, "certificate"},
        {"wrong-host", otherName.url("/pack.zip"), {withCa}, "127.0.0.1"},
        {"expired", expired.url("/pack.zip"), {withCa}, "expired"},
        {"to-plain", trusted.url("/to-plain.zip"), {withCa}, "refused the redirect from https to plain http"},
        {"no-ca-file", trusted.url("/pack.zip"), {"net.extraCaFile=" + tls.file("missing.pem")}, "missing.pem"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Two servers take part: the product request goes to the plain fake store, and its answer
        // points to the archive on the TLS server under test.
        server.productWithContent(c.id, c.address);
        platform::host::DeviceOptions options;
        options.settings = c.settings;
        Device device(options);
        ZT_Settings::current()->setInappUrlBase(server.base());
        ASSERT_TRUE(device.store(urlFor(c.id)));
        auto road = roadOf(device);
        // The four lines are the accepted URL, the start, the reason and the failure. The
        // assertion also guards the indexing below.
        ASSERT_EQ(road.size(), 4u);
        EXPECT_EQ(road[1], "store: downloadStarted " + std::string(c.id));
        EXPECT_EQ(road[2].rfind("Vendra: the content download of " + std::string(c.id) + " failed: ", 0), 0u) << road[2];
        // Just a telling fragment is compared, such as the address that did not match or the
        // missing file's name; the rest of the wording is left open.
        EXPECT_NE(road[2].find(c.reason), std::string::npos) << road[2];
        EXPECT_EQ(road[3], "store: downloadFailed " + std::string(c.id));
    }
}
