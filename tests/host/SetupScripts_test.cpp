// The scripts a newcomer runs first, as processes: scripts/tour (which
// scripts/run starts where there is no display) and scripts/install-deps.
#include <gtest/gtest.h>

#include <filesystem>

#include "FixtureApp.h"
#include "Process.h"
#include "platform/system/Files.h"

namespace {

namespace fs = std::filesystem;

const std::string kTour = std::string(VORL_SCRIPTS_DIR) + "/tour";
const std::string kInstallDeps = std::string(VORL_SCRIPTS_DIR) + "/install-deps";

std::string lastLine(const std::string& text) {
    auto end = text.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    auto start = text.rfind('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end - start + 1);
}

struct SetupScriptsTest : ::testing::Test {
    platform::system::TemporaryFolder folder{"vorl-hosttest"};
    const std::filesystem::path dir = folder.path();
};

}  // namespace

// scripts/tour, as scripts/run starts it where there is no display: each tour
// starts from an empty folder and a fresh data folder of its own, and a
// failed one says where it stopped and what it took.
TEST_F(SetupScriptsTest, ATourStartsFreshAndAFailedOneSaysWhereItStopped) {
    const fs::path out = dir / "tour";
    auto tour = [&](const std::string& script, std::vector<std::string> extra = {}) {
        tests::writeFile(dir / "tour.vorl", script);
        std::vector<std::string> args = {kTour, "--copy", (dir / "tour.vorl").string(), "copied.png",
                                         out.string(), (dir / "tour.vorl").string(), HOST_FIXTURE_APP};
        args.insert(args.end(), extra.begin(), extra.end());
        return tests::run(args, dir, {"XDG_DATA_HOME=" + (dir / "xdg").string()});
    };

    // An earlier tour left a snapshot and a saved file behind.
    ASSERT_EQ(tour("snapshot old.png\n").status, 0);
    tests::writeFile(out / "data" / "saved-earlier", "x");
    ASSERT_TRUE(fs::exists(out / "data" / "saved-earlier")) << "the tour made no data folder of its own";
    auto fine = tour("snapshot first.png\n");
    ASSERT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(lastLine(fine.out), "The tour's snapshots are in " + out.string());
    EXPECT_TRUE(fs::exists(out / "first.png"));
    EXPECT_TRUE(fs::exists(out / "copied.png"));
    EXPECT_FALSE(fs::exists(out / "old.png")) << "an earlier tour's snapshot is left";
    EXPECT_TRUE(fs::is_directory(out / "data"));
    EXPECT_FALSE(fs::exists(out / "data" / "saved-earlier")) << "the data folder is not fresh";
    EXPECT_FALSE(fs::exists(dir / "xdg" / "vorl")) << "the tour used the user's data folder";

    const std::string script = (dir / "tour.vorl").string();
    struct Case {
        std::string script;
        std::vector<std::string> extra;
        int status;
        std::string last;
    };
    const std::vector<Case> cases = {
        {"snapshot one.png\nsnapshot two.png\nexpect \"Purple\"\n", {}, 1,
         "The tour failed at line 3 of " + script + " (exit status 1); the 2 snapshots it took are in " + out.string()},
        {"snapshot one.png\n\nexpect \"Purple\"\n", {}, 1,
         "The tour failed at line 3 of " + script + " (exit status 1); the snapshot it took is in " + out.string()},
        {"wait 1\nsnapshto x.png\n", {}, 2,
         "The tour failed at line 2 of " + script + " (exit status 2); it took no snapshots"},
        {"snapshot one.png\n", {"--bogus"}, 2, "The tour failed (exit status 2, as said above); it took no snapshots"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto r = tour(c.script, c.extra);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(lastLine(r.out), c.last) << r.out;
        EXPECT_FALSE(fs::exists(out / "first.png"));
    }

    // A folder of other files is not emptied.
    fs::remove_all(out);
    fs::create_directories(out);
    tests::writeFile(out / "keep.txt", "mine");
    auto refused = tour("snapshot one.png\n");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(out.string() + " holds other files"), std::string::npos) << refused.err;
    EXPECT_TRUE(fs::exists(out / "keep.txt"));
    EXPECT_FALSE(fs::exists(out / "one.png"));
}

// A machine without a package the build needs: the script installs it as
// root (through sudo for others), or says which command root must run. The
// package database, the user and sudo are stand-ins on PATH.
TEST_F(SetupScriptsTest, InstallDepsNamesTheRootCommandWhereItCannotInstall) {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    for (const char* tool : {"bash", "grep"}) fs::create_symlink(fs::path("/bin") / tool, bin / tool);
    auto standIn = [&](const std::string& name, const std::string& body) {
        tests::writeFile(bin / name, "#!/bin/sh\n" + body);
        fs::permissions(bin / name, fs::perms::owner_all);
    };
    // dpkg-query -W -f=${Status} PACKAGE: installed unless MISSING names it.
    standIn("dpkg-query", "for p in $MISSING; do [ \"$p\" = \"$3\" ] && exit 1; done\nprintf 'install ok installed'\n");
    standIn("id", "echo 1000\n");
    auto run = [&](std::vector<std::string> args, const std::string& missing) {
        args.insert(args.begin(), kInstallDeps);
        return tests::run(args, dir, {"PATH=" + bin.string(), "MISSING=" + missing});
    };

    auto ready = run({}, "");
    EXPECT_EQ(ready.status, 0) << ready.err;
    EXPECT_EQ(ready.out + ready.err, "");
    auto fuzzReady = run({"--fuzz"}, "uuid-dev");
    EXPECT_EQ(fuzzReady.status, 0) << "uuid-dev is needed no more: " << fuzzReady.err;

    struct Case {
        std::vector<std::string> args;
        std::string missing;
        bool sudo;  // a sudo that refuses this user
        std::string why;
        std::string command;
    };
    const std::vector<Case> cases = {
        {{}, "libfmt-dev", false, "installing them needs root, and there is no sudo here",
         "apt-get install -y --no-install-recommends libfmt-dev"},
        {{"--fuzz"}, "libclang-rt-14-dev xvfb", false, "no sudo here",
         "apt-get install -y --no-install-recommends xvfb libclang-rt-14-dev"},
        {{}, "libfmt-dev", true, "the installation failed (see above)",
         "apt-get install -y --no-install-recommends libfmt-dev"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        fs::remove(bin / "sudo");
        if (c.sudo) standIn("sudo", "echo \"$(id) is not allowed to run sudo\" >&2\nexit 1\n");
        auto r = run(c.args, c.missing);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("As root, run:\n  apt-get update && " + c.command + "\n"), std::string::npos) << r.err;
    }
    EXPECT_EQ(run({"--fast"}, "").status, 2);
}
