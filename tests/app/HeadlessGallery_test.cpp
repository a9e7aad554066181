// Runs the vorl program headless with a script, as a person would from the
// command line, against a fake gallery server on loopback.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/graphics/Image.h"
#include "platform/media/test/MediaTestSupport.h"
#include "platform/system/test/TestEnvironment.h"
#include "tests/host/Process.h"
#include "tests/support/FakeGalleryServer.h"
#include "tests/support/UserHome.h"

namespace fs = std::filesystem;
using tests::FakeGalleryServer;

namespace {

struct RunResult {
    int status = -1;
    std::string output;
};

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct HeadlessGallery : ::testing::Test {
    // The clips this process makes with the media framework keep its registry
    // in the test's folder too.
    tests::TestEnvironment env{"vorl-e2e"};
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vorl-e2e-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    RunResult run(const std::string& script, const std::vector<std::string>& settings = {}) {
        auto file = folder / "script.vorl";
        std::ofstream(file) << script;
        // The program's engine and player keep what they keep for the user in the test's folder.
        std::string command = tests::userHomeAssignments(folder / "user") + quoted(VORL_EXE) + " --headless --resources " + quoted(VORL_BUNDLE) + " --data-dir " +
                              quoted((folder / "home").string()) + " --set " +
                              quoted("gallery.base=" + server.baseUrl());
        for (const auto& s : settings) command += " --set " + quoted(s);
        command += " --script " + quoted(file.string()) + " 2>&1";
        RunResult result;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return result;
        std::array<char, 4096> buffer{};
        std::size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
        int status = ::pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    fs::path folder;
    FakeGalleryServer server;
};

TEST_F(HeadlessGallery, LaunchShowsTheNewsAndReadMoreOpensItsLink) {
    server.answer(FakeGalleryServer::kNews, "Hello fans, new pictures!_____tt://photoTest3");
    auto result = run(R"(# launch, the news alert, Read more
expect "News & Announcements"
expect "Hello fans, new pictures!"
alert "Read more"
wait 1
expect "1 of 200"
expect-not "News & Announcements"
)");
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(server.count(FakeGalleryServer::kNews), 2u);
    auto fields = FakeGalleryServer::formFields(server.requests(FakeGalleryServer::kNews).at(0).body);
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->at("type"), "vorl");
}

TEST_F(HeadlessGallery, StoreLinkGoesToTheSystemAndMailToo) {
    server.answer(FakeGalleryServer::kNews, "");
    auto result = run(R"(expect "Vorl V3.0"
expect-not "News & Announcements"
open "tt://video?open_pro_link"
expect "Vorl V3.0"
tap "Send us Email"
system
)",
                      {"app.fullEditionUrl=http://store.test/vorl-full", "app.supportEmail=fans@vorl.test"});
    EXPECT_EQ(result.status, 0) << result.output;
    auto store = result.output.find("http://store.test/vorl-full");
    auto mail = result.output.find("mailto:fans@vorl.test");
    ASSERT_NE(store, std::string::npos) << result.output;
    ASSERT_NE(mail, std::string::npos) << result.output;
    EXPECT_LT(store, mail);
}

TEST_F(HeadlessGallery, AnOpenThatNoScreenAnswersIsABadLineAndNothingRuns) {
    server.answer(FakeGalleryServer::kNews, "");
    struct Case {
        std::string url;
        int status;
    };
    const std::vector<Case> cases = {
        {"ftp://127.0.0.1/file", 2},
        {"tt://nothing", 2},  // the catch-all's web page screen loads no tt: address
        {"file:///etc/passwd", 2},
        {"mailto:fans@vorl.test", 0},  // the application hands it to the system's mail handler
        {"tt://photoTest1", 0},
        {"http://127.0.0.1:9/page", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        fs::remove(folder / "before.png");
        auto result = run("snapshot " + (folder / "before.png").string() + "\nwait 1\nopen " + c.url + "\n");
        EXPECT_EQ(result.status, c.status) << result.output;
        bool named = result.output.find("script.vorl:3: open " + c.url +
                                        ": no screen of the application answers this address") != std::string::npos;
        EXPECT_EQ(named, c.status == 2) << result.output;
        EXPECT_EQ(fs::exists(folder / "before.png"), c.status == 0) << "a bad line runs nothing";
    }
}

TEST_F(HeadlessGallery, FailedExpectationFailsTheRun) {
    auto result = run("expect \"No such text anywhere\"\n");
    EXPECT_EQ(result.status, 1) << result.output;
}

// Preferences nested 40,000 deep ended the program with a stack overflow at
// every quit, when the screen stack is recorded in them. The run now ends
// well, the file is kept as ".bad" and the new preferences are readable.
TEST_F(HeadlessGallery, DeeplyNestedPreferencesNoLongerCrashTheQuit) {
    server.answer(FakeGalleryServer::kNews, "");
    fs::path prefs = folder / "home" / "Library" / "Preferences" / "com.vorl.gallery.plist";
    fs::create_directories(prefs.parent_path());
    std::string deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    for (int i = 0; i < 40000; ++i) deep += "<array>";
    for (int i = 0; i < 40000; ++i) deep += "</array>";
    deep += "\n</plist>\n";
    std::ofstream(prefs, std::ios::binary) << deep;

    auto result = run("expect \"Vorl V3.0\"\n");
    EXPECT_EQ(result.status, 0) << result.output;
    std::ifstream bad(prefs.string() + ".bad", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bad), {}), deep);
    std::ifstream now(prefs, std::ios::binary);
    std::string written(std::istreambuf_iterator<char>(now), {});
    EXPECT_NE(written.find("tt://catalog"), std::string::npos) << written;
}

}  // namespace

namespace {

// A video list of one video, made and served here, whose row shows the
// video's first frame; a tap plays it full screen on the virtual clock, so
// that two runs of one script draw the same pictures.
TEST_F(HeadlessGallery, TheVideoListShowsTheFirstFrameAndATapPlaysTheVideoTheSameEachRun) {
    using tests::Clip;
    using tests::near;
    tests::FakeServer media;
    media.on("GET", "/clip.webm", tests::Answer::text(tests::makeWebm()));
    server.answer(FakeGalleryServer::kNews, "");
    server.answer(FakeGalleryServer::kVideoList,
                  media.url("/clip.webm") + "-----A clip-----Two seconds_-_-_tt://catalog-----Back-----home");
    const std::string script = "tap \"Vorl video\"\nwait 1\nexpect \"A clip\"\nsnapshot " + (folder / "list.png").string() +
                               "\ntap 70 137\nwait 1.5\nexpect \"Done\"\nsnapshot " + (folder / "movie.png").string() +
                               "\nwait 1\nexpect-not \"Done\"\nexpect \"A clip\"\n";
    std::vector<std::string> pictures;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto result = this->run(script);
        ASSERT_EQ(result.status, 0) << result.output;
        auto list = platform::graphics::Image::fromFile(folder / "list.png");
        auto movie = platform::graphics::Image::fromFile(folder / "movie.png");
        ASSERT_TRUE(list && movie);
        EXPECT_TRUE(near(list->pixelAt(110, 110), Clip{}.early)) << "the row's first frame";
        EXPECT_TRUE(near(movie->pixelAt(180, 240), Clip{}.late)) << "the frame at 1.5 s";
        EXPECT_TRUE(near(movie->pixelAt(20, 240), tests::kStripe)) << "fitted to the screen's width";
        EXPECT_TRUE(near(movie->pixelAt(160, 100), {0, 0, 0, 255})) << "on the player's black";
        std::ifstream in(folder / "movie.png", std::ios::binary);
        pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(pictures[0], pictures[1]) << "the same frame on every run";
}

// A row of sound alone shows a sound mark where a video shows its first
// frame, not "Video unavailable", and a tap plays it.
TEST_F(HeadlessGallery, ASoundRowShowsASoundMarkAndPlays) {
    tests::FakeServer media;
    media.on("GET", "/tone.wav", tests::Answer::text(tests::makeSound("wav", 2.0)));
    server.answer(FakeGalleryServer::kNews, "");
    server.answer(FakeGalleryServer::kVideoList,
                  media.url("/tone.wav") + "-----A tone-----Two seconds_-_-_tt://catalog-----Back-----home");
    const auto shot = folder / "list.png";
    const std::string script = "tap \"Vorl video\"\nwait 1\nexpect \"A tone\"\nexpect-not \"Video unavailable\"\n"
                               "snapshot " + shot.string() + "\ntap 70 137\nwait 1\nexpect \"Done\"\n";
    auto result = run(script);
    ASSERT_EQ(result.status, 0) << result.output;
    auto list = platform::graphics::Image::fromFile(shot);
    ASSERT_TRUE(list);
    if (const char* keep = std::getenv("VORL_SNAPSHOT_DIR")) fs::copy_file(shot, fs::path(keep) / "sound-row.png",
                                                                           fs::copy_options::overwrite_existing);
    EXPECT_TRUE(tests::near(list->pixelAt(10, 137), {170, 170, 170, 255}, 30)) << "the loudspeaker's body";
    EXPECT_TRUE(tests::near(list->pixelAt(120, 110), {0, 0, 0, 255}, 10)) << "on the pane's black";
}

// A video server that stalls: the clip's first range comes, the next one
// never does. Done while it stalls ends the transfer, logged as stopped (it
// read "cannot reach ... Callback aborted"); a play left to the stall fails
// after the stall time-out with the reason, and no step waits for the run
// loop's cap.
TEST_F(HeadlessGallery, AStalledVideoServerIsStoppedByDoneOrFailsAfterTheStallTimeOut) {
    tests::Clip snow;
    snow.width = 320, snow.height = 240, snow.pattern = "snow", snow.kilobitsPerSecond = 4000;
    const std::string bytes = tests::makeWebm(snow);
    tests::FakeServer media;
    const std::uint64_t chunk = 256 * 1024;
    media.on("GET", "/stall.webm", [&](const tests::RecordedRequest& r) {
        unsigned long long first = 0;
        std::sscanf(r.header("Range").value_or("").c_str(), "bytes=%llu-", &first);
        tests::Answer a = tests::Answer::text(bytes);
        a.hang = first >= chunk && first < 2 * chunk;
        return a;
    });
    server.answer(FakeGalleryServer::kNews, "");
    server.answer(FakeGalleryServer::kVideoList,
                  media.url("/stall.webm") + "-----A clip-----Two seconds_-_-_tt://catalog-----Back-----home");
    const std::string script = "tap \"Vorl video\"\nwait 1\ntap 70 137\nwait 0.2\ntap \"Done\"\nwait 1\n"
                               "expect \"A clip\"\ntap 70 137\nwait 1\nwait 1\nexpect-not \"Done\"\nexpect \"A clip\"\nlog\n";
    auto result = run(script, {"net.timeout=2"});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find(" (for /stall.webm)\n", result.output.find("Network: stopped the transfer from ")),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("(for /stall.webm): no data moved for 2 s"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("failed: the server did not answer in time"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Callback aborted"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("time moves on although work is still outstanding"), std::string::npos)
        << result.output;
}

}  // namespace

// SIGTERM, SIGINT and SIGHUP ended a headless run by their default action:
// the engine's profile stayed behind and the screens were not recorded. Each
// now ends the run as its end does.
TEST_F(HeadlessGallery, ASignalToEndEndsTheRunAsItsEndDoes) {
    server.answer(FakeGalleryServer::kNews, "");
    server.server().on("GET", "/page.html", tests::Answer::html("<html><body><p>A page</p></body></html>"));
    const fs::path tmp = folder / "tmp";
    // The log's lines tell the test that the page is on screen.
    std::string script = "open \"" + server.baseUrl() + "/page.html\"\nlog\n";
    // Far longer than the test waits: the signal comes while it runs. A
    // sanitizer's build reads and runs a line some twenty times slower, and
    // reads the whole script before its first line.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr int kLines = 300000;
#else
    constexpr int kLines = 3000000;
#endif
    for (int i = 0; i < kLines; ++i) script += "wait 0.1\n";
    std::ofstream(folder / "long.vorl") << script;
    auto profiles = [&] {
        std::vector<fs::path> found;
        std::error_code ec;
        for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().starts_with("vorl-web-")) found.push_back(it->path());
        return found;
    };
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove_all(tmp);
        fs::remove_all(folder / "home");
        fs::create_directories(tmp);
        fs::remove(folder / "vorl.out");  // the last round's
        tests::Child vorl({VORL_EXE, "--headless", "--resources", VORL_BUNDLE, "--data-dir", (folder / "home").string(),
                           "--set", "gallery.base=" + server.baseUrl(), "--script", (folder / "long.vorl").string()},
                          folder, {"TMPDIR=" + tmp.string()});
        // Once the page is on screen; the engine ran with its profile.
        const fs::path out = folder / "vorl.out";
        bool shown = false, profiled = false;
        for (int i = 0; i < 15000 && vorl.running() && !shown; ++i) {
            std::error_code ec;
            profiled |= !profiles().empty();
            shown = fs::file_size(out, ec) > 0 && !ec;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(shown && profiled) << (vorl.running() ? "still running" : "ended: " + std::to_string(vorl.stop(SIGKILL)))
                                       << "; " << profiled << vorl.err();
        ASSERT_TRUE(vorl.running()) << "the script ended before the signal: make it longer";
        EXPECT_EQ(vorl.stop(signal), 128 + signal) << vorl.err();
        EXPECT_NE(vorl.err().find(std::string("vorl: ") + (signal == SIGTERM  ? "SIGTERM"
                                                           : signal == SIGINT ? "SIGINT"
                                                                              : "SIGHUP") +
                                  " ended the run before"),
                  std::string::npos)
            << vorl.err();
        // Nothing of the profile is left. (An empty folder of its name may
        // be: the engine's last helper can make it again as the program ends.)
        for (const auto& profile : profiles()) EXPECT_TRUE(fs::is_empty(profile)) << profile << vorl.err();
        auto prefs = folder / "home" / "Library" / "Preferences" / "com.vorl.gallery.plist";
        std::ifstream in(prefs);
        std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(saved.find("/page.html"), std::string::npos) << "the screens are not recorded: " << saved;
    }
}
