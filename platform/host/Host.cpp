/*
 * Takes a process from its command line to its exit status. runHost answers help and the settings
 * list at once, then makes the data folder usable, claims it and settles the resource folder. Only
 * then does it branch: headless packs everything into DeviceOptions for the script runner,
 * otherwise runWindow sets the real clock, home and bundle and drives the application through
 * callbacks of the window's loop. The claim outlives both branches. A problem that stops the run
 * before the branch gives the usage status, an exception that escapes the application the failed
 * one.
 */
#include "platform/host/Host.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/host/CommandLine.h"
#include "platform/host/DataFolderClaim.h"
#include "platform/host/DataFolderMend.h"
#include "platform/host/DesktopWindow.h"
#include "platform/host/EndSignals.h"
#include "platform/host/Device.h"
#include "platform/host/ScriptRunner.h"
#include "platform/system/Bundle.h"
#include "platform/system/Home.h"
#include "platform/system/Settings.h"
#include "platform/system/SystemUrls.h"
#include "platform/ui/Application.h"
#include "platform/ui/SystemSound.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace platform::host {

namespace fs = std::filesystem;

namespace {

// Steps through the ring below, one place on for left and three on (one back) for right: from
// portrait, left gives (0 + 1) % 4, landscape left, and right gives (0 + 3) % 4, landscape right.
// An orientation that is not in the ring, such as face up, leaves i at 0 and turns as portrait
// does.
ui::DeviceOrientation turned(ui::DeviceOrientation o, bool left) {
    // Turning the phone to the left brings its home button to the right.
    static const ui::DeviceOrientation order[] = {
        system::DeviceOrientationPortrait, system::DeviceOrientationLandscapeLeft,
        system::DeviceOrientationPortraitUpsideDown, system::DeviceOrientationLandscapeRight};
    int i = 0;
    for (int k = 0; k < 4; ++k)
        if (order[k] == o) i = k;
    return order[(i + (left ? 1 : 3)) % 4];
}

ui::TouchPhase uiPhase(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began: return ui::TouchPhase::Began;
        case TouchPhase::Moved: return ui::TouchPhase::Moved;
        case TouchPhase::Ended: return ui::TouchPhase::Ended;
        case TouchPhase::Cancelled: return ui::TouchPhase::Cancelled;
    }
    return ui::TouchPhase::Cancelled;
}

// A path as the messages show it: control characters (a newline too) and the
// backslash escaped C-style, so that a message stays one line and says which
// folder it means.
std::string shown(const std::string& path) {
    std::string out;
    // Unsigned, so that the bytes of UTF-8 letters (0x80 and up) are copied as they are; as
    // negative chars they would pass the test for control characters. An escape byte comes out as
    // \x1b.
    for (unsigned char c : path) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(c));
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

// Why the phone's home folder cannot be used (made if missing), if it cannot.
std::optional<std::string> dataFolderProblem(const std::string& dir) {
    std::error_code ec;
    // The error is only kept here, since what counts is whether a folder is there afterwards. When
    // there is none, it is preferred to the later status error because it names the cause, such as
    // a parent that may not be written to.
    fs::create_directories(dir, ec);
    std::error_code statError;
    auto status = fs::status(dir, statError);
    if (statError) return (ec ? ec : statError).message();
    if (!fs::is_directory(status)) return std::string("it is not a folder");
    // Entered and listed at least; a folder that cannot be written to still
    // runs (nothing is kept then).
    if (::access(dir.c_str(), R_OK | X_OK) != 0) return std::string(std::strerror(errno));
    return std::nullopt;
}

int runWindow(const Options& o, const ui::DelegateFactory& makeDelegate, bool holdsDataFolder) {
    if (auto problem = DesktopWindow::displayProblem()) {
        std::fprintf(stderr, "vorl: %s; run with --headless --script FILE instead\n", problem->c_str());
        return kExitUsage;
    }
    // Clock, run loop, home and bundle are set before the first use of the shared application, so
    // that its start already finds them in place.
    base::Clock::useReal();
    base::RunLoop::main().bindToCurrentThread();
    system::Home::setRoot(o.dataDir);
    // Left out without a claim: another program may then be at work in the folder, and its
    // unfinished files would look like leftovers.
    if (holdsDataFolder) mendDataFolder();
    system::Bundle::setMainPath(o.resources);

    auto& app = ui::Application::shared();
    std::shared_ptr<ui::ApplicationDelegate> delegate = makeDelegate ? makeDelegate() : nullptr;
    // Covers both a missing factory and one that returns null, so launch gets a delegate either
    // way.
    if (!delegate) delegate = std::make_shared<ui::ApplicationDelegate>();

    // The handlers below capture locals of this function by reference, so they may be called only
    // until it returns.
    DesktopWindow::Handlers h;
    bool launched = false;
    ui::Screen::setScale(float(o.scale));
    h.render = [](float scale) -> std::shared_ptr<const graphics::Image> {
        // Web pages are drawn for the window's pixels.
        if (scale != ui::Screen::scale()) ui::Screen::setScale(scale);
        // Cleared before drawing, so that a redraw asked for while drawing stays marked for the
        // next frame.
        ui::clearScreenNeedsDisplay();
        return ui::Renderer::renderScreen(scale);
    };
    // A running animation is a reason of its own to draw: frames go on while it runs even when
    // nothing has marked the screen.
    h.needsFrame = [] { return ui::screenNeedsDisplay() || !ui::View::runningAnimations().empty(); };
    h.turn = [&] {
        // Launch inside the loop so the window shows while the application starts.
        if (!launched) {
            // Set before the call, so that a turn entered again during launching does not launch a
            // second time.
            launched = true;
            app.launch(delegate);
        }
        base::RunLoop::main().runOnce();
        app.layoutIfNeeded();
    };
    h.finished = [&] { return app.isTerminated(); };
    h.touch = [&](TouchPhase phase, graphics::Point p) {
        app.sendTouch(uiPhase(phase), p);
        ui::setScreenNeedsDisplay();
    };
    h.key = [&](KeyAction a) {
        switch (a) {
            case KeyAction::Shake: app.shake(); break;
            case KeyAction::RotateLeft: app.rotate(turned(app.deviceOrientation(), true)); break;
            case KeyAction::RotateRight: app.rotate(turned(app.deviceOrientation(), false)); break;
            case KeyAction::MemoryWarning: app.receiveMemoryWarning(); break;
            case KeyAction::Quit:
                // Key and window can both ask for the end; this check and the one after the loop
                // keep terminate from being called on an application that has already terminated.
                if (!app.isTerminated()) app.terminate();
                break;
        }
        ui::setScreenNeedsDisplay();
    };
    ui::setSoundOutput([](const std::string&, const std::vector<std::uint8_t>& wav) { DesktopWindow::playSound(wav); });
    // What the application hands the system goes to the desktop's own handler.
    system::SystemUrls::setHandsToDesktop(true);
    int status = DesktopWindow::run({ui::Screen::kWidth, ui::Screen::kHeight}, o.scale, h);
    // Taken away before terminate, so that a sound played while the application ends does not go
    // to a window whose run is over.
    ui::setSoundOutput(nullptr);
    // Closing the window is the user quitting.
    if (launched && !app.isTerminated()) app.terminate();
    system::SystemUrls::setHandsToDesktop(false);
    return status;
}

}  // namespace

int runHost(int argc, char** argv, Program program) {
    setStoreEntry(std::move(program.store));
    ui::DelegateFactory makeDelegate = std::move(program.makeDelegate);
    auto parsed = parseCommandLine(argc, argv);
    if (!parsed.options) {
        std::fprintf(stderr, "vorl: %s\n(vorl --help lists the options)\n", parsed.error.c_str());
        return kExitUsage;
    }
    Options o = *parsed.options;
    EndSignals::install();
    // Help and the settings list come before the data folder is looked at, so asking for them
    // neither makes a folder nor needs a usable one.
    if (o.help) {
        std::printf("%s\nIn the window:\n%s", usageText().c_str(), keyHelpText());
        return kExitSuccess;
    }
    if (!o.listSettings.empty()) {
        std::string list = o.listSettings == "markdown" ? system::Settings::markdownTable() : system::Settings::describe();
        std::fwrite(list.data(), 1, list.size(), stdout);
        return kExitSuccess;
    }
    if (auto problem = dataFolderProblem(o.dataDir)) {
        std::fprintf(stderr, "vorl: cannot use the data folder %s: %s\n", shown(o.dataDir).c_str(), problem->c_str());
        return kExitUsage;
    }
    // One program a data folder: a second one would take the first's
    // unfinished files for a killed run's leftovers and remove them.
    auto claimed = DataFolderClaim::claim(o.dataDir, shown(o.dataDir));
    // A claim can end in three ways: a refusal stops the run, a reason for having no claim only
    // warns, and otherwise the run goes on as the owner. runWindow is told which by whether the
    // held pointer is empty.
    if (claimed.refusal) {
        std::fprintf(stderr, "vorl: %s\n", claimed.refusal->c_str());
        return kExitUsage;
    }
    if (!claimed.unclaimedReason.empty())
        std::fprintf(stderr,
                     "vorl: warning: the data folder %s cannot be claimed (%s): a second vorl on it would not be "
                     "stopped\n",
                     shown(o.dataDir).c_str(), claimed.unclaimedReason.c_str());
    // Held until the process is gone: whatever still writes while it ends
    // does so as the owner.
    static auto* const held = new std::shared_ptr<DataFolderClaim>();
    *held = std::move(claimed.claim);
    std::error_code ec;
    // An absolute path keeps naming the same folder if the working directory changes later. When
    // it cannot be worked out, the path stays as given.
    if (auto absolute = fs::absolute(o.dataDir, ec); !ec) o.dataDir = absolute.string();
    // A missing default folder only warns and the run goes on, while a folder named by the user
    // must exist.
    if (o.resources.empty()) {
        o.resources = defaultResourcesDir();
        if (!fs::is_directory(o.resources, ec))
            std::fprintf(stderr, "vorl: warning: no resources in %s (build the resources first or give --resources)\n",
                         shown(o.resources).c_str());
    } else if (!fs::is_directory(o.resources, ec)) {
        std::fprintf(stderr, "vorl: --resources %s is not a folder\n", shown(o.resources).c_str());
        return kExitUsage;
    } else {
        o.resources = fs::absolute(o.resources, ec).string();
    }

    if (o.headless) {
        // The log is printed on request (`log`), so it stays off the terminal.
        base::Log::setEcho(false);
        DeviceOptions d;
        d.dataDir = o.dataDir;
        d.resources = o.resources;
        d.settings = o.settings;
        d.scale = static_cast<float>(o.scale);
        d.delegate = std::move(makeDelegate);
        d.opensScreenFor = std::move(program.opensScreenFor);
        try {
            return runScriptFile(o.script, std::move(d), std::cout, std::cerr);
        } catch (const std::exception& e) {
            // Brings out what the script has printed so far before the message, so that the two
            // keep their order when both streams go to one terminal.
            std::cout.flush();
            std::fprintf(stderr, "vorl: the application ended on an uncaught exception: %s\n", e.what());
            return kExitFailed;
        }
    }
    // Only the window's path applies the overrides here; the headless one has passed them on in
    // DeviceOptions.
    for (const auto& s : o.settings) system::Settings::apply(s);
    try {
        return runWindow(o, makeDelegate, *held != nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vorl: the application ended on an uncaught exception: %s\n", e.what());
        return kExitFailed;
    }
}

}  // namespace platform::host
