// The window host under a virtual X server: it opens the phone's screen and
// shows a frame of the application.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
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
    // The window appears and draws in real time: look until the banner shows, up to a generous limit.
    std::optional<tests::XRgb> seen;
    bool shown = false;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!shown && std::chrono::steady_clock::now() < giveUp && vorl.running()) {
        seen = x.pixelOfWindow(320, 480, 160, 470);
        shown = seen && seen->r > 250 && seen->g < 5 && seen->b > 250;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(shown) << "banner pixel " << (seen ? std::to_string(seen->r) + "," + std::to_string(seen->g) + "," +
                                                         std::to_string(seen->b)
                                                   : std::string("never read"))
                       << "; vorl says: " << vorl.err();
    // Asked to end as a desktop asks, it closes cleanly.
    EXPECT_EQ(vorl.stop(SIGTERM), 0) << vorl.err();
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
