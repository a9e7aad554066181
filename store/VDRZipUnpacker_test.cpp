/*
 * Runs the unpacker against real folders and checks both its answer and the file tree that
 * remains. The fixture prepares a target with one older file and the system's own files; a test
 * builds an archive in memory, and unpack() writes it beside the target and extracts it. Several
 * refusals are judged against a snapshot of the target taken before the call, so that anything
 * added or lost shows. The mending tests use no archive and lay out a killed run's staging folder
 * by hand, while the name test touches no files.
 */
#include "store/VDRZipUnpacker.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/system/Files.h"
#include "tests/store/StoreTestSupport.h"

using platform::system::Files;
using platform::system::TemporaryFolder;
using tests::treeOf;
using tests::writeFile;
using tests::ZipBuilder;

namespace {

// The archive with its first entry's uncompressed size raised by `more`, in
// the local header and the directory alike: a size that its data cannot fill.
std::string claimingMore(std::string bytes, std::uint32_t more) {
    // A failed ASSERT leaves only this lambda, so claimingMore would then still return the bytes,
    // unraised for that record.
    auto raise = [&](const char* signature, std::size_t offset) {
        auto at = bytes.find(std::string(signature, 4));
        ASSERT_NE(at, std::string::npos);
        std::uint32_t size = 0;
        // Zip fields are little-endian, so the read starts at the highest byte: 88 13 00 00 gives
        // 0x1388 = 5000, and 1 more is written back as 89 13 00 00. Without the unsigned cast, a
        // byte such as 0x88 could be sign-extended and spoil the sum.
        for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(bytes[at + offset + i]);
        size += more;
        for (int i = 0; i < 4; ++i) bytes[at + offset + i] = static_cast<char>(size >> (8 * i));
    };
    // Both records get the same new size, so a refusal cannot come from the two disagreeing.
    raise("PK\3\4", 22);
    raise("PK\1\2", 24);
    return bytes;
}

struct UnpackerTest : ::testing::Test {
    // Declared first because the two paths below are made from it. The archive lies outside the
    // target and so does not appear in the target's tree.
    TemporaryFolder scratch{"unpacker-test"};
    std::string target = scratch.file("Documents");
    std::string archive = scratch.file("content.zip");
    // A test that needs tighter caps changes these before it calls unpack().
    VDRZipUnpacker::Limits limits;

    void SetUp() override {
        // What was there before: older content and the system's own files.
        writeFile(target + "/levels/one.txt", "old one");
        writeFile(target + "/zentrel.cookies", "cookies");
        writeFile(target + "/vdr/downloads", "history");
    }
    // Can be called repeatedly within a test: the archive path is reused, and the target keeps
    // whatever earlier calls put there.
    VDRZipUnpacker::Result unpack(const std::string& bytes) {
        writeFile(archive, bytes);
        return VDRZipUnpacker::unpack(archive, target, limits);
    }
};

}  // namespace

TEST_F(UnpackerTest, EntriesLandAtTheirPathsOverwritingOlderFilesAndNothingIsLeftBehind) {
    auto bytes = ZipBuilder()
                     .folder("levels/")
                     .file("levels/one.txt", "new one")
                     .file("levels/deep/two.bin", std::string("\0\1\2", 3), 0)
                     .file("./top.txt", "top")
                     .file("art//a.png", std::string(100000, 'a'), 9)
                     .bytes();
    auto result = unpack(bytes);
    ASSERT_TRUE(result) << result.error;
    // The folder entry counts too, while "levels/deep" and "art", which have no entry of their
    // own, do not.
    EXPECT_EQ(result.entries, 5u);
    EXPECT_EQ(result.bytes, 7u + 3u + 3u + 100000u);
    // The whole tree is compared, so a stray file fails the test as surely as a missing one.
    // Folders are keyed with a trailing "/" and an empty value.
    std::map<std::string, std::string> expected = {
        {"levels/", ""},           {"levels/one.txt", "new one"}, {"levels/deep/", ""},
        {"levels/deep/two.bin", std::string("\0\1\2", 3)},       {"top.txt", "top"},
        {"art/", ""},              {"art/a.png", std::string(100000, 'a')},
        {"zentrel.cookies", "cookies"}, {"vdr/", ""},             {"vdr/downloads", "history"},
    };
    EXPECT_EQ(treeOf(target), expected) << "no staging folder is left";
}

TEST_F(UnpackerTest, AHostileOrBrokenArchiveLeavesTheFolderAsItWas) {
    // Valid entries come ahead of the bad one in the cases built on this, so an unpacker that
    // delivered files as it read them would leave "fresh.txt" behind. Each case extends its own
    // copy.
    ZipBuilder good;
    good.file("levels/one.txt", "overwritten?").file("fresh.txt", "fresh");
    std::string truncated = good.bytes();
    // The end record sits last in a zip, so half the file has lost it.
    truncated.resize(truncated.size() / 2);
    // A stored entry whose bytes no longer match their checksum.
    std::string damaged = ZipBuilder(good).file("stored.txt", "STORED-DATA", 0).bytes();
    // Stored data appears verbatim in the archive, so it can be found and changed. The length
    // stays the same, which leaves the checksum to tell.
    damaged[damaged.find("STORED-DATA")] = 'X';

    // The NUL name is patched in over a placeholder of the same 8 bytes, so the recorded name
    // lengths still hold. The last two cases have acceptable names and clash only with what SetUp
    // put in the target: "levels/one.txt" is a file there and "levels" a folder.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"parent", ZipBuilder(good).file("../x", "x").bytes()},
        {"absolute", ZipBuilder(good).file("/x", "x").bytes()},
        {"climbing", ZipBuilder(good).file("a/../../x", "x").bytes()},
        {"backslash", ZipBuilder(good).file("..\\x", "x").bytes()},
        {"drive", ZipBuilder(good).file("C:/x", "x").bytes()},
        {"nul", ZipBuilder::patched(ZipBuilder(good).file("nul#name", "x").bytes(), "nul#name",
                                    std::string("nul\0name", 8))},
        {"link", ZipBuilder(good).link("levels/link", "/etc/passwd").bytes()},
        {"cookie file", ZipBuilder(good).file("zentrel.cookies", "evil").bytes()},
        {"first-start marker", ZipBuilder(good).file("./zentrelDownload", "").bytes()},
        {"history", ZipBuilder(good).file("vdr/downloads", "evil").bytes()},
        {"history folder", ZipBuilder(good).folder("vdr").bytes()},
        {"empty file", ""},
        {"not a zip", "PK but not really an archive"},
        {"truncated", truncated},
        {"damaged data", damaged},
        // The directory says more than the data holds: no short file is delivered.
        {"short stored data", claimingMore(ZipBuilder().file("fresh.txt", "fresh", 0).bytes(), 2)},
        {"short deflated data", claimingMore(ZipBuilder().file("fresh.txt", std::string(5000, 'f')).bytes(), 1)},
        {"staging name", ZipBuilder(good).file(".unpacking-1234/staging-of-the-content-store", "").bytes()},
        {"file in the way of a folder", ZipBuilder().file("fresh.txt", "x").file("levels/one.txt/inner", "x").bytes()},
        {"folder in the way of a file", ZipBuilder().file("fresh.txt", "x").file("levels", "x").bytes()},
    };
    // One snapshot serves every case, since none may change the target. If one does, the later
    // cases fail as well, so the first failure is the one to read.
    auto before = treeOf(target);
    for (const auto& c : cases) {
        auto result = unpack(c.bytes);
        EXPECT_FALSE(result) << c.what;
        EXPECT_FALSE(result.error.empty()) << c.what;
        EXPECT_EQ(treeOf(target), before) << c.what;
    }
}

TEST_F(UnpackerTest, TheEntryCountAndTheUnpackedSizeAreCapped) {
    limits.maxBytes = 1 << 20;
    limits.maxEntries = 3;
    std::string bomb = ZipBuilder().file("bomb.bin", std::string(20 << 20, '\0'), 9).bytes();
    // The bomb holds 20 MiB against a cap of 1 MiB, yet the archive itself is far below the cap,
    // so its file size cannot be what gets it refused.
    ASSERT_LT(bomb.size(), 100000u) << "a small archive that unpacks past the cap";
    auto before = treeOf(target);
    EXPECT_FALSE(unpack(bomb));
    // Each file alone is under the cap of 1024 KiB; together they make 1200 KiB.
    EXPECT_FALSE(unpack(ZipBuilder()
                            .file("a", std::string(600 << 10, 'a'))
                            .file("b", std::string(600 << 10, 'b'))
                            .bytes()))
        << "the sizes add up";
    // Empty files add no bytes, so only the count, 4 against 3, can refuse this one.
    EXPECT_FALSE(unpack(ZipBuilder().file("1", "").file("2", "").file("3", "").file("4", "").bytes()));
    EXPECT_EQ(treeOf(target), before);
    // Exactly three entries and exactly 1 MiB pass: both caps are inclusive. This comes after the
    // tree comparison because it does change the target.
    EXPECT_TRUE(unpack(ZipBuilder().file("1", "").file("2", "").file("3", std::string(1 << 20, 'c')).bytes()));
}

TEST_F(UnpackerTest, ALinkAlreadyInTheFolderIsNotFollowed) {
    TemporaryFolder outside("unpacker-outside");
    // The entry's name below is a clean relative path, so checking names is not enough: the
    // refusal has to come from looking at what the target already holds.
    std::filesystem::create_directory_symlink(outside.path(), target + "/elsewhere");
    auto result = unpack(ZipBuilder().file("elsewhere/planted.txt", "x").bytes());
    EXPECT_FALSE(result);
    EXPECT_TRUE(treeOf(outside.path()).empty());
}

TEST(VDRZipUnpackerNames, RelativePathsAreCleanedAndHostileOnesRefused) {
    // The name is a std::string so that a NUL inside it survives. Refusals apply to the cleaned
    // path: "./vdr/x" is refused as "vdr/x", while "x/vdr/a" passes because only the top level is
    // reserved. Only a whole ".." part climbs, so "..x" is fine, and a drive is a single letter
    // before the colon, so "ab:c" is too. "./" gives an empty path, which differs from none.
    struct Case {
        std::string name;
        std::optional<std::string> path;
    } cases[] = {
        {"a/b.txt", "a/b.txt"},
        {"./a//b/./c", "a/b/c"},
        {"dir/", "dir"},
        {"./", ""},
        {"..x/y..", "..x/y.."},
        {"vdrx/a", "vdrx/a"},
        {"x/vdr/a", "x/vdr/a"},
        {"x/zentrel.cookies", "x/zentrel.cookies"},
        {"ab:c", "ab:c"},
        {"", std::nullopt},
        {"/a", std::nullopt},
        {"..", std::nullopt},
        {"a/../b", std::nullopt},
        {"a\\b", std::nullopt},
        {"C:x", std::nullopt},
        {"c:/x", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"vdr", std::nullopt},
        {"./vdr/x", std::nullopt},
        {"zentrel.cookies", std::nullopt},
        {"zentrelDownload", std::nullopt},
        {".unpacking-x", std::nullopt},
        {"./.unpacking-x/y", std::nullopt},
        {"a/.unpacking-x", "a/.unpacking-x"},
        {".unpacking", ".unpacking"},
    };
    for (const auto& c : cases) EXPECT_EQ(VDRZipUnpacker::safeRelativePath(c.name), c.path) << c.name;
}

// An archive with no entries at all (the 22 bytes of the end record) is an
// archive: it unpacks nothing and succeeds.
TEST_F(UnpackerTest, AnArchiveWithoutEntriesUnpacksNothing) {
    auto before = treeOf(target);
    // The second archive is spelled out by hand, 4 signature bytes and 18 zeros, so the test does
    // not rest on the builder alone.
    for (const std::string& bytes : {ZipBuilder().bytes(), std::string("PK\5\6", 4) + std::string(18, '\0')}) {
        ASSERT_EQ(bytes.size(), 22u);
        auto result = unpack(bytes);
        EXPECT_TRUE(result) << result.error;
        EXPECT_EQ(result.entries, 0u);
        EXPECT_EQ(treeOf(target), before);
    }
    // The end record alone, but claiming an entry, or with bytes past its comment, is not.
    std::string claims = ZipBuilder().bytes();
    // These are the low bytes of the two entry counts, which agree with each other here; the loop
    // below raises each on its own.
    claims[8] = claims[10] = 1;
    EXPECT_FALSE(unpack(claims));
    EXPECT_FALSE(unpack(ZipBuilder().bytes() + "x"));
    // Nor is one whose any other field is not that of an empty archive: each
    // alone, so that none of them is taken for an empty product.
    struct Field {
        const char* what;
        std::size_t offset;
    } fields[] = {
        {"this disk's number", 4},
        {"the directory's disk", 6},
        {"one entry on this disk", 8},
        {"one entry in all", 10},
        {"the directory's size", 12},
        {"the directory's offset", 16},
        {"a comment that is not there", 20},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.what);
        std::string bytes = ZipBuilder().bytes();
        // Fields are little-endian, so setting the byte at the offset makes the value 1. Fresh
        // bytes in each round keep the other fields at zero.
        bytes[f.offset] = 1;
        auto result = unpack(bytes);
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.error.empty());
        EXPECT_EQ(treeOf(target), before);
    }
}

// A folder that exists is replaced by one that holds its old files and the
// archive's, in one swap: each top-level entry is old or new, never gone.
TEST_F(UnpackerTest, AnExistingFolderKeepsTheFilesTheArchiveDoesNotHold) {
    // Old files at two depths: the swap replaces "levels" as a whole, so these survive only if
    // they are carried into the new folder, nested ones included.
    writeFile(target + "/levels/keep.txt", "kept");
    writeFile(target + "/levels/sub/old.txt", "old");
    auto result = unpack(ZipBuilder()
                             .file("levels/one.txt", "new one")
                             .file("levels/sub/new.txt", "new")
                             .file("top.txt", "top")
                             .bytes());
    ASSERT_TRUE(result) << result.error;
    std::map<std::string, std::string> expected = {
        {"levels/", ""},          {"levels/one.txt", "new one"},   {"levels/keep.txt", "kept"},
        {"levels/sub/", ""},      {"levels/sub/old.txt", "old"},   {"levels/sub/new.txt", "new"},
        {"top.txt", "top"},       {"zentrel.cookies", "cookies"},  {"vdr/", ""},
        {"vdr/downloads", "history"},
    };
    EXPECT_EQ(treeOf(target), expected);
}

// What a killed unpack leaves is removed at the next start, and only that:
// a folder of the name without the marker, a link or a file of the name stay.
TEST_F(UnpackerTest, OnlyTheUnpackersOwnLeftoversAreRemoved) {
    TemporaryFolder outside("unpacker-outside");
    // The linked folder has both marker and content, so it would pass for a staging folder if the
    // link were followed.
    writeFile(outside.file("staging-of-the-content-store"), "");
    writeFile(outside.file("content/precious.txt"), "precious");
    const std::string killed = target + "/.unpacking-0b6ea5c4";
    writeFile(killed + "/staging-of-the-content-store", "");
    writeFile(killed + "/content/levels/one.txt", "half unpacked");
    writeFile(target + "/.unpacking-mine/content/notes.txt", "the user's");
    writeFile(target + "/.unpacking-file", "a file");
    std::filesystem::create_directory_symlink(outside.path(), target + "/.unpacking-link");
    auto outsideBefore = treeOf(outside.path());

    auto mended = VDRZipUnpacker::mendLeftovers(target);
    EXPECT_EQ(mended.removed, 1u);
    EXPECT_EQ(mended.finished, 0u) << "a staging folder without a journal had not begun moving";
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_EQ(Files::read(target + "/.unpacking-mine/content/notes.txt"), "the user's");
    EXPECT_EQ(Files::read(target + "/.unpacking-file"), "a file");
    EXPECT_TRUE(std::filesystem::is_symlink(target + "/.unpacking-link"));
    EXPECT_EQ(treeOf(outside.path()), outsideBefore);
    // The half-unpacked copy was dropped with its staging folder, not moved into place.
    EXPECT_EQ(Files::read(target + "/levels/one.txt"), "old one");
    EXPECT_EQ(VDRZipUnpacker::mendLeftovers(scratch.file("missing")).removed, 0u);
}

// A journal that cannot be read, or that names an entry neither in place nor
// staged, finishes what it can, says what it could not, and its folder goes.
TEST_F(UnpackerTest, AJournalThatCannotBeFollowedIsReportedAndItsFolderGoes) {
    // The first journal lacks its "end" line, and the third names a path where only top-level
    // names belong. The last is well formed, but its entry exists nowhere.
    struct Case {
        const char* name;
        std::string journal;
        std::string problem;
    } cases[] = {
        {"cut short", "vorl-unpack-journal 1\n12 levels\n", "its journal cannot be read"},
        {"another format", "vorl-unpack-journal 2\nend\n", "its journal cannot be read"},
        {"an entry with a path", "vorl-unpack-journal 1\n12 a/b\nend\n", "its journal cannot be read"},
        {"an entry gone", "vorl-unpack-journal 1\n12 gone.txt\nend\n", "'gone.txt' is neither in place nor staged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same folder is laid out anew in each round, which relies on the previous mending
        // having removed it.
        const std::string killed = target + "/.unpacking-0b6ea5c4";
        writeFile(killed + "/staging-of-the-content-store", "");
        writeFile(killed + "/content/levels/one.txt", "new one");
        writeFile(killed + "/journal", c.journal);
        auto mended = VDRZipUnpacker::mendLeftovers(target);
        EXPECT_EQ(mended.finished, 0u);
        EXPECT_EQ(mended.removed, 1u);
        EXPECT_EQ(mended.problems, std::vector<std::string>{".unpacking-0b6ea5c4: " + c.problem});
        EXPECT_FALSE(std::filesystem::exists(killed));
        // The staged "levels" stays out of the target even in the last case, whose journal is
        // readable but does not name it.
        EXPECT_EQ(Files::read(target + "/levels/one.txt"), "old one");
    }
}
