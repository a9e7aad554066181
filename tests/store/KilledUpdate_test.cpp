// A product update killed while it moves into Documents, then the vorl
// program started again on the data folder: the folder holds the old set or
// the new set, never a mix, and nothing of the killed run is left.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "platform/system/Files.h"
#include "platform/system/test/KillAtCall.h"
#include "store/VDRZipUnpacker.h"
#include "tests/host/Process.h"
#include "tests/store/FolderTree.h"
#include "tests/store/ZipBuilder.h"

namespace fs = std::filesystem;

namespace {

// The measure's size; the test's is smaller, as a traced child is slow.
constexpr int kMeasuredFiles = 2000;

struct KilledUpdateTest : ::testing::Test {
    platform::system::TemporaryFolder folder{"vorl-killed-update"};
    const fs::path dir = folder.path();
    const fs::path home = dir / "home";
    const fs::path documents = home / "Documents";
    const fs::path archive = dir / "update.zip";

    int files = 300;

    static std::string name(int i) {
        char text[32];
        std::snprintf(text, sizeof text, "f%04d.txt", i);
        return text;
    }
    void SetUp() override { tests::writeFile(dir / "start.vorl", "log\n"); }
    // An old set of `count` files in Documents, and the archive of the new:
    // top-level files and one folder that exists already, as an update of a
    // product gives them.
    void plantOldSet(int count = 300) {
        if (count != files || !fs::exists(archive)) {
            files = count;
            tests::ZipBuilder zip;
            for (int i = 0; i < files - 1; ++i) zip.file(name(i), "new", 0);
            zip.file("levels/one.txt", "new", 0);
            zip.writeTo(archive.string());
        }
        fs::remove_all(home);
        fs::create_directories(documents / "levels");
        for (int i = 0; i < files - 1; ++i) tests::writeFile(documents / name(i), "old");
        tests::writeFile(documents / "levels" / "one.txt", "old");
        tests::writeFile(documents / "levels" / "kept.txt", "kept");
    }
    void update() const {
        VDRZipUnpacker::unpack(archive.string(), documents.string(), VDRZipUnpacker::Limits{});
    }
    tests::ProcessResult startAgain() const {
        return tests::run({VORL_EXE, "--headless", "--resources", VORL_BUNDLE, "--data-dir", home.string(), "--script",
                           (dir / "start.vorl").string()},
                          dir);
    }
    // How many of the update's files hold the old and the new content.
    std::pair<int, int> oldAndNew() const {
        int old = 0, fresh = 0;
        auto count = [&](const fs::path& file) {
            auto bytes = platform::system::Files::read(file.string());
            if (bytes == "old") ++old;
            if (bytes == "new") ++fresh;
        };
        for (int i = 0; i < files - 1; ++i) count(documents / name(i));
        count(documents / "levels" / "one.txt");
        return {old, fresh};
    }
    // What the data folder holds besides the content and the program's own
    // files: a killed run's leftovers.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const auto& [path, bytes] : tests::treeOf(home)) {
            if (path.starts_with("Documents/") && path.find("/.") == std::string::npos) continue;
            if (path.starts_with("Library/") || path == "vorl.lock" || path == "tmp/") continue;
            // The program's own folders, made as they are asked for.
            if (path == "Media/" || path == "Media/PhotoAlbum/") continue;
            found.push_back(path);
        }
        return found;
    }
};

}  // namespace

TEST_F(KilledUpdateTest, AnUpdateKilledAtAnyRenameEndsWholeAtTheNextStart) {
    // At the journal's rename, then before the first entry's, after a few,
    // midway, and before the last two.
    for (int count : {1, 2, 26, 150, 300, 301}) {
        SCOPED_TRACE("killed at rename " + std::to_string(count));
        plantOldSet();
        ASSERT_TRUE(tests::killAtCall([&] { update(); }, tests::kRenameCalls, count));
        auto next = startAgain();
        EXPECT_EQ(next.status, 0) << next.err;
        auto [old, fresh] = oldAndNew();
        EXPECT_TRUE(old == files || fresh == files) << old << " old and " << fresh << " new";
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
        EXPECT_EQ(platform::system::Files::read((documents / "levels" / "kept.txt").string()), "kept");
    }
}

// The measure of a killed update: DISABLED, as its moments are random. Run
// with --gtest_also_run_disabled_tests; it prints what each next start found.
TEST_F(KilledUpdateTest, DISABLED_TwentyKillsAtRandomMomentsOfTheMove) {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> moment(1, kMeasuredFiles + 1);
    int mixed = 0, withLeftovers = 0;
    for (int round = 0; round < 20; ++round) {
        plantOldSet(kMeasuredFiles);
        int count = moment(random);
        bool killed = tests::killAtCall([&] { update(); }, tests::kRenameCalls, count);
        auto [oldBefore, newBefore] = oldAndNew();
        startAgain();
        auto [old, fresh] = oldAndNew();
        auto left = leftovers();
        if (old != files && fresh != files) ++mixed;
        if (!left.empty()) ++withLeftovers;
        std::printf("kill at rename %4d%s: before the start %4d old %4d new; after %4d old %4d new, %zu leftovers\n",
                    count, killed ? "" : " (not reached)", oldBefore, newBefore, old, fresh, left.size());
    }
    std::printf("mixed folders after the next start: %d of 20; with leftovers: %d of 20\n", mixed, withLeftovers);
}

// What killed runs leave waited for the next store command, or stayed for
// good: each start of the program now removes it, and only it.
TEST_F(KilledUpdateTest, AStartRemovesWhatKilledRunsLeftAndNothingElse) {
    plantOldSet();
    const std::map<std::string, bool> planted = {
        {"Library/Preferences/.com.vorl.gallery.plist.AbC123", true},
        {"Library/Preferences/.com.vorl.gallery.plist.bad", false},
        {"Library/.DeviceIdentifier.Q1w2E3", true},
        {"Media/PhotoAlbum/.IMG_000001.png.Zz9Yy8", true},
        {"Media/PhotoAlbum/IMG_000002.png", false},
        {"Documents/vdr/.downloads.Aa1Bb2", true},
        {"Documents/.config.backup", false},  // content of a product
        {"tmp/5D1AE65A-3EF9-4351-8C2B-96EDBEF3A9A7.zip", true},
        {"tmp/5D1AE65A-3EF9-4351-8C2B-96EDBEF3A9A7.zip.part-77-3", true},
        {"tmp/notes.zip", false},
        {"Documents/.unpacking-0B6EA5C4-1D2E-4F60-8A7B-9C0D1E2F3A4B/staging-of-the-content-store", true},
        {"Documents/.unpacking-0B6EA5C4-1D2E-4F60-8A7B-9C0D1E2F3A4B/content/f0001.txt", true},
    };
    for (const auto& [path, removed] : planted) {
        fs::create_directories((home / path).parent_path());
        tests::writeFile(home / path, "left");
    }
    auto next = startAgain();
    EXPECT_EQ(next.status, 0) << next.err;
    for (const auto& [path, removed] : planted) EXPECT_EQ(fs::exists(home / path), !removed) << path;
    EXPECT_FALSE(fs::exists(documents / ".unpacking-0B6EA5C4-1D2E-4F60-8A7B-9C0D1E2F3A4B"));
    EXPECT_EQ(oldAndNew(), std::make_pair(files, 0)) << "an update that had not begun moving is not made";
    for (const char* line : {"Vendra: removed 1 unfinished unpacking folders\n",
                             "Vendra: removed 2 unfinished downloads\n",
                             "Vendra: removed 1 temporary copies of the download history\n",
                             "removed 3 temporary copies of unfinished writes\n"})
        EXPECT_NE(next.out.find(line), std::string::npos) << line << next.out;
}
