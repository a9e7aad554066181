#include "platform/system/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/base/ResetRegistry.h"
#include "platform/system/Settings.h"
#include "platform/system/test/KillAtCall.h"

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

// A kill in the middle of a write leaves the file as it was (or no file) and
// a temporary copy beside it, which the next start removes. A photo save used
// to write straight to its name: a kill left an empty picture there.
TEST(FilesTest, AKilledWriteLeavesTheFileWholeAndOnlyACopyThatTheNextStartRemoves) {
    struct Case {
        const char* name;
        bool replaces;  // writeAtomically over an old file, else writeNew
        std::initializer_list<long> calls;
    } cases[] = {
        {"atomic write killed at its first write", true, tests::kWriteCalls},
        {"atomic write killed at its rename", true, tests::kRenameCalls},
        {"new file killed at its first write", false, tests::kWriteCalls},
        {"new file killed at its rename", false, tests::kRenameCalls},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder dir;
        std::string path = dir.file("IMG_000001.png");
        if (c.replaces) {
            ASSERT_TRUE(Files::writeAtomically(path, std::string_view("old")));
        }
        std::string bytes(1 << 20, 'n');
        ASSERT_TRUE(tests::killAtCall(
            [&] {
                if (c.replaces) Files::writeAtomically(path, bytes);
                else Files::writeNew(path, bytes);
            },
            c.calls, 1));
        if (c.replaces) {
            EXPECT_EQ(Files::read(path), "old");
        } else {
            EXPECT_FALSE(Files::exists(path)) << "a part of the file is there";
        }
        // The copy, and nothing else, goes.
        std::size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            (void)entry;
            ++entries;
        }
        EXPECT_EQ(entries, c.replaces ? 2u : 1u);
        EXPECT_EQ(Files::removeUnfinishedWrites(dir.path(), [](std::string_view n) { return n == "IMG_000001.png"; }),
                  1u);
        EXPECT_EQ(Files::exists(path), c.replaces);
    }
}

TEST(FilesTest, OnlyTheCopiesOfTheNamedFilesAreRemoved) {
    TemporaryFolder dir;
    struct Case {
        std::string name;
        bool removed;
    } cases[] = {
        {".com.vorl.gallery.plist.AbC123", true},
        {".com.vorl.gallery.plist.000000", true},
        {".other.plist.AbC123", false},            // not a file named so
        {"com.vorl.gallery.plist.AbC123", false},  // no leading dot
        {".com.vorl.gallery.plist.bad", false},    // not six letters or digits
        {".com.vorl.gallery.plist.AbC-23", false},
        {".com.vorl.gallery.plist.AbC1234", false},
        {".com.vorl.gallery.plist", false},
        {"com.vorl.gallery.plist", false},  // the file itself
    };
    for (const auto& c : cases) ASSERT_EQ(Files::writeNew(dir.file(c.name), "x"), Files::NewFile::Written);
    ASSERT_TRUE(Files::createDirectories(dir.file(".com.vorl.gallery.plist.Folder")));
    ASSERT_EQ(::symlink(dir.file("com.vorl.gallery.plist").c_str(), dir.file(".com.vorl.gallery.plist.Link00").c_str()),
              0);
    auto settings = [](std::string_view n) { return n == "com.vorl.gallery.plist"; };
    EXPECT_EQ(Files::removeUnfinishedWrites(dir.path(), settings), 2u);
    for (const auto& c : cases) EXPECT_EQ(Files::exists(dir.file(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(Files::isDirectory(dir.file(".com.vorl.gallery.plist.Folder")));
    EXPECT_EQ(Files::read(dir.file("com.vorl.gallery.plist")), "x");
    EXPECT_EQ(Files::removeUnfinishedWrites(dir.file("missing"), [](std::string_view) { return true; }), 0u);
}
