// The scripts a newcomer runs first, as processes: scripts/tour (which
// scripts/run starts where there is no display) and scripts/install-deps.
#include <gtest/gtest.h>

#include <cstdlib>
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

    // The file of the program's errors is read once whatever writes it has
    // finished: a slow tee (a busy machine) used to leave it empty by then.
    const fs::path slow = dir / "slow-bin";
    fs::create_directories(slow);
    tests::writeFile(slow / "tee", "#!/bin/sh\nsleep 1\nexec /usr/bin/tee \"$@\"\n");
    fs::permissions(slow / "tee", fs::perms::owner_all);
    tests::writeFile(dir / "tour.vorl", "snapshot one.png\nexpect \"Purple\"\n");
    auto late = tests::run({kTour, out.string(), script, HOST_FIXTURE_APP}, dir,
                           {"PATH=" + slow.string() + ":" + std::getenv("PATH")});
    EXPECT_EQ(late.status, 1) << late.err;
    EXPECT_EQ(lastLine(late.out), "The tour failed at line 2 of " + script +
                                      " (exit status 1); the snapshot it took is in " + out.string());
    EXPECT_NE(late.err.find("tour.vorl:2: expect \"Purple\""), std::string::npos) << late.err;

    // Ctrl-C ends the program and the tour says so in its last line. The
    // program is a stand-in that runs until the signal comes.
    tests::writeFile(dir / "endless", "#!/bin/sh\nsleep 30\n");
    fs::permissions(dir / "endless", fs::perms::owner_all);
    const std::string shell = "set -m; '" + kTour + "' '" + out.string() + "' '" + script + "' '" +
                              (dir / "endless").string() + "' & sleep 1; kill -INT -$!; wait $!";
    auto interrupted = tests::run({"/bin/bash", "-c", shell}, dir);
    EXPECT_EQ(interrupted.status, 130) << interrupted.err;
    EXPECT_EQ(lastLine(interrupted.out), "The tour was interrupted (exit status 130); it took no snapshots")
        << interrupted.out;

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

// Every script of scripts/ answers --help with its usage before it installs
// or builds anything; scripts/run --help and --settings run no tour, so the
// last one's snapshots stay. The scripts run from a copy of the tree whose
// build holds a finished tour and the program; cmake and the package tools
// are stand-ins on PATH that note each call.
TEST_F(SetupScriptsTest, EveryScriptAnswersHelpBeforeItBuildsAnything) {
    const fs::path tree = dir / "tree";
    fs::create_directories(tree);
    fs::copy(VORL_SCRIPTS_DIR, tree / "scripts", fs::copy_options::recursive);
    const fs::path lastTour = tree / "build" / "tour";
    fs::create_directories(lastTour);
    tests::writeFile(lastTour / ".vorl-tour", "");
    tests::writeFile(lastTour / "01-news.png", "a snapshot");
    fs::create_directories(tree / "build" / "default" / "programs" / "vorl");
    fs::create_symlink(HOST_FIXTURE_APP, tree / "build" / "default" / "programs" / "vorl" / "vorl");
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    for (const char* tool : {"cmake", "ctest", "dpkg-query", "apt-get", "sudo", "clang"}) {
        tests::writeFile(bin / tool, "#!/bin/sh\necho " + std::string(tool) + " \"$@\" >>'" +
                                         (dir / "called").string() + "'\n");
        fs::permissions(bin / tool, fs::perms::owner_all);
    }
    const std::vector<std::string> env = {"PATH=" + bin.string() + ":" + std::getenv("PATH"), "DISPLAY=",
                                          "WAYLAND_DISPLAY="};

    int scripts = 0;
    for (const auto& entry : fs::directory_iterator(tree / "scripts")) {
        if (!entry.is_regular_file() || (entry.status().permissions() & fs::perms::owner_exec) == fs::perms::none)
            continue;
        ++scripts;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        auto r = tests::run({entry.path().string(), "--help"}, dir, env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Usage: scripts/" + name), std::string::npos) << r.out;
        auto called = tests::readFile(dir / "called");
        EXPECT_EQ(called.substr(0, called.find('\n')), "") << "it went on past --help";
        fs::remove(dir / "called");
        if (name == "run") EXPECT_NE(r.out.find("--data-dir DIR"), std::string::npos) << "no program options";
    }
    EXPECT_GE(scripts, 7);
    // --settings is answered by the program, not taken for a finished tour.
    auto settings = tests::run({(tree / "scripts" / "run").string(), "--no-demo", "--settings"}, dir, env);
    EXPECT_EQ(settings.status, 0) << settings.err;
    EXPECT_NE(settings.out.find("gallery.base = "), std::string::npos) << settings.out;
    EXPECT_EQ(settings.out.find("The tour"), std::string::npos) << settings.out;
    EXPECT_TRUE(fs::exists(lastTour / "01-news.png")) << "the last tour's snapshots went";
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
