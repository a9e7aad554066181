// The host's way into the store: `store URL` in a script and Device::store,
// with the host's delegate logging every notice.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/host/Device.h"
#include "platform/host/ScriptRunner.h"
#include "platform/host/StoreEntry.h"
#include "programs/vorl/StoreAdapter.h"
#include "tests/store/StoreTestSupport.h"

using platform::host::Device;

namespace {

struct HostStoreTest : ::testing::Test {
    tests::FakeStoreServer server;

    void SetUp() override { platform::host::setStoreEntry(vorl::storeEntry()); }
    void TearDown() override { platform::host::setStoreEntry({}); }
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
    ZT_Settings::current()->setInappUrlBase(server.base());
    // The store command runs until the store is quiet again.
    ASSERT_TRUE(device.store("vendra://brevix/buy?productId=pack&handleType=inapp"));
    EXPECT_EQ(storeLines(device), (std::vector<std::string>{
                                      "store: handleUrl YES",
                                      "store: downloadStarted pack",
                                      "store: setDownloadProgress pack 0.00",
                                      "store: setDownloadProgress pack 1.00",
                                      "store: decompressionStarted pack",
                                      "store: productDelivered pack",
                                  }));
    ASSERT_TRUE(device.store("vendra://elsewhere/buy?productId=pack&handleType=inapp"));
    EXPECT_EQ(storeLines(device).back(), "store: handleUrl NO");
    EXPECT_EQ(platform::system::Files::read(device.dataDir().string() + "/Documents/pack/readme.txt"), "hello");
}

TEST_F(HostStoreTest, AScriptHandsTheUrlToTheStore) {
    server.answerProduct("gone", tests::Answer::text("", 404));
    Device device;
    ZT_Settings::current()->setInappUrlBase(server.base());
    auto script = platform::host::parseScript("store vendra://brevix/x?productId=gone&handleType=inapp\nwait 1\nlog\n");
    ASSERT_FALSE(script.error);
    std::ostringstream out, err;
    EXPECT_EQ(platform::host::runCommands(device, script.commands, "test", ".", out, err), 0) << err.str();
    EXPECT_NE(out.str().find("store: handleUrl YES\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("store: downloadFailed gone\n"), std::string::npos) << out.str();

    platform::host::setStoreEntry({});
    auto outcome = device.store("vendra://brevix/x?productId=gone&handleType=inapp");
    EXPECT_FALSE(outcome);
    EXPECT_NE(outcome.message.find("no content store"), std::string::npos) << outcome.message;
}
