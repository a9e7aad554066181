/*
 * Checks that making a VDObserver clears killed runs' archives out of the temporary folder and
 * leaves its other entries alone. The test lays out matching and nearly matching names, takes a
 * listing, strikes the leftovers from it and compares that with the folder afterwards. A second
 * observer then has to find nothing to remove.
 */
#include "store/VDObserver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/Log.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "tests/store/StoreTestSupport.h"

using platform::system::Home;
using tests::treeOf;
using tests::writeFile;

namespace {

struct ObserverTest : ::testing::Test {
    // Must stay above tmp: members are initialised in this order, and Home::tmp() is to be asked
    // with the environment in place.
    tests::TestEnvironment env{"observer-test"};
    std::string tmp = Home::tmp();
};

const std::string kUuid = "5D1AE65A-3EF9-4351-8C2B-96EDBEF3A9A7";

}  // namespace

// A run killed in a download leaves "UUID.zip.part-PID-N", in an unpack
// "UUID.zip". The store's next start removes them, and no other file: not
// another name, nor one of the names that is a folder, a link or elsewhere.
TEST_F(ObserverTest, AStartRemovesTheDownloadsOfKilledRunsAndNothingElse) {
    platform::system::TemporaryFolder outside("observer-outside");
    writeFile(outside.file("precious.zip"), "precious");
    const std::vector<std::string> leftovers = {kUuid + ".zip", kUuid + ".zip.part-4242-1",
                                                "0F126350-4D2E-4F60-8A7B-9C0D1E2F3A4B.zip.part-1-17"};
    for (const auto& leftover : leftovers) writeFile(tmp + "/" + leftover, "PK" + leftover);
    // Near misses for the matcher: lower case, no dashes, something before the UUID, wrong
    // endings, a missing or non-numeric number, text after the last number. The last two put a
    // matching name inside a subfolder and on a folder.
    const std::vector<std::string> others = {
        "notes.zip",
        "5d1ae65a-3ef9-4351-8c2b-96edbef3a9a7.zip",
        "5D1AE65A3EF943518C2B96EDBEF3A9A7.zip",
        "X" + kUuid + ".zip",
        kUuid + ".txt",
        kUuid + ".zip.bak",
        kUuid + ".zip.partial",
        kUuid + ".zip.part-4242-",
        kUuid + ".zip.part-x-1",
        kUuid + ".zip.part-1-2.old",
        "sub/" + kUuid + ".zip",
        "7A9A3FEB-DE69-4B2C-8153-49FE3A5613DB.zip/inside.txt",
    };
    for (const auto& other : others) writeFile(tmp + "/" + other, "kept " + other);
    std::filesystem::create_symlink(outside.file("precious.zip"), tmp + "/9C0D1E2F-3A4B-4F60-8A7B-1D2E0B6EA5C4.zip");
    writeFile(Home::documents() + "/" + kUuid + ".zip", "the user's");
    // Taken once everything is written, so that only the leftovers have to be struck out.
    auto expected = treeOf(tmp);
    for (const auto& leftover : leftovers) expected.erase(leftover);
    platform::base::Log::clear();

    auto observer = std::make_shared<VDObserver>();
    // The mending runs on the unpacking queue; looking at the folder without this wait would be a
    // race.
    observer->waitUntilUnpacked();
    EXPECT_EQ(treeOf(tmp), expected);
    EXPECT_TRUE(std::filesystem::is_symlink(tmp + "/9C0D1E2F-3A4B-4F60-8A7B-1D2E0B6EA5C4.zip"));
    EXPECT_EQ(platform::system::Files::read(outside.file("precious.zip")), "precious");
    EXPECT_EQ(platform::system::Files::read(Home::documents() + "/" + kUuid + ".zip"), "the user's");
    // Three, one for each leftover: the link and the folder with matching names are not counted.
    EXPECT_TRUE(platform::base::Log::contains("Vendra: removed 3 unfinished downloads"));

    // Nothing left of them: the next start says nothing.
    platform::base::Log::clear();
    auto next = std::make_shared<VDObserver>();
    next->waitUntilUnpacked();
    EXPECT_EQ(treeOf(tmp), expected);
    EXPECT_FALSE(platform::base::Log::contains("Vendra: removed"));
}
