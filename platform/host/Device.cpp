/*
 * Drives one application in-process, as a script or test would: it launches it, touches it, reads
 * what its screen shows and reports each failure in words. The constructor puts the process-wide
 * state (clock, run loop, settings, data folder, scale) into a known condition, and the destructor
 * resets it. Actions share one path: launch if that has not happened, act through Application,
 * Input or Inspector, then settle, so that the next step sees a laid-out screen. Steps that can
 * fail return an Outcome whose message says what was found instead.
 */
#include "platform/host/Device.h"

#include <atomic>
#include <cstdlib>
#include <set>
#include <system_error>

#include "platform/base/Clock.h"
#include "platform/base/Exception.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/host/DataFolderClaim.h"
#include "platform/host/DataFolderMend.h"
#include "platform/host/Script.h"
#include "platform/host/StoreEntry.h"
#include "platform/system/Bundle.h"
#include "platform/system/Home.h"
#include "platform/system/Settings.h"
#include "platform/system/SystemUrls.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::host {

namespace fs = std::filesystem;
using platform::base::Exception;
using platform::base::RunLoop;

namespace {
// True while a Device lives. The clock, main run loop, home root and screen scale are shared by
// the process, so two devices would overwrite each other's state.
std::atomic<bool> gDeviceAlive{false};

// Quoted, and escaped as the log escapes it: a page's text may carry terminal sequences.
std::string inQuotes(const std::string& text) { return "\"" + base::Log::escape(text) + "\""; }

// The open photo picker: presented somewhere below the windows' root screens.
std::shared_ptr<ui::ImagePickerController> findPicker(const std::shared_ptr<ui::ViewController>& vc, int depth = 0) {
    // Searches depth first: the presented controller, then the children, then the controller
    // itself, so a picker presented over another is found first. The depth limit ends the search
    // on chains more than 64 levels below the root.
    if (!vc || depth > 64) return nullptr;
    if (auto presented = findPicker(vc->modalViewController(), depth + 1)) return presented;
    for (const auto& child : vc->_childrenOnScreen())
        if (auto found = findPicker(child, depth + 1)) return found;
    return std::dynamic_pointer_cast<ui::ImagePickerController>(vc);
}
}  // namespace

std::string defaultResourcesDir() {
#ifdef VORL_BUNDLE_DIR
    return VORL_BUNDLE_DIR;
#else
    return "resources/bundle";
#endif
}

Device::Device(DeviceOptions options) : _options(std::move(options)) {
    // exchange returns the earlier value, so true means another Device holds the flag. The throw
    // stands outside the try block on purpose: the handler below clears the flag, which here
    // belongs to the other Device.
    if (gDeviceAlive.exchange(true))
        throw Exception::internalInconsistency("only one Device may exist at a time");
    try {
        base::Clock::useVirtual();
        RunLoop::main().bindToCurrentThread();
        base::ResetRegistry::resetAll();
        // Applied after the reset, so that the reset cannot undo them. A malformed setting ends
        // construction through the handler below.
        for (const auto& s : _options.settings)
            if (!system::Settings::apply(s)) throw Exception::invalidArgument("a setting must be name=value: " + s);
        if (_options.dataDir.empty()) {
            _ownDataDir.emplace("vorl-device");
            _dataDir = _ownDataDir->path();
        } else {
            _dataDir = _options.dataDir;
        }
        // The root has to be set before mendDataFolder runs, since that works on Home's root.
        system::Home::setRoot(_dataDir.string());
        // A folder of its own is nobody else's; a given one may be a program's.
        if (std::error_code ec; !_ownDataDir && fs::is_directory(_dataDir, ec)) {
            // Only a given folder that already exists is claimed. A refusal becomes an exception
            // carrying its text, and the mend runs only with a claim in hand, because it removes
            // leftovers that could otherwise belong to a running program.
            auto claimed = DataFolderClaim::claim(_dataDir.string(), _dataDir.string());
            if (claimed.refusal) throw Exception::invalidArgument(*claimed.refusal);
            _claim = std::move(claimed.claim);
            if (_claim) mendDataFolder();
        }
        system::Bundle::setMainPath(_options.resources.empty() ? defaultResourcesDir() : _options.resources);
        ui::Screen::setScale(_options.scale);
    } catch (...) {
        // A constructor that throws never gets its destructor run, so the claim and the flag are
        // given back here; without this no later Device could be made in the process.
        _claim.reset();
        gDeviceAlive = false;  // a home folder of its own goes with the member
        throw;
    }
}

// The resets run before a home folder of its own goes.
Device::~Device() {
    base::ResetRegistry::resetAll();
    // After the reset, which waits for the store's unpacking to end.
    _claim.reset();
    // Cleared after the reset and the claim's release, so that a following Device does not start
    // in the middle of them.
    gDeviceAlive = false;
}

// One turn of the run loop comes first, because what it runs may change views; the layout after it
// gives them their final places before anything is looked up or drawn.
void Device::settle() {
    RunLoop::main().runOnce();
    ui::Application::shared().layoutIfNeeded();
}

// Can be called before any step: once the application is launched it returns at once, without
// settling. A missing factory and a factory that returns null both fall back to a plain
// ApplicationDelegate.
void Device::launch() {
    auto& app = ui::Application::shared();
    if (app.isLaunched()) return;
    std::shared_ptr<ui::ApplicationDelegate> delegate;
    if (_options.delegate) delegate = _options.delegate();
    if (!delegate) delegate = std::make_shared<ui::ApplicationDelegate>();
    app.launch(std::move(delegate));
    settle();
}

bool Device::isLaunched() const { return ui::Application::shared().isLaunched(); }

void Device::open(const std::string& url) {
    launch();
    ui::Application::shared().handOpenURL(url);
    settle();
}

Outcome Device::tap(const std::string& text) {
    launch();
    auto element = ui::Inspector::findVisibleText(text);
    if (!element)
        return Outcome::failure("tap " + inQuotes(text) + ": no visible element shows it; visible: " + visibleList());
    // A finger there would touch what lies over the text, not the text.
    if (auto cover = ui::Inspector::coverOf(*element))
        return Outcome::failure("tap " + inQuotes(text) + ": it is covered by " + *cover);
    ui::Inspector::tapElement(*element);
    settle();
    return Outcome::success();
}

namespace {
// A finger comes down on the screen only: a point off it is a mistake of the
// script. (A drag or flick may run past the edge, as a swipe does.)
Outcome offScreen(const char* gesture, graphics::Point p) {
    // Success here means the point is on the screen, so callers return early on !off. The bounds
    // follow the current rotation and include their edges: on a screen 320 wide, x = 320 passes
    // and 321 fails. A NaN coordinate fails the comparisons and counts as off the screen.
    auto b = ui::Screen::orientedBounds();
    if (p.x >= 0 && p.y >= 0 && p.x <= b.width() && p.y <= b.height()) return Outcome::success();
    return Outcome::failure(base::format("%s: %g %g is off the screen (0 0 to %g %g)", gesture, double(p.x),
                                         double(p.y), double(b.width()), double(b.height())));
}
}  // namespace

Outcome Device::tap(float x, float y) {
    launch();
    if (auto off = offScreen("tap", {x, y}); !off) return off;
    ui::Input::tap({x, y});
    settle();
    return Outcome::success();
}

namespace {
// Held to 0 ... kMaxGestureSeconds, saying so when cut.
double gestureSeconds(const char* gesture, double seconds) {
    // Anything that fails this test is cut to the nearer end: -1 gives 0, and a value above the
    // maximum gives the maximum. NaN fails both comparisons and also gives 0.
    if (seconds >= 0 && seconds <= kMaxGestureSeconds) return seconds;
    double held = seconds > kMaxGestureSeconds ? kMaxGestureSeconds : 0;
    base::logf("Device: a %s of %g seconds lasts %g seconds", gesture, seconds, held);
    return held;
}
}  // namespace

Outcome Device::hold(float x, float y, double seconds) {
    launch();
    if (auto off = offScreen("hold", {x, y}); !off) return off;
    ui::Input::hold({x, y}, gestureSeconds("hold", seconds));
    settle();
    return Outcome::success();
}

Outcome Device::drag(float x1, float y1, float x2, float y2, double seconds) {
    launch();
    if (auto off = offScreen("drag", {x1, y1}); !off) return off;
    ui::Input::drag({x1, y1}, {x2, y2}, gestureSeconds("drag", seconds));
    settle();
    return Outcome::success();
}

Outcome Device::flick(float x1, float y1, float x2, float y2) {
    launch();
    if (auto off = offScreen("flick", {x1, y1}); !off) return off;
    ui::Input::flick({x1, y1}, {x2, y2});
    settle();
    return Outcome::success();
}

void Device::shake() {
    launch();
    ui::Application::shared().shake();
    settle();
}

void Device::rotate(int orientation) {
    launch();
    // Numbers outside 0 to 6 are dropped before the cast, with no message, though the application
    // has been launched by then.
    if (orientation < 0 || orientation > 6) return;
    ui::Application::shared().rotate(static_cast<ui::DeviceOrientation>(orientation));
    settle();
}

void Device::memoryWarning() {
    launch();
    ui::Application::shared().receiveMemoryWarning();
    settle();
}

void Device::terminate() {
    launch();
    ui::Application::shared().terminate();
    settle();
}

Outcome Device::alert(const std::string& button) {
    launch();
    // Settled before looking, so that an alert brought up by work still waiting in the run loop is
    // found.
    settle();
    auto panel = ui::Application::shared().visibleAlert();
    if (!panel) return Outcome::failure("alert " + inQuotes(button) + ": no alert or action sheet is on screen");
    // A real touch on the button, as a user presses it.
    for (const auto& e : ui::Inspector::elements()) {
        if (e.kind != ui::ScreenElement::Kind::AlertButton || e.text != button || !e.visible) continue;
        // Buttons of another panel may carry the same title, such as "OK"; only those of the
        // visible alert count. An element whose panel is gone locks to null and is skipped as
        // well.
        if (e.alert.lock() != panel) continue;
        ui::Inspector::tapElement(e);
        settle();
        return Outcome::success();
    }
    std::string buttons;
    for (const auto& t : panel->buttonTitles()) buttons += (buttons.empty() ? "" : ", ") + inQuotes(t);
    return Outcome::failure("alert " + inQuotes(button) + ": the " +
                            (panel->kind() == ui::AlertPanel::Kind::Alert ? "alert " : "action sheet ") +
                            inQuotes(panel->title()) + " has no such button; its buttons: " +
                            (buttons.empty() ? "(none)" : buttons));
}

Outcome Device::pick(const fs::path& file) {
    launch();
    settle();
    std::shared_ptr<ui::ImagePickerController> picker;
    // The loop does not stop at the first hit, so with pickers in several windows the last
    // window's is used.
    for (const auto& w : ui::Application::shared().windows())
        if (auto found = findPicker(w->rootViewController())) picker = found;
    if (!picker) return Outcome::failure("pick " + file.string() + ": no photo picker is open");
    std::error_code ec;
    // The error code keeps a failing lookup from throwing; it then reads as a missing file. The
    // message gives the absolute path because a relative one depends on the working folder.
    if (!fs::exists(file, ec))
        return Outcome::failure("pick " + file.string() + ": there is no file " + fs::absolute(file, ec).string());
    if (!picker->pickImageAtPath(file))
        return Outcome::failure("pick " + file.string() + ": the file is not a picture that can be read");
    settle();
    return Outcome::success();
}

void Device::wait(double seconds) {
    launch();
    // Time is moved forward by the run loop on the virtual clock, not slept through.
    RunLoop::main().advance(seconds);
    settle();
}

Outcome Device::store(const std::string& url) {
    launch();
    auto entry = storeEntry().handleUrl;
    if (!entry) return Outcome::failure("store " + url + ": this build has no content store");
    // The entry's result is not looked at: success says that the URL was handed over, not what the
    // store made of it.
    entry(url);
    settle();
    return Outcome::success();
}

Outcome Device::storeScreens() {
    launch();
    auto present = storeEntry().presentScreens;
    if (!present) return Outcome::failure("store-screens: this build has no content store");
    bool presented = present();
    // Settles before the result is judged, so the screen is left in order on failure too.
    settle();
    if (!presented) return Outcome::failure("store-screens: no screen is showing to present the store's screens over");
    return Outcome::success();
}

bool Device::isShowing(const std::string& text) {
    launch();
    settle();
    return ui::Inspector::findVisibleText(text).has_value();
}

// Reads the screen as it stands, without launching or settling, so callers do that first.
std::string Device::visibleList() {
    auto texts = ui::Inspector::visibleTexts();
    if (texts.empty()) return "(nothing)";
    // A text shown twice (a row's label and its cell) is named once.
    std::set<std::string> named;
    std::string list;
    for (const auto& t : texts) {
        // insert reports false in second for a text already named: "About", "", "About" lists
        // "About" once. If only empty texts were found, the list stays empty and the last line
        // still answers "(nothing)".
        if (t.empty() || !named.insert(t).second) continue;
        list += (list.empty() ? "" : ", ") + inQuotes(t);
    }
    return list.empty() ? "(nothing)" : list;
}

Outcome Device::expect(const std::string& text) {
    // isShowing launches and settles, and nothing runs between it and visibleList, so the message
    // lists the very screen that was searched.
    if (isShowing(text)) return Outcome::success();
    return Outcome::failure("expect " + inQuotes(text) + ": no visible element shows it; visible: " + visibleList());
}

Outcome Device::expectNot(const std::string& text) {
    launch();
    settle();
    // Searches by itself instead of calling isShowing, because the message needs the element
    // found: its class and its own text.
    auto found = ui::Inspector::findVisibleText(text);
    if (!found) return Outcome::success();
    return Outcome::failure("expect-not " + inQuotes(text) + ": a visible " + found->className + " shows " +
                            inQuotes(found->text));
}

std::vector<std::string> Device::visibleTexts() {
    launch();
    settle();
    return ui::Inspector::visibleTexts();
}

std::string Device::dump() {
    launch();
    settle();
    return ui::Inspector::dump();
}

std::shared_ptr<graphics::Image> Device::screenshot() {
    launch();
    settle();
    // Uses the scale the constructor gave to Screen, so the picture's pixels match what the
    // application was told.
    return ui::Renderer::renderScreen(_options.scale);
}

std::optional<std::string> snapshotFolderProblem(const fs::path& file) {
    fs::path folder = file.parent_path();
    // A bare name such as "shot.png" has an empty parent path, which stands for the working
    // folder.
    if (folder.empty()) folder = ".";
    std::error_code ec;
    auto status = fs::status(folder, ec);
    if (fs::is_directory(status)) return std::nullopt;
    auto named = fs::absolute(folder, ec).lexically_normal().string();
    if (fs::exists(status)) return named + " is not a folder";
    return "there is no folder " + named;
}

Outcome Device::snapshot(const fs::path& file) {
    // Checked before screenshot, which would launch the application, so a wrong folder is told at
    // once and by name.
    if (auto problem = snapshotFolderProblem(file)) return Outcome::failure("snapshot " + file.string() + ": " + *problem);
    auto image = screenshot();
    if (!image) return Outcome::failure("snapshot " + file.string() + ": the screen could not be drawn");
    if (!image->writePNG(file))
        return Outcome::failure("snapshot " + file.string() + ": cannot write the file");
    return Outcome::success();
}

std::vector<std::string> Device::systemUrls() const { return system::SystemUrls::opened(); }

std::vector<std::string> Device::log() const { return base::Log::lines(); }

}  // namespace platform::host
