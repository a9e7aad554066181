// The headless driver as a user runs it: the whole process, a script file,
// its output, its exit status and the files it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "FixtureApp.h"
#include "Process.h"
#include "platform/graphics/Image.h"
#include "platform/system/Files.h"

using tests::ProcessResult;
using platform::graphics::Image;

namespace {

// Each test gets a fresh object and with it a fresh folder. The folder must be declared before
// dir, because members are initialised in that order and dir is taken from it.
struct HeadlessScriptTest : ::testing::Test {
    platform::system::TemporaryFolder folder{"vorl-hosttest"};
    const std::filesystem::path dir{folder.path()};
    // Writes the script over the one before and runs the fixture program with the temporary folder
    // as its working folder, so relative paths in a script land there. Runs within one test share
    // the data folder "home". The extra arguments go last, which lets a case repeat an option such
    // as --data-dir.
    ProcessResult runScript(const std::string& script, std::vector<std::string> extra = {}) {
        tests::writeFile(dir / "script.vorl", script);
        std::vector<std::string> args = {HOST_FIXTURE_APP, "--headless", "--script", "script.vorl",
                                         "--data-dir", (dir / "home").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return tests::run(args, dir);
    }
};

}  // namespace

TEST_F(HeadlessScriptTest, ScriptedTapOnARowOpensItsScreenAndPrintsWhatIsAsked) {
    std::filesystem::create_directories(dir / "shots");
    // The byte-order mark an editor may write first is no part of the first line.
    auto r = runScript(
        "\xEF\xBB\xBF# choose a colour\n"
        "expect \"Colours\"\n"
        "tap \"Green\"\n"
        "wait 1\n"
        "expect \"Chose Green\"\n"
        "expect-not \"Red\"\n"
        "open http://127.0.0.1:9/handed-on\n"
        "snapshot shots/green.png\n"
        "system\n"
        "log\n"
        "dump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Errors and warnings begin with "vorl:", so a run that went well must show neither.
    EXPECT_EQ(r.err.find("vorl:"), std::string::npos) << r.err;
    // The command system prints the addresses handed to the system. This one is passed on by the
    // fixture since it does not begin with "fixture:".
    EXPECT_NE(r.out.find("http://127.0.0.1:9/handed-on\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("fixture: selected Green\n"), std::string::npos) << r.out;
    // dump: one line a view with its depth, class, frame, alpha and text.
    bool labelLine = false;
    // Frame and text must stand on the same line, or the text could belong to another view. The
    // label sits at y 100 on its page and is listed at 164.
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        labelLine |= line.find("Label (60 164 200 30) alpha=1") != std::string::npos &&
                     line.find("\"Chose Green\"") != std::string::npos;
    EXPECT_TRUE(labelLine) << r.out;

    auto shot = Image::fromFile(dir / "shots" / "green.png");
    ASSERT_TRUE(shot) << "no snapshot written";
    // No --scale is given, so one point is one pixel and the probes below need no conversion.
    ASSERT_EQ(shot->pixelWidth(), 320);
    ASSERT_EQ(shot->pixelHeight(), 480);
    struct Probe {
        int x, y;
        fixture::Rgb want;
    };
    // Two points on the page, the second near its left edge and just below the label, which ends
    // at y 194. The other two are on the banner, one of them 5 points under its top edge at 440.
    for (const Probe& p : {Probe{160, 300, fixture::kGreen}, Probe{10, 200, fixture::kGreen},
                           Probe{160, 470, fixture::kBanner}, Probe{310, 445, fixture::kBanner}}) {
        auto px = shot->pixelAt(p.x, p.y);
        EXPECT_NEAR(px.r, p.want.r, 2) << p.x << "," << p.y;
        EXPECT_NEAR(px.g, p.want.g, 2) << p.x << "," << p.y;
        EXPECT_NEAR(px.b, p.want.b, 2) << p.x << "," << p.y;
    }
}

TEST_F(HeadlessScriptTest, FailedExpectStopsTheRunWithAClearMessage) {
    auto r = runScript(
        "wait 0.5\n"
        "expect \"Purple\"\n"
        "snapshot after.png\n");
    // Status 1 means that a command failed while the script ran; 2 is for scripts and command
    // lines refused before anything runs.
    EXPECT_EQ(r.status, 1);
    // The number after the file name is the line of the failing command, counted from 1.
    EXPECT_NE(r.err.find("script.vorl:2: expect \"Purple\": no visible element shows it; visible: "),
              std::string::npos)
        << r.err;
    // Each text on screen is named once, though a row shows it twice.
    for (const std::string shown : {"\"Red\"", "\"Green\"", "\"Blue\"", "\"Colours\""}) {
        // If the text is missing altogether, at + 1 wraps round to 0 and the second search finds
        // nothing either, so only the first check fails.
        auto at = r.err.find(shown);
        EXPECT_NE(at, std::string::npos) << shown;
        EXPECT_EQ(r.err.find(shown, at + 1), std::string::npos) << shown << " named twice: " << r.err;
    }
    // The snapshot stands after the failing line, so its file would show that the run had gone on.
    EXPECT_FALSE(std::filesystem::exists(dir / "after.png")) << "the run went on after the failure";
}

// Cases with status 2 mostly begin with a good snapshot and have their fault in a later line or in
// the arguments: no first.png proves that everything was checked before the first command ran.
// Cases with status 1 can only fail while running, so there the snapshot comes after the failing
// command.
TEST_F(HeadlessScriptTest, BadScriptsAndCommandLinesRunNothing) {
    struct Case {
        std::string script;
        std::vector<std::string> extra;
        int status;
        // Only part of the error output, so a case can leave out what it does not care about.
        std::string message;
    };
    const std::vector<Case> cases = {
        {"snapshot first.png\nwait 1\nswipe 1 2\n", {}, 2, "script.vorl:3: unknown command 'swipe'"},
        {"snapshot first.png\ntap \"Red\n", {}, 2, "script.vorl:2: unterminated quoted text"},
        {"snapshot first.png\n", {"--scale", "9"}, 2, "--scale needs a number from 0.5 to 4"},
        {"snapshot first.png\n", {"--set", "nothing"}, 2, "--set needs name=value"},
        {"snapshot first.png\n", {"--set", "gallery.bse=http://127.0.0.1:1"}, 2, "the closest is gallery.base"},
        {"snapshot first.png\n", {"--set", "net.timeout=-1"}, 2, "net.timeout takes seconds"},
        {"snapshot first.png\n", {"--resources", "/no/such/folder"}, 2, "is not a folder"},
        {"tap \"Mauve\"\nsnapshot first.png\n", {}, 1, "script.vorl:1: tap \"Mauve\": no visible element"},
        {"snapshot first.png\n", {"--data-dir", (dir / "other").string()}, 2, "--data-dir is given twice"},
        // A snapshot's folder is not made, and a name of another kind is refused.
        {"snapshot first.png\nwait 1\nsnapshot shot/x.png\n", {}, 2,
         "script.vorl:3: snapshot shot/x.png: there is no folder " + (dir / "shot").string() + "\n"},
        {"snapshot first.png\nsnapshot " + (dir / "a" / "b" / "x.png").string() + "\n", {}, 2,
         "script.vorl:2: snapshot " + (dir / "a" / "b" / "x.png").string() + ": there is no folder " +
             (dir / "a" / "b").string() + "\n"},
        {"snapshot first.png\nsnapshot script.vorl/x.png\n", {}, 2, (dir / "script.vorl").string() + " is not a folder"},
        {"snapshot first.png\nsnapshot x.jpg\n", {}, 2, "script.vorl:2: a snapshot is a PNG: its name ends in .png"},
        // A finger comes down on the screen only.
        {"tap 1000 1000\nsnapshot first.png\n", {}, 1, "script.vorl:1: tap: 1000 1000 is off the screen (0 0 to 320 480)"},
        {"hold -1 20 1\nsnapshot first.png\n", {}, 1, "script.vorl:1: hold: -1 20 is off the screen"},
        {"flick 400 240 10 240\nsnapshot first.png\n", {}, 1, "script.vorl:1: flick: 400 240 is off the screen"},
        {"alert \"OK\"\nsnapshot first.png\n", {}, 1, "script.vorl:1: alert \"OK\": no alert"},
        {"pick missing.jpg\nsnapshot first.png\n", {}, 1, "script.vorl:1: pick missing.jpg: no photo picker"},
        {"tap \"Photo\"\nwait 1\npick /nonexistent.png\nsnapshot first.png\n", {}, 1,
         "script.vorl:3: pick /nonexistent.png: there is no file /nonexistent.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Clears what an earlier case may have left, so that each case answers only for itself;
        // removing a file that is not there is no error.
        std::filesystem::remove(dir / "first.png");
        auto r = runScript(c.script, c.extra);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "first.png"));
    }
    // The cases above asked for snapshots in these folders and were refused, so neither may exist
    // now.
    EXPECT_FALSE(std::filesystem::exists(dir / "shot")) << "a snapshot made a folder";
    EXPECT_FALSE(std::filesystem::exists(dir / "a")) << "a snapshot made a folder";
}

TEST_F(HeadlessScriptTest, ADataFolderThatCannotBeUsedIsAClearErrorNotACrash) {
    tests::writeFile(dir / "script.vorl", "snapshot first.png\n");
    // Serves as a data folder that is no folder and as the target of two links below. Its one
    // letter is checked at the end.
    tests::writeFile(dir / "a-file", "x");
    // The link points to its own name, so following it never arrives and the system gives up with
    // an error.
    std::filesystem::create_directory_symlink("loop", dir / "loop");
    // A folder whose lock file is not one: never followed, never replaced.
    std::filesystem::create_directories(dir / "lock-a-folder" / "vorl.lock");
    std::filesystem::create_directories(dir / "lock-a-link");
    // The expected reason is the system's text for too many links, which is also what it answers
    // when told to open a link without following it.
    std::filesystem::create_symlink(dir / "a-file", dir / "lock-a-link" / "vorl.lock");
    std::filesystem::create_directories(dir / "lock-a-pipe");
    // Opening a pipe can block until someone opens the other end, so the program has to refuse it
    // and not hang.
    ASSERT_EQ(::mkfifo((dir / "lock-a-pipe" / "vorl.lock").c_str(), 0644), 0);
    // Its process number went over the linked file's content.
    std::filesystem::create_directories(dir / "lock-a-hard-link");
    // A hard link looks like any plain file when opened; only the file's link count tells that it
    // has another name.
    std::filesystem::create_hard_link(dir / "a-file", dir / "lock-a-hard-link" / "vorl.lock");
    // A plain file with a line break in its name, so the message has to escape the name to stay on
    // one line.
    tests::writeFile(dir / "line\nbreak", "x");
    struct Case {
        const char* name;
        // Some of these paths fail before the lock is reached: "home" under a file cannot be
        // entered, and a name of 300 characters is longer than the usual limit of 255.
        std::filesystem::path dataDir;
        // Where the system itself refuses, this is its own error text and so depends on the C
        // library's wording.
        std::string reason;
        // How the message names the folder, when not as given.
        std::string shownAs = "";
    } cases[] = {
        {"a file", dir / "a-file", "it is not a folder"},
        {"under a file", dir / "a-file" / "home", "Not a directory"},
        {"a name too long for the system", dir / std::string(300, 'n') / "home", "File name too long"},
        {"through a loop of links", dir / "loop" / "home", "Too many levels of symbolic links"},
        {"a lock file that is a folder", dir / "lock-a-folder", "cannot open its lock file vorl.lock: Is a directory"},
        {"a lock file that is a link", dir / "lock-a-link",
         "cannot open its lock file vorl.lock: Too many levels of symbolic links"},
        {"a lock file that is a pipe", dir / "lock-a-pipe", "its lock file vorl.lock is not a plain file"},
        {"a lock file that is a hard link", dir / "lock-a-hard-link",
         "its lock file vorl.lock is a hard link to another file"},
        // One message, one line.
        {"a line break in its name", dir / "line\nbreak", "it is not a folder", dir.string() + "/line\\nbreak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Does not use runScript, which passes a --data-dir of its own: giving the option twice is
        // an error.
        auto r = tests::run({HOST_FIXTURE_APP, "--headless", "--script", "script.vorl", "--data-dir",
                                c.dataDir.string()},
                               dir);
        EXPECT_EQ(r.status, 2) << r.err;
        std::string shown = c.shownAs.empty() ? c.dataDir.string() : c.shownAs;
        // The line feed right after the reason makes sure that nothing follows it on the line.
        EXPECT_NE(r.err.find("vorl: cannot use the data folder " + shown + ": " + c.reason + "\n"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("uncaught exception"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "first.png"));
    }
    // Both kinds of link led to this file, and a lock written through either would have replaced
    // its content.
    EXPECT_EQ(tests::readFile(dir / "a-file"), "x");
}

// A data folder that another user made, read-only but with subfolders anyone
// may write to: two programs used to run on it at once without a word.
TEST_F(HeadlessScriptTest, AFolderWhereTheLockCannotBeMadeIsSaidToBeUnclaimed) {
    namespace fs = std::filesystem;
    const fs::path home = dir / "read-only";
    // The subfolders have to be made and opened up first, as nothing can be added to home once it
    // is read-only.
    for (const char* sub : {"Documents", "Library", "tmp"}) fs::create_directories(home / sub);
    for (const char* sub : {"Documents", "Library", "tmp"}) fs::permissions(home / sub, fs::perms::all);
    // Mode 0555: the folder can be listed and entered, but no lock file can be made in it.
    fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Mode 0755, so that another user can enter the test's folder and read the script.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    tests::writeFile(dir / "script.vorl", "dump\n");
    std::vector<std::string> args = {HOST_FIXTURE_APP, "--headless", "--script", "script.vorl", "--data-dir",
                                     home.string()};
    // The owner of every file may write anywhere: run as another user.
    if (::geteuid() == 0) {
        // Without the tool the test is skipped, because root is not held back by file modes and
        // would make the lock after all.
        if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed to run as another user";
        // A temporary folder under one that only its owner may enter (a TMPDIR of mktemp -d) shuts the other user out.
        for (fs::path up = dir.parent_path(); !up.empty() && up != up.root_path(); up = up.parent_path())
            if ((fs::status(up).permissions() & fs::perms::others_exec) == fs::perms::none)
                GTEST_SKIP() << up << " cannot be entered by another user";
        // Put in front of the command, so setpriv changes user and group and then runs the fixture
        // program. Clearing the supplementary groups keeps root's group rights from being carried
        // along.
        args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    }
    auto r = tests::run(args, dir);
    // The missing claim is a warning only: the script runs and the status stays 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("vorl: warning: the data folder " + home.string() +
                         " cannot be claimed (cannot make its lock file vorl.lock: Permission denied): a second vorl "
                         "on it would not be stopped\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(home / "vorl.lock"));
    // Deleting the subfolders needs write permission on home, so it is given back before the
    // temporary folder is cleaned up.
    fs::permissions(home, fs::perms::owner_all, fs::perm_options::add);
}

TEST_F(HeadlessScriptTest, PickingAFolderOrASpecialFileIsNotAPicture) {
    std::filesystem::create_directories(dir / "a-folder.png");
    // The folder's name ends like a picture's, so the name alone must not decide. /dev/zero never
    // comes to an end, so a reader that went on to the end of the file would not return.
    for (std::string file : {"a-folder.png", "/dev/zero"}) {
        SCOPED_TRACE(file);
        auto r = runScript("tap \"Photo\"\nwait 1\npick " + file + "\n");
        // Whether a file is a picture is found out when pick runs, hence 1 and not 2.
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("script.vorl:3: pick " + file + ": the file is not a picture that can be read"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("uncaught exception"), std::string::npos) << r.err;
    }
}

// Relative paths of pick and snapshot both start at the working folder, not
// at the script's (pick used to look beside the script, snapshot not).
TEST_F(HeadlessScriptTest, RelativePathsOfPickAndSnapshotStartAtTheWorkingFolder) {
    std::filesystem::create_directories(dir / "scripts");
    std::filesystem::create_directories(dir / "pictures");
    // Made in the working folder only. Snapshots do not make folders, so one that started at the
    // script's folder would fail.
    std::filesystem::create_directories(dir / "shots");
    // One picture can be reached only from the working folder, the other only from the script's.
    // The first pick must work and the second must fail.
    ASSERT_TRUE(Image(12, 34).writePNG(dir / "pictures" / "pic.png"));
    ASSERT_TRUE(Image(12, 34).writePNG(dir / "scripts" / "beside.png"));
    // The expect after the first pick shows that the picker closed; the later pick, the tenth
    // line, is meant to fail and gives the run its status 1.
    tests::writeFile(dir / "scripts" / "pick.vorl",
                        "tap \"Photo\"\nwait 1\npick pictures/pic.png\nwait 1\nexpect \"Colours\"\nlog\n"
                        "snapshot shots/after.png\ntap \"Photo\"\nwait 1\npick beside.png\n");
    // runScript would put the script into the working folder itself, and then the two starting
    // points could not be told apart.
    auto r = tests::run({HOST_FIXTURE_APP, "--headless", "--script", "scripts/pick.vorl", "--data-dir",
                            (dir / "home").string()},
                           dir);
    // What the log command printed must still be there although the script fails later on.
    EXPECT_NE(r.out.find("fixture: selected Photo"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "shots" / "after.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "scripts" / "shots"));
    // Beside the script only: missing, and said so.
    EXPECT_EQ(r.status, 1) << r.err;
    // The message gives the full path that was tried, which shows the folder the search started
    // from.
    EXPECT_NE(r.err.find("scripts/pick.vorl:10: pick beside.png: there is no file " +
                         (dir / "beside.png").string()),
              std::string::npos)
        << r.err;
}

TEST_F(HeadlessScriptTest, MissingScriptFileAndNoDisplayAreReported) {
    auto missing = tests::run({HOST_FIXTURE_APP, "--headless", "--script", "nowhere.vorl"}, dir);
    // A script that cannot be read counts as a bad command line, so the status is 2 as for the
    // other refusals.
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read the script nowhere.vorl: No such file or directory"), std::string::npos)
        << missing.err;
    // A folder used to run as an empty script, successfully.
    std::filesystem::create_directories(dir / "scripts.vorl");
    auto folder = tests::run({HOST_FIXTURE_APP, "--headless", "--script", "scripts.vorl"}, dir);
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.err.find("the script scripts.vorl is a folder"), std::string::npos) << folder.err;

    // Without --headless the program wants a window. The variables are emptied so that it finds no
    // display even when the tests run on a desktop.
    auto window = tests::run({HOST_FIXTURE_APP, "--data-dir", (dir / "home").string()}, dir,
                                {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
    EXPECT_EQ(window.status, 2);
    EXPECT_NE(window.err.find("no display"), std::string::npos) << window.err;
    // The message also has to name the option that works without a display.
    EXPECT_NE(window.err.find("--headless"), std::string::npos) << window.err;
}

TEST_F(HeadlessScriptTest, SettingsAreListedWithTheirDefaultsAndHelpPointsThere) {
    auto list = tests::run({HOST_FIXTURE_APP, "--settings"}, dir);
    EXPECT_EQ(list.status, 0) << list.err;
    // The line feeds are part of the search, so a default of 600 would not pass for 60. The third
    // entry covers two lines, which ties the range of values to the description right above it.
    for (const char* line : {"gallery.base = http://127.0.0.1:8080\n", "net.timeout = 60\n",
                             "    the default time-out of a synchronous load\n    values: seconds, 0.001 to 86400\n",
                             "adnetworks.admob.server = (empty)\n"})
        EXPECT_NE(list.out.find(line), std::string::npos) << line << " in\n" << list.out;
    auto help = tests::run({HOST_FIXTURE_APP, "--help"}, dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--settings"), std::string::npos) << help.out;
}
