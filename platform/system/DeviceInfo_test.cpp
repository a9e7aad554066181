/*
 * Tests the home folders, the file helpers, the device's identity and orientation, and the record
 * of opened addresses. Each fixture test gets its own environment, whose home folder is the root
 * that the paths are checked against. The identifier tests change that root to play several phones
 * within one process, and the last one puts obstacles where the identifier should be stored. They
 * check the file on disk as well as the returned text, because the identifier is also remembered
 * in memory.
 */
#include "platform/system/DeviceInfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <regex>

#include "platform/base/NotificationCenter.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "platform/system/Reachability.h"
#include "platform/system/Settings.h"
#include "platform/system/SystemUrls.h"
#include "platform/system/test/TestEnvironment.h"

using namespace platform::base;
using namespace platform::system;

namespace {
struct DeviceTest : ::testing::Test {
    tests::TestEnvironment env;
};
}  // namespace

TEST_F(DeviceTest, HomeFoldersAreMadeOnDemandUnderTheChosenRoot) {
    // Must come before the first Home call, since asking for the folder is what creates it.
    EXPECT_FALSE(Files::exists(env.file("Documents")));
    EXPECT_EQ(Home::documents(), env.file("Documents"));
    EXPECT_TRUE(Files::isDirectory(env.file("Documents")));
    EXPECT_EQ(Home::preferences(), env.file("Library/Preferences"));
    EXPECT_EQ(Home::caches(), env.file("Library/Caches"));
    EXPECT_EQ(Home::tmp(), env.file("tmp"));
    EXPECT_TRUE(Files::isDirectory(Home::photoAlbum()));
    EXPECT_EQ(Home::root(), env.home());
}

TEST_F(DeviceTest, FileHelpers) {
    std::string marker = Files::join(Home::documents(), "zentrelDownload");
    EXPECT_FALSE(Files::exists(marker));
    ASSERT_TRUE(Files::createEmptyFile(marker));
    EXPECT_EQ(Files::read(marker), "");
    ASSERT_TRUE(Files::writeAtomically(marker, std::string_view("x")));
    ASSERT_TRUE(Files::createEmptyFile(marker));  // empties an existing file
    EXPECT_EQ(Files::read(marker), "");
    // Neither way of writing creates missing parent folders.
    EXPECT_FALSE(Files::createEmptyFile(env.file("no/such/folder/file")));
    EXPECT_FALSE(Files::writeAtomically(env.file("no/such/folder/file"), std::string_view("x")));
    EXPECT_FALSE(Files::read(env.file("missing")));
    // Removes the folder together with the marker inside it.
    EXPECT_TRUE(Files::remove(Home::documents()));
    EXPECT_FALSE(Files::exists(marker));

    struct PathCase {
        std::string path, ext, noExt, last, parent;
    } cases[] = {
        {"dir/name.png", "png", "dir/name", "name.png", "dir"},
        {"/a/b.tar.gz", "gz", "/a/b.tar", "b.tar.gz", "/a"},
        {"plain", "", "plain", "plain", ""},
        {"/a/.hidden", "", "/a/.hidden", ".hidden", "/a"},
        {"/top", "", "/top", "top", "/"},
        {"dir/sub/", "", "dir/sub", "sub", "dir"},
    };
    // The cases fix the edges: only the last dot counts, a leading dot starts no extension, a
    // trailing slash is ignored, and the parent of "/top" is "/" while that of "plain" is empty.
    for (const auto& c : cases) {
        EXPECT_EQ(Files::extension(c.path), c.ext) << c.path;
        EXPECT_EQ(Files::deletingExtension(c.path), c.noExt) << c.path;
        EXPECT_EQ(Files::lastComponent(c.path), c.last) << c.path;
        EXPECT_EQ(Files::deletingLastComponent(c.path), c.parent) << c.path;
    }
    // Exactly one slash ends up between the parts, and an empty part adds none.
    EXPECT_EQ(Files::join("a/", "/b"), "a/b");
    EXPECT_EQ(Files::join("a", "b"), "a/b");
    EXPECT_EQ(Files::join("a", ""), "a");
}

TEST_F(DeviceTest, UniqueIdentifierIsMadeOnceAndKeptInTheDataFolder) {
    std::string id = DeviceInfo::uniqueIdentifier();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{40}"))) << id;
    EXPECT_EQ(DeviceInfo::uniqueIdentifier(), id);
    // The file holds the bare 40 digits with no line end.
    EXPECT_EQ(Files::read(Files::join(Home::library(), "DeviceIdentifier")), id);

    TemporaryFolder otherPhone;
    Home::setRoot(otherPhone.path());
    // The new root has no identifier file and its path is not yet remembered, so a different
    // identifier is made.
    EXPECT_NE(DeviceInfo::uniqueIdentifier(), id);
    Home::setRoot(env.home());
    // Back at the first root its stored identifier counts again; the second one has not replaced
    // it.
    EXPECT_EQ(DeviceInfo::uniqueIdentifier(), id);

    // The setting is returned as it stands: "given-id" is not 40 hex digits, and that form is
    // asked only of the file.
    Settings::set("device.id", "given-id");
    EXPECT_EQ(DeviceInfo::uniqueIdentifier(), "given-id");
    Settings::set("device.name", "Tom & \"Jerry\"=1");
    EXPECT_EQ(DeviceInfo::name(), "Tom & \"Jerry\"=1");
    EXPECT_EQ(DeviceInfo::model(), Settings::get("device.model"));
    EXPECT_EQ(DeviceInfo::systemVersion(), Settings::get("device.systemVersion"));
}

TEST_F(DeviceTest, OrientationNoticesFlowOnlyWhileGenerated) {
    int notices = 0, key = 0;
    NotificationCenter::defaultCenter().addObserver(&key, kDeviceOrientationDidChangeNotification,
                                                    [&](const Notification&) { ++notices; });
    EXPECT_EQ(DeviceInfo::orientation(), DeviceOrientationPortrait);
    DeviceInfo::setOrientation(DeviceOrientationLandscapeLeft);
    EXPECT_EQ(DeviceInfo::orientation(), DeviceOrientationLandscapeLeft);
    // The orientation did change, but no one has begun generating notices, so none is posted and
    // none is made up for later.
    EXPECT_EQ(notices, 0);

    DeviceInfo::beginGeneratingOrientationNotifications();
    DeviceInfo::setOrientation(DeviceOrientationFaceUp);
    DeviceInfo::setOrientation(DeviceOrientationFaceUp);  // no change, no notice
    DeviceInfo::setOrientation(7);                        // not an orientation
    // Three calls, one notice: only the first gave a new and valid orientation.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(DeviceInfo::orientation(), DeviceOrientationFaceUp);

    // Two begins and one end leave a count of 1, so the next turn still posts; the end after it
    // brings the count to 0.
    DeviceInfo::beginGeneratingOrientationNotifications();
    DeviceInfo::endGeneratingOrientationNotifications();
    DeviceInfo::setOrientation(DeviceOrientationPortrait);
    EXPECT_EQ(notices, 2);
    DeviceInfo::endGeneratingOrientationNotifications();
    DeviceInfo::setOrientation(DeviceOrientationLandscapeRight);
    EXPECT_EQ(notices, 2);
    // The observer refers to local variables, so it must be gone from the shared centre before the
    // test returns.
    NotificationCenter::defaultCenter().removeObserver(&key);
}

TEST_F(DeviceTest, UrlsHandedToTheSystemAreRecordedInOrder) {
    EXPECT_TRUE(SystemUrls::open("http://127.0.0.1:8080/offline.html"));
    EXPECT_TRUE(SystemUrls::open("mailto:support@vorl.invalid"));
    EXPECT_TRUE(SystemUrls::open("tel://5550100"));
    // Text without a scheme and empty text are refused and must be absent from the record below.
    EXPECT_FALSE(SystemUrls::open("no scheme here"));
    EXPECT_FALSE(SystemUrls::open(""));
    EXPECT_EQ(SystemUrls::opened(), (std::vector<std::string>{"http://127.0.0.1:8080/offline.html",
                                                              "mailto:support@vorl.invalid", "tel://5550100"}));
    auto reach = Reachability::shared();
    EXPECT_EQ(reach, Reachability::shared());
    reach->setHostName("127.0.0.1");
    EXPECT_TRUE(reach->startNotifier());
    EXPECT_EQ(reach->currentStatus(), ReachableViaWiFi);
}

// With "Library" a file the identifier could not be stored and every request
// carried a new one; a FIFO in its place hung the reader. The identity is now
// made once per process and kept in memory; whatever was in the way is kept
// aside as DeviceIdentifier.bad.
TEST_F(DeviceTest, UniqueIdentifierStaysTheSameWhenItCannotBeStored) {
    const std::regex identifier("[0-9a-f]{40}");
    // With a plain file named "Library" nothing can be created beneath it, so the identifier can
    // live only in memory.
    ASSERT_TRUE(Files::writeAtomically(env.file("Library"), std::string_view("a file, not a folder")));
    std::string id = DeviceInfo::uniqueIdentifier();
    EXPECT_TRUE(std::regex_match(id, identifier)) << id;
    EXPECT_EQ(DeviceInfo::uniqueIdentifier(), id);
    // The obstacle here is the parent, not the identifier file, so it is neither moved aside nor
    // changed.
    EXPECT_EQ(Files::read(env.file("Library")), "a file, not a folder");

    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"not an identifier", [](const std::string& p) { Files::writeAtomically(p, std::string_view("xyz")); }},
        {"a link to /dev/zero", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
    };
    // Each case has a fresh root and so a fresh path; an identifier remembered for an earlier case
    // cannot answer for it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder phone;
        Home::setRoot(phone.path());
        std::string path = Files::join(Home::library(), "DeviceIdentifier");
        c.make(path);
        std::string made = DeviceInfo::uniqueIdentifier();
        EXPECT_TRUE(std::regex_match(made, identifier)) << made;
        // Once the obstacle is out of the way the new identifier is stored as a regular file, not
        // written through the link.
        EXPECT_EQ(Files::read(path), made);
        // For the link this follows it to /dev/zero: the link itself was moved, not its target.
        EXPECT_TRUE(Files::exists(path + ".bad"));
        EXPECT_EQ(DeviceInfo::uniqueIdentifier(), made);
    }
}
