// Programs on one data folder, as people start them: the vorl program, its
// store and a fake store server on loopback. A second program stops at once
// and touches nothing; one killed in the middle of a download leaves nothing
// that the next run does not clear.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/system/Files.h"
#include "tests/host/Process.h"
#include "tests/store/FakeStoreServer.h"
#include "tests/store/FolderTree.h"
#include "tests/store/ZipBuilder.h"

namespace fs = std::filesystem;
using tests::Answer;

namespace {

constexpr const char* kStagingMarker = "staging-of-the-content-store";

struct DataFolderTest : ::testing::Test {
    platform::system::TemporaryFolder folder{"vorl-datafolder"};
    const fs::path dir = folder.path();
    tests::FakeStoreServer server;
    fs::path home = dir / "home";

    std::vector<std::string> vorlArgs(const std::string& script) const {
        return {VORL_EXE, "--headless", "--resources", VORL_BUNDLE, "--data-dir", home.string(),
                "--set", "store.server=" + server.base(), "--set", "store.downloadTimeout=600",
                "--script", (dir / script).string()};
    }
    void writeScript(const std::string& name, const std::string& productId) const {
        tests::writeFile(dir / name,
                         "store vendra://brevix/buy?productId=" + productId + "&handleType=inapp\nlog\n");
    }
    // A staging folder as an unpack leaves it while it runs, or when killed.
    fs::path plantStaging(const std::string& name) const {
        fs::path folder = home / "Documents" / (".unpacking-" + name);
        fs::create_directories(folder / "content" / "levels");
        tests::writeFile(folder / kStagingMarker, "");
        tests::writeFile(folder / "content" / "levels" / "one.txt", "half unpacked");
        return folder;
    }
    // Files of the temporary folder whose names hold the text.
    std::vector<std::string> inTmp(const std::string& text) const {
        std::vector<std::string> found;
        for (const auto& [path, bytes] : tests::treeOf(home / "tmp"))
            if (path.find(text) != std::string::npos) found.push_back(path);
        return found;
    }
    static bool eventually(const std::function<bool()>& done) {
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
};

}  // namespace

TEST_F(DataFolderTest, ASecondProgramStopsAtOnceAndAKilledOneStandsInNoOnesWay) {
    // The slow archive's first bytes come, then nothing more.
    Answer stalling;
    stalling.hang = true;
    stalling.cutAfter = 100000;
    server.productWithArchive("slow", tests::ZipBuilder().file("slow/big.bin", std::string(400000, 's'), 0).bytes(),
                              stalling);
    server.productWithArchive("pack", tests::ZipBuilder().file("pack/readme.txt", "hello").bytes());
    writeScript("slow.vorl", "slow");
    writeScript("other.vorl", "pack");

    // What a run killed before the first left: its first start clears it.
    fs::create_directories(home / "tmp");
    fs::path killedStaging = plantStaging("0B6EA5C4-1D2E-4F60-8A7B-9C0D1E2F3A4B");
    tests::writeFile(home / "tmp" / "5D1AE65A-3EF9-4351-8C2B-96EDBEF3A9A7.zip", "PK whole archive");
    tests::writeFile(home / "tmp" / "5D1AE65A-3EF9-4351-8C2B-96EDBEF3A9A7.zip.part-77-3", "PK half");

    tests::Child first(vorlArgs("slow.vorl"), dir);
    const std::string ownPart = ".zip.part-" + std::to_string(first.pid()) + "-";
    ASSERT_TRUE(eventually([&] { return !fs::exists(killedStaging) && inTmp("5D1AE65A").empty(); }))
        << first.err();
    ASSERT_TRUE(eventually([&] { return inTmp(ownPart).size() == 1; })) << first.err();
    // The first one's own staging folder, as while it unpacks.
    fs::path liveStaging = plantStaging("96EDBEF3-0F12-4635-9BAD-6EDBEF3A9A75");
    auto liveBefore = tests::treeOf(liveStaging);
    // The running download's file, whose bytes may still be arriving.
    auto tmpBefore = inTmp("");

    // The same folder however it is spelt: the lock is on a file in it.
    fs::create_directory_symlink(home, dir / "link-to-home");
    for (const fs::path& spelling : {home, dir / "link-to-home", home / "Documents" / ".."}) {
        SCOPED_TRACE(spelling.string());
        auto args = vorlArgs("other.vorl");
        args[5] = spelling.string();
        auto second = tests::run(args, dir);
        EXPECT_EQ(second.status, 2) << second.err;
        EXPECT_EQ(second.err, "vorl: the data folder " + spelling.string() + " is in use by another vorl (process " +
                                  std::to_string(first.pid()) + ")\n");
        EXPECT_EQ(second.out, "");
    }
    EXPECT_EQ(tests::treeOf(liveStaging), liveBefore);
    EXPECT_EQ(inTmp(""), tmpBefore);
    EXPECT_EQ(server.archiveRequests("pack.zip"), 0u);
    EXPECT_TRUE(first.running());

    EXPECT_EQ(first.stop(SIGKILL), 128 + SIGKILL);
    // The killed one's lock went with it: the next starts, and clears what
    // the killed one left, its part of an archive included.
    auto next = tests::run(vorlArgs("other.vorl"), dir);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find("Vendra: removed 1 unfinished unpacking folders\n"), std::string::npos) << next.out;
    EXPECT_NE(next.out.find("Vendra: removed 1 unfinished downloads\n"), std::string::npos) << next.out;
    EXPECT_NE(next.out.find("store: productDelivered pack\n"), std::string::npos) << next.out;
    EXPECT_FALSE(fs::exists(liveStaging));
    EXPECT_EQ(tests::treeOf(home / "tmp"), (std::map<std::string, std::string>{}));
    EXPECT_EQ(platform::system::Files::read((home / "Documents" / "pack" / "readme.txt").string()), "hello");
}
