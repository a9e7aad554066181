#include "platform/system/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/ResetRegistry.h"
#include "platform/system/Settings.h"

using namespace platform::system;

namespace {
using State = Files::OwnFile::State;
}

// A FIFO used to hang the reader and a link to /dev/zero to read until memory
// ran out: only regular files within the cap are read now.
TEST(FilesTest, OwnFilesAreReadOnlyWhenRegularAndWithinTheCap) {
    TemporaryFolder dir;
    ASSERT_TRUE(Files::writeAtomically(dir.file("plain"), std::string_view("12345678")));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.file("zero").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("plain").c_str(), dir.file("link").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
    ASSERT_TRUE(Files::createDirectories(dir.file("folder")));
    struct Case {
        const char* name;
        std::size_t cap;
        State state;
    } cases[] = {
        {"plain", 8, State::Read},          {"plain", 7, State::Unreadable}, {"link", 100, State::Read},
        {"fifo", 100, State::Unreadable},   {"zero", 100, State::Unreadable}, {"folder", 100, State::Unreadable},
        {"dangling", 100, State::Unreadable}, {"missing", 100, State::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " cap " + std::to_string(c.cap));
        auto file = Files::readOwnFile(dir.file(c.name), c.cap);
        EXPECT_EQ(file.state, c.state);
        EXPECT_EQ(file.bytes, c.state == State::Read ? "12345678" : "");
    }

    Settings::set("system.maxFileBytes", "4");
    EXPECT_EQ(Files::maxOwnFileBytes(), 4u);
    platform::base::ResetRegistry::resetAll();
    EXPECT_EQ(Files::maxOwnFileBytes(), 8u * 1024 * 1024);
}

TEST(FilesTest, MovingAsideKeepsEveryCopyUnderItsOwnNumber) {
    TemporaryFolder dir;
    std::string path = dir.file("prefs.plist");
    EXPECT_TRUE(Files::moveAside(path));  // nothing there: nothing to do
    ASSERT_TRUE(Files::writeAtomically(path, std::string_view("first")));
    ASSERT_TRUE(Files::moveAside(path));
    EXPECT_FALSE(Files::exists(path));
    EXPECT_EQ(Files::read(path + ".bad"), "first");
    ASSERT_TRUE(Files::writeAtomically(path, std::string_view("second")));
    ASSERT_TRUE(Files::moveAside(path));
    EXPECT_EQ(Files::read(path + ".bad"), "first") << "an earlier copy is never replaced";
    EXPECT_EQ(Files::read(path + ".bad.1"), "second");
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    EXPECT_TRUE(Files::moveAside(path));
    EXPECT_FALSE(Files::exists(path));
    EXPECT_TRUE(Files::exists(path + ".bad.2"));
    // A gap is filled, and no number is skipped past a taken one.
    ASSERT_TRUE(Files::remove(path + ".bad.1"));
    ASSERT_TRUE(Files::writeAtomically(path, std::string_view("third")));
    ASSERT_TRUE(Files::moveAside(path));
    EXPECT_EQ(Files::read(path + ".bad.1"), "third");
    EXPECT_EQ(Files::read(path + ".bad"), "first");
}
