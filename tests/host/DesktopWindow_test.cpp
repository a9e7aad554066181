// The window host under a virtual X server: it opens the phone's screen and
// shows a frame of the application.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "FixtureApp.h"
#include "Process.h"
#include "XProbe.h"
#include "platform/system/Files.h"

using tests::Child;

namespace {

std::optional<std::string> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= p.size()) {
        auto end = p.find(':', start);
        std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

// A private X server on a display number it picks itself.
class VirtualDisplay {
public:
    VirtualDisplay(const std::string& xvfb, const std::filesystem::path& dir) {
        int fds[2];
        if (pipe(fds) != 0) return;
        _child.emplace(std::vector<std::string>{xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                                "800x600x24", "-nolisten", "tcp"},
                       dir);
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) _name = ":" + number;
    }
    ~VirtualDisplay() {
        if (_child) _child->stop(SIGTERM);
    }
    const std::string& name() const { return _name; }
    std::string err() const { return _child ? _child->err() : ""; }

private:
    std::optional<Child> _child;
    std::string _name;
};

// Looks, in real time and up to a generous limit, for the fixture's magenta
// banner in the phone's window; true once it shows.
bool bannerShows(tests::XProbe& x, Child& vorl, std::optional<tests::XRgb>& seen) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUp && vorl.running()) {
        seen = x.pixelOfWindow(320, 480, 160, 470);
        if (seen && seen->r > 250 && seen->g < 5 && seen->b > 250) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string described(const std::optional<tests::XRgb>& seen) {
    return seen ? std::to_string(seen->r) + "," + std::to_string(seen->g) + "," + std::to_string(seen->b)
                : std::string("never read");
}

// A Wayland socket in `dir` that is bound but never listens: a display
// server that does not answer.
class DeadWaylandSocket {
public:
    explicit DeadWaylandSocket(const std::filesystem::path& dir) : _name("wayland-vorl-dead") {
        _fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = (dir / _name).string();
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (_fd >= 0 && bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(_fd);
            _fd = -1;
        }
    }
    ~DeadWaylandSocket() {
        if (_fd >= 0) close(_fd);
    }
    bool ok() const { return _fd >= 0; }
    const std::string& name() const { return _name; }

private:
    int _fd = -1;
    std::string _name;
};

// Waits for the program to end by itself, up to a generous limit.
bool endsBySelf(Child& vorl) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (vorl.running() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !vorl.running();
}

}  // namespace

TEST(DesktopWindowTest, ShowsTheApplicationsFirstFrameUnderAVirtualXServer) {
    auto xvfb = findProgram("Xvfb");
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it); the window is not tested";
    platform::system::TemporaryFolder folder("vorl-hosttest");
    const std::filesystem::path dir = folder.path();
    VirtualDisplay display(*xvfb, dir);
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start: " << display.err();

    // In leak-checking builds the window process is not leak-checked: the desktop libraries that SDL
    // loads and unloads again (desktop bus, GLX and its drivers) keep allocations past exit that cannot
    // even be named once unloaded. The headless tests check the same application code for leaks.
    Child vorl({HOST_FIXTURE_APP, "--data-dir", (dir / "home").string(), "--scale", "1"}, dir,
               {"DISPLAY=" + display.name(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                "ASAN_OPTIONS=detect_leaks=0"});

    tests::XProbe x(display.name());
    ASSERT_TRUE(x.isOpen());
    // The window appears and draws in real time: look until the banner shows.
    std::optional<tests::XRgb> seen;
    EXPECT_TRUE(bannerShows(x, vorl, seen)) << "banner pixel " << described(seen) << "; vorl says: " << vorl.err();
    // Asked to end as a desktop asks, it closes cleanly.
    EXPECT_EQ(vorl.stop(SIGTERM), 0) << vorl.err();
}

// SIGHUP ended the window by its default action, skipping the quit that
// SIGTERM and SIGINT went through: each now closes it as the user quitting.
TEST(DesktopWindowTest, EachSignalToEndClosesTheWindowAsTheUserQuits) {
    auto xvfb = findProgram("Xvfb");
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it); the window is not tested";
    platform::system::TemporaryFolder folder("vorl-hosttest");
    const std::filesystem::path dir = folder.path();
    VirtualDisplay display(*xvfb, dir);
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start: " << display.err();
    tests::XProbe x(display.name());
    ASSERT_TRUE(x.isOpen());
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Child vorl({HOST_FIXTURE_APP, "--data-dir", (dir / "home").string(), "--scale", "1"}, dir,
                   {"DISPLAY=" + display.name(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                    "ASAN_OPTIONS=detect_leaks=0"});
        std::optional<tests::XRgb> seen;
        ASSERT_TRUE(bannerShows(x, vorl, seen)) << "banner pixel " << described(seen) << "; vorl says: " << vorl.err();
        EXPECT_EQ(vorl.stop(signal), 0) << vorl.err();
    }
}

// In the window, what the application hands the system reaches the desktop's
// handler (here a stand-in on PATH that records what it is given); headless,
// the same hand-over only lists it.
TEST(DesktopWindowTest, WhatTheApplicationHandsOnGoesToTheDesktopsHandler) {
    auto xvfb = findProgram("Xvfb");
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it); the window is not tested";
    platform::system::TemporaryFolder folder("vorl-hosttest");
    const std::filesystem::path dir = folder.path();
    auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    tests::writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#:$1\" >> \"$HANDLER_RECORD\"\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    auto record = dir / "record";
    const std::string handOn = "FIXTURE_HAND_ON=http://127.0.0.1:9/window file:///etc/passwd mailto:fans@vorl.test";
    const std::vector<std::string> env = {handOn, "HANDLER_RECORD=" + record.string(),
                                          "PATH=" + bin.string() + ":/usr/bin:/bin"};

    auto script = dir / "script.vorl";
    tests::writeFile(script, "system\n");
    auto headless = tests::run({HOST_FIXTURE_APP, "--headless", "--script", script.string(), "--data-dir",
                                (dir / "home").string()},
                               dir, env);
    ASSERT_EQ(headless.status, 0) << headless.err;
    EXPECT_NE(headless.out.find("file:///etc/passwd\n"), std::string::npos) << headless.out;
    EXPECT_FALSE(std::filesystem::exists(record)) << "a headless run started the handler";

    VirtualDisplay display(*xvfb, dir);
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start: " << display.err();
    std::vector<std::string> windowEnv = env;
    for (std::string e : {"WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"})
        windowEnv.push_back(e);
    windowEnv.push_back("DISPLAY=" + display.name());
    Child vorl({HOST_FIXTURE_APP, "--data-dir", (dir / "home").string()}, dir, windowEnv);
    std::string got;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUp && vorl.running()) {
        got = std::filesystem::exists(record) ? tests::readFile(record) : "";
        if (std::count(got.begin(), got.end(), '\n') >= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(vorl.stop(SIGTERM), 0) << vorl.err();
    // One argument each (the two may start in either order); file: stays.
    EXPECT_NE(got.find("1:http://127.0.0.1:9/window\n"), std::string::npos) << got;
    EXPECT_NE(got.find("1:mailto:fans@vorl.test\n"), std::string::npos) << got;
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 2) << got;
    std::string err = vorl.err();
    EXPECT_NE(err.find("SystemUrls: handed http://127.0.0.1:9/window to xdg-open"), std::string::npos) << err;
    EXPECT_NE(err.find("SystemUrls: file:///etc/passwd is kept from the desktop"), std::string::npos) << err;
}

// A desktop that names both display servers, the Wayland one not answering:
// the window opens on X. With neither answering, the program says so and
// stops, rather than run on unseen.
TEST(DesktopWindowTest, TheWindowOpensOnTheDisplayServerThatAnswers) {
    auto xvfb = findProgram("Xvfb");
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it); the window is not tested";
    platform::system::TemporaryFolder folder("vorl-hosttest");
    const std::filesystem::path dir = folder.path();
    DeadWaylandSocket wayland(dir);
    ASSERT_TRUE(wayland.ok());
    const std::vector<std::string> environment = {"WAYLAND_DISPLAY=" + wayland.name(),
                                                  "XDG_RUNTIME_DIR=" + dir.string(), "SDL_VIDEODRIVER=",
                                                  "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"};
    {
        SCOPED_TRACE("X answers");
        VirtualDisplay display(*xvfb, dir);
        ASSERT_FALSE(display.name().empty()) << "Xvfb did not start: " << display.err();
        auto env = environment;
        env.push_back("DISPLAY=" + display.name());
        Child vorl({HOST_FIXTURE_APP, "--data-dir", (dir / "home").string(), "--scale", "1"}, dir, env);
        tests::XProbe x(display.name());
        ASSERT_TRUE(x.isOpen());
        std::optional<tests::XRgb> seen;
        EXPECT_TRUE(bannerShows(x, vorl, seen)) << "banner pixel " << described(seen) << "; vorl says: " << vorl.err();
        EXPECT_EQ(vorl.stop(SIGTERM), 0) << vorl.err();
    }
    {
        SCOPED_TRACE("neither answers");
        const std::string display = ":" + std::to_string(40000 + getpid() % 20000);
        ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X" + display.substr(1)));
        auto env = environment;
        env.push_back("DISPLAY=" + display);
        Child vorl({HOST_FIXTURE_APP, "--data-dir", (dir / "home").string()}, dir, env);
        ASSERT_TRUE(endsBySelf(vorl)) << "vorl runs on without a display to show its window";
        EXPECT_EQ(vorl.stop(SIGTERM), 2);
        std::string err = vorl.err();
        EXPECT_NE(err.find("vorl: cannot show a window on the Wayland display " + wayland.name()), std::string::npos)
            << err;
        EXPECT_NE(err.find("--headless"), std::string::npos) << err;
    }
}

// SDL used to fall back to an invisible window there and run on, unseen.
TEST(DesktopWindowTest, ANamedDisplayWithNoServerIsAClearError) {
    platform::system::TemporaryFolder folder("vorl-hosttest");
    const std::filesystem::path dir = folder.path();
    // A display number no server listens on.
    const std::string display = ":" + std::to_string(40000 + getpid() % 20000);
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X" + display.substr(1)));
    // Not leak-checked, as the window test above: SDL's desktop libraries keep what they load.
    Child vorl({HOST_FIXTURE_APP, "--data-dir", (dir / "home").string()}, dir,
               {"DISPLAY=" + display, "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=dummy",
                "ASAN_OPTIONS=detect_leaks=0"});
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (vorl.running() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(vorl.running()) << "vorl runs on without a display to show its window";
    EXPECT_EQ(vorl.stop(SIGTERM), 2);
    std::string err = vorl.err();
    EXPECT_NE(err.find("vorl: cannot show a window on the display " + display), std::string::npos) << err;
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
}
