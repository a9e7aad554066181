/*
 * Holds the state of the running application and passes outside events on to its delegate, windows
 * and view controllers. Windows and controllers register themselves as bare pointers and must
 * unregister before they die, while touches and alerts are held strongly. A new touch is
 * hit-tested from the topmost window down, shown to the views around its target and then sent
 * through its window; later phases find it again by finger. Layout runs after launch, before hit
 * tests and from a run loop hook. Work is for the main thread, which many entry points check.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RecentRecords.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/system/ApplicationState.h"
#include "platform/system/DeviceInfo.h"
#include "platform/system/SystemUrls.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

// One finger on the screen: its touch, the view that has it now (kept alive
// while the finger is down) and the window it is delivered through.
struct Application::TouchState {
    int finger = 0;
    // Stays the same from Began to the end of the touch, so its events can be told from those of
    // an earlier touch with the same finger.
    std::uint64_t sequence = 0;
    TouchRef touch;
    std::shared_ptr<View> owner;
    std::shared_ptr<Window> window;
    // Once set, the views around the touch are no longer asked whether they want it.
    bool handedOver = false;
};

namespace {
// A touch that begins this soon after a release and this close to it is
// one more tap of the same series.
constexpr double kMultiTapInterval = 0.35;
constexpr float kMultiTapDistance = 30;
// How many of the latest status bar changes the history keeps.
constexpr std::size_t kStatusBarChangesKept = 256;

// Gives null for a window that no shared pointer owns or whose destruction has begun. The object
// itself must still exist, which is why windows have to report when they go.
std::shared_ptr<Window> strongWindow(Window* w) {
    if (!w) return nullptr;
    if (auto s = std::static_pointer_cast<Window>(w->weak_from_this().lock())) return s;
    return nullptr;
}

void relayoutAll(View& v) {
    v.setNeedsLayout();
    for (auto& s : v.subviews()) relayoutAll(*s);
}
}  // namespace

// Resetting restores the same object to its starting state, so references to it stay valid.
Application& Application::shared() {
    static auto* app =
        base::withReset(new Application(), base::ResetLayer::Ui, "application", [](Application& a) { a.reset(); });
    return *app;
}

Application::Application() = default;

void Application::launch(std::shared_ptr<ApplicationDelegate> delegate) {
    VORL_MAIN_THREAD_ONLY();
    _delegate = std::move(delegate);
    if (!_hookInstalled) {
        _hookInstalled = true;
        base::RunLoop::main().setTurnHook(&Application::turnHook);
    }
    // Set before the delegate is called, so code run from there already finds the application
    // launched. The layout afterwards readies its first screen without waiting for a turn of the
    // loop.
    _launched = true;
    if (_delegate) _delegate->applicationDidFinishLaunching(*this);
    layoutIfNeeded();
}

void Application::turnHook() { shared().layoutIfNeeded(); }

bool Application::handOpenURL(const std::string& url) {
    VORL_MAIN_THREAD_ONLY();
    if (!_delegate) return false;
    return _delegate->applicationHandleOpenURL(*this, url);
}

// The delegate hears first, then the observers, then the controllers.
void Application::receiveMemoryWarning() {
    VORL_MAIN_THREAD_ONLY();
    base::logf("Received memory warning.");
    if (_delegate) _delegate->applicationDidReceiveMemoryWarning(*this);
    base::NotificationCenter::defaultCenter().post(kApplicationDidReceiveMemoryWarningNotification);
    // A copy, because a controller may release others while it answers, and that changes the list.
    auto list = _controllers;
    for (auto* vc : list) {
        // One that has unregistered since the copy was made may be destroyed, so its pointer must
        // not be followed.
        if (std::find(_controllers.begin(), _controllers.end(), vc) == _controllers.end()) continue;
        // Keep it alive while it answers, when it is owned by someone.
        auto keep = vc->weak_from_this().lock();
        vc->didReceiveMemoryWarning();
    }
}

// Sends begin and end right after each other with the same event. Without a key window the shake
// is lost.
void Application::shake() {
    VORL_MAIN_THREAD_ONLY();
    auto key = keyWindow();
    if (!key) return;
    Event e;
    e.type = EventType::Motion;
    e.motion = MotionType::Shake;
    e.timestamp = detail::now();
    key->motionBeganWithEvent(MotionType::Shake, e);
    key->motionEndedWithEvent(MotionType::Shake, e);
}

DeviceOrientation Application::deviceOrientation() const { return system::DeviceInfo::orientation(); }

void Application::rotate(int deviceOrientation) {
    VORL_MAIN_THREAD_ONLY();
    system::DeviceInfo::setOrientation(deviceOrientation);
    // Other values are kept as the device's orientation but turn no window.
    if (deviceOrientation < 1 || deviceOrientation > 4) return;
    // The cast relies on both enums using the same numbers from 1 to 4.
    auto to = static_cast<InterfaceOrientation>(deviceOrientation);
    for (auto& w : windows()) {
        auto root = w->rootViewController();
        if (!root) continue;
        if (root->_acceptsRotation(to)) {
            // A window already turned this way is left alone, so its controller gets no needless
            // rotation.
            if (w->contentOrientation() != to) turnWindow(*w, *root, to);
        } else if (!root->_acceptsRotation(w->contentOrientation())) {
            // Left in an orientation its screen refuses: turn to one it takes.
            if (auto fit = acceptedOrientation(*root)) turnWindow(*w, *root, *fit);
        }
    }
    setScreenNeedsDisplay();
}

// Turns just the windows whose root controller refuses their present orientation. One that is
// accepted stays, even when the device is held differently.
void Application::fitInterfaceOrientation() {
    for (auto& w : windows()) {
        auto root = w->rootViewController();
        if (!root || root->_acceptsRotation(w->contentOrientation())) continue;
        if (auto fit = acceptedOrientation(*root)) turnWindow(*w, *root, *fit);
    }
}

// Prefers the way the device is held, then the fixed order below. A root that takes only
// landscape, with the device at 1, gets LandscapeRight. Empty means it refuses all four.
std::optional<InterfaceOrientation> Application::acceptedOrientation(ViewController& root) const {
    int device = system::DeviceInfo::orientation();
    if (device >= 1 && device <= 4 && root._acceptsRotation(static_cast<InterfaceOrientation>(device)))
        return static_cast<InterfaceOrientation>(device);
    for (auto o : {InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeRight,
                   InterfaceOrientation::LandscapeLeft, InterfaceOrientation::PortraitUpsideDown})
        if (root._acceptsRotation(o)) return o;
    return std::nullopt;
}

void Application::turnWindow(Window& w, ViewController& root, InterfaceOrientation to) {
    // The application's orientation follows the key window alone.
    if (&w == _keyWindow) _interfaceOrientation = to;
    // Set before the controller rotates and the views lay out, so both work with the new
    // orientation.
    w._setContentOrientation(to);
    root._rotate(to, 0.3);
    relayoutAll(w);
    w.layoutIfNeeded();
    // Alerts turn with the interface.
    if (_alertWindowRef) {
        // Uses the application's orientation, not the one passed in, so turning a window that is
        // not key does not turn the alerts with it.
        _alertWindowRef->_setContentOrientation(_interfaceOrientation);
        for (auto& a : _alerts) a->setFrame(Screen::orientedBounds());
    }
    setScreenNeedsDisplay();
}

// The delegate and observers still find the application active; the flag changes after them.
// becomeActive() sets it first, so they find it active there too. Repeated calls do nothing.
void Application::resignActive() {
    VORL_MAIN_THREAD_ONLY();
    if (!_active) return;
    if (_delegate) _delegate->applicationWillResignActive(*this);
    base::NotificationCenter::defaultCenter().post(system::kApplicationWillResignActiveNotification);
    _active = false;
}

void Application::becomeActive() {
    VORL_MAIN_THREAD_ONLY();
    if (_active) return;
    _active = true;
    if (_delegate) _delegate->applicationDidBecomeActive(*this);
    base::NotificationCenter::defaultCenter().post(system::kApplicationDidBecomeActiveNotification);
}

// The loop is stopped last, after the delegate and the observers have had their chance to save.
void Application::terminate() {
    VORL_MAIN_THREAD_ONLY();
    if (_terminated) return;
    if (_delegate) _delegate->applicationWillTerminate(*this);
    base::NotificationCenter::defaultCenter().post(system::kApplicationWillTerminateNotification);
    _terminated = true;
    base::RunLoop::main().stop();
}

void Application::deliverRemoteNotificationToken(const std::vector<std::uint8_t>& token) {
    if (_delegate) _delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(*this, token);
}

bool Application::openURL(const std::string& url) { return system::SystemUrls::open(url); }

std::vector<std::string> Application::openedURLs() const { return system::SystemUrls::opened(); }

// --- Windows ------------------------------------------------------------------------

std::shared_ptr<Window> Application::keyWindow() const { return strongWindow(_keyWindow); }

// Ordered from bottom to top. The result owns the windows, so callers can loop over it while
// handlers hide or release some.
std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> out;
    for (auto* w : _windows)
        if (auto s = strongWindow(w)) out.push_back(std::move(s));
    return out;
}

void Application::_windowShown(Window* window) {
    // Layout follows the run loop's turns once anything is on screen.
    if (!_hookInstalled) {
        _hookInstalled = true;
        base::RunLoop::main().setTurnHook(&Application::turnHook);
    }
    // Removing it first avoids a duplicate and makes a window shown again the topmost.
    _windows.erase(std::remove(_windows.begin(), _windows.end(), window), _windows.end());
    _windows.push_back(window);
    // The first window shown becomes key; later ones need _makeKey().
    if (!_keyWindow) _keyWindow = window;
    setScreenNeedsDisplay();
}

void Application::_windowHidden(Window* window) {
    _windows.erase(std::remove(_windows.begin(), _windows.end(), window), _windows.end());
    // The key role passes to the topmost window left.
    if (_keyWindow == window) _keyWindow = _windows.empty() ? nullptr : _windows.back();
    setScreenNeedsDisplay();
}

// Works for a window being destroyed, since the pointer is only compared with the stored ones.
void Application::_windowGone(Window* window) { _windowHidden(window); }

// Changes who is key, not which window is on top.
void Application::_makeKey(Window* window) {
    _keyWindow = window;
    setScreenNeedsDisplay();
}

// --- Status bar ------------------------------------------------------------------------

void Application::setStatusBarHidden(bool hidden, bool) {
    // Setting the same value again adds nothing to the history and causes no layout.
    if (hidden == _statusBarHidden) return;
    _statusBarHidden = hidden;
    base::appendRecent(_statusBarHistory, StatusBarChange{detail::now(), hidden}, kStatusBarChangesKept);
    // Bars below the status bar move.
    for (auto& w : windows()) relayoutAll(*w);
    setScreenNeedsDisplay();
}

void Application::setStatusBarStyle(StatusBarStyle style, bool) {
    // Needs a redraw but no layout, unlike hiding the bar.
    _statusBarStyle = style;
    setScreenNeedsDisplay();
}

// --- Alerts ---------------------------------------------------------------------------

std::shared_ptr<Window> Application::_alertWindow() {
    // Made when first needed. It is not put in the window list here; screenWindows() adds it on
    // top while alerts exist. The qualified call skips any override of setHidden() in Window.
    if (!_alertWindowRef) {
        _alertWindowRef = std::make_shared<Window>();
        _alertWindowRef->View::setHidden(false);
        _alertWindowRef->setBackgroundColor(std::nullopt);
    }
    return _alertWindowRef;
}

// Alerts queue up: only the first is in the alert window, the rest wait for _removeAlert() to
// bring them forward. Showing one that is already queued does nothing.
void Application::_showAlert(std::shared_ptr<AlertPanel> alert) {
    if (!alert) return;
    if (std::find(_alerts.begin(), _alerts.end(), alert) != _alerts.end()) return;
    _alerts.push_back(alert);
    _alertWindow()->_setContentOrientation(_interfaceOrientation);
    if (_alerts.size() == 1) _alertWindow()->addSubview(alert);
    setScreenNeedsDisplay();
}

void Application::_removeAlert(const AlertPanel* alert) {
    auto it = std::find_if(_alerts.begin(), _alerts.end(), [&](auto& a) { return a.get() == alert; });
    if (it == _alerts.end()) return;
    // Holds the alert while it is detached, as the list may have had the last reference.
    auto keep = *it;
    bool wasFront = it == _alerts.begin();
    _alerts.erase(it);
    keep->removeFromSuperview();
    // A waiting alert was never in the window, so removing one leaves the front as it is.
    if (wasFront && !_alerts.empty()) _alertWindow()->addSubview(_alerts.front());
    setScreenNeedsDisplay();
}

// Stored without ownership; _unregisterController() has to come before the controller is
// destroyed.
void Application::_registerController(ViewController* vc) { _controllers.push_back(vc); }

void Application::_unregisterController(ViewController* vc) {
    _controllers.erase(std::remove(_controllers.begin(), _controllers.end(), vc), _controllers.end());
}

// --- Touches ------------------------------------------------------------------------------

void Application::deliver(const TouchState& s, TouchPhase phase) {
    // Written to the shared touch before sending, because receivers read the phase from it. The
    // event carries this one touch, even while other fingers are down.
    s.touch->_phase = phase;
    Event e;
    e.timestamp = s.touch->_timestamp;
    e.allTouches = {s.touch};
    e.touchSequence = s.sequence;
    if (s.window) s.window->sendEvent(e);
}

// Moves a touch to another view so that both see a complete series: the old one gets Cancelled,
// the new one Began. The window stays the same. The phase is saved first because deliver()
// overwrites it; when this happens during a move, sendTouch() then sends that move to the new
// view.
void Application::handOver(TouchState& s, const std::shared_ptr<View>& to) {
    TouchPhase phase = s.touch->_phase;
    deliver(s, TouchPhase::Cancelled);
    s.owner = to;
    s.touch->_view = to;
    s.handedOver = true;
    deliver(s, TouchPhase::Began);
    s.touch->_phase = phase;
}

namespace {
// View::hitTestWithEvent's rules, asked of no view: the hidden, transparent,
// untouchable and disabled take no touch.
std::shared_ptr<View> quietHitTest(View& v, Point p) {
    if (v.isHidden() || v.presentationAlpha() < 0.01f || !v.isUserInteractionEnabled()) return nullptr;
    // Returning before the subviews are tried means a disabled control blocks everything inside it
    // as well.
    if (auto* control = dynamic_cast<Control*>(&v); control && !control->isEnabled()) return nullptr;
    if (!v.pointInsideWithEvent(p, nullptr)) return nullptr;
    auto subs = v.subviews();
    // Backwards, because later subviews lie on top of earlier ones.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        auto& sub = **it;
        Rect f = sub.frame();
        Point origin = sub.bounds().origin;
        // Converts the point to the subview's own coordinates. With x = 50, a frame at 20 and
        // bounds scrolled to 100, it is 50 - 20 + 100 = 130.
        if (auto hit = quietHitTest(sub, {p.x - f.x() + origin.x, p.y - f.y() + origin.y})) return hit;
    }
    return v.shared_from_this();
}
}  // namespace

// The windows a touch may land in, topmost first: only the alert's while one shows.
std::vector<std::shared_ptr<Window>> Application::touchableWindows() {
    if (!_alerts.empty()) return {_alertWindow()};
    auto ws = windows();
    return {ws.rbegin(), ws.rend()};
}

std::shared_ptr<View> Application::touchTargetAt(Point p) {
    VORL_MAIN_THREAD_ONLY();
    // Hit testing reads frames, so pending layout has to be done first.
    layoutIfNeeded();
    auto candidates = touchableWindows();
    for (auto& w : candidates) {
        if (w->isHidden() || !w->frame().contains(p)) continue;
        // The first visible window under the point decides, even when the answer is null; windows
        // below it are not tried.
        return quietHitTest(*w, w->_screenToContent(p));
    }
    return nullptr;
}

void Application::beginTouch(Point p, int finger) {
    double t = detail::now();
    layoutIfNeeded();
    auto candidates = touchableWindows();
    auto s = std::make_shared<TouchState>();
    s->finger = finger;
    // Counted even if the touch lands on nothing, so numbers may have gaps.
    s->sequence = ++_touchSequences;
    Event probe;
    probe.timestamp = t;
    probe.touchSequence = s->sequence;
    for (auto& w : candidates) {
        if (w->isHidden()) continue;
        if (!w->frame().contains(p)) continue;
        s->owner = w->hitTestWithEvent(w->_screenToContent(p), &probe);
        if (s->owner) s->window = w;
        // A window covering the screen takes the touch even where none of
        // its views does.
        break;
    }
    // Nothing is stored for such a touch, so sendTouch() ignores the finger until its next Began.
    if (!s->owner) return;
    bool sameSpot = std::hypot(p.x - _lastTap.point.x, p.y - _lastTap.point.y) < kMultiTapDistance;
    // A negative time means there is no earlier tap. After a release at (100, 100) at 5.0, a touch
    // at (110, 110) at 5.2 is about 14 away and 0.2 later, so a count of 1 becomes 2.
    bool soon = _lastTap.time >= 0 && t - _lastTap.time < kMultiTapInterval;
    s->touch = std::make_shared<Touch>();
    auto& touch = *s->touch;
    touch._tapCount = soon && sameSpot ? _lastTap.count + 1 : 1;
    touch._timestamp = t;
    touch._location = p;
    touch._start = p;
    touch._view = s->owner;
    touch._window = s->window;
    // Stored before any view hears of it, so a handler can already redirect this finger.
    _touches.push_back(s);
    // The answers are ignored at this stage; a view can take the touch over only on a later move.
    for (auto v = s->owner; v; v = v->superview()) v->watchTouch(s->touch);
    deliver(*s, TouchPhase::Began);
    setScreenNeedsDisplay();
}

void Application::sendTouch(TouchPhase phase, Point p, int finger) {
    VORL_MAIN_THREAD_ONLY();
    auto it = std::find_if(_touches.begin(), _touches.end(), [&](auto& s) { return s->finger == finger; });
    // A strong copy, since the entry may leave the list while handlers still run.
    std::shared_ptr<TouchState> st = it == _touches.end() ? nullptr : *it;
    if (phase == TouchPhase::Began) {
        // A finger that goes down twice without a release has its old touch cancelled where it
        // last was, so each finger has one touch at most.
        if (st) sendTouch(TouchPhase::Cancelled, st->touch->screenLocation(), finger);
        beginTouch(p, finger);
        return;
    }
    if (!st) return;
    auto& touch = *st->touch;
    touch._location = p;
    // The greatest distance from the start, not the length of the path: 40 away and back again
    // still counts as 40.
    touch._travel = std::max(touch._travel, float(std::hypot(p.x - touch._start.x, p.y - touch._start.y)));
    touch._timestamp = detail::now();
    touch._phase = phase;
    bool ends = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
    // Removed before the handlers run, so a new touch they begin with this finger does not meet
    // the old one.
    if (ends) _touches.erase(it);
    if (!st->handedOver) {
        // The views around the touch see it first; on a move one of them may
        // take it over (a scroll view starting a drag).
        bool moves = !ends;
        for (auto v = st->owner; v; v = v->superview())
            if (v->watchTouch(st->touch) && moves) {
                // The innermost view that wants the touch gets it, and the search stops there. The
                // move itself follows below.
                handOver(*st, v);
                break;
            }
    }
    deliver(*st, phase);
    // A cancelled touch is no tap and leaves the last one as it was.
    if (phase == TouchPhase::Ended) _lastTap = {touch._timestamp, p, touch._tapCount};
    setScreenNeedsDisplay();
}

// Hands the touch over from outside; an unknown finger or a null view changes nothing.
void Application::redirectTouch(int finger, const std::shared_ptr<View>& to) {
    VORL_MAIN_THREAD_ONLY();
    auto it = std::find_if(_touches.begin(), _touches.end(), [&](auto& s) { return s->finger == finger; });
    if (it == _touches.end() || !to) return;
    handOver(**it, to);
}

// --- Layout ----------------------------------------------------------------------------

void Application::layoutIfNeeded() {
    VORL_MAIN_THREAD_ONLY();
    // Done before the layout, so that a wakeup asked for while the windows lay out is not
    // forgotten with the old one.
    detail::forgetLayoutWakeup();
    for (auto& w : detail::screenWindows()) w->layoutIfNeeded();
}

// Returns to the state before launch without telling the delegate. Registered controllers stay,
// because they still exist and unregister themselves, and touch sequence numbers go on counting.
void Application::reset() {
    VORL_MAIN_THREAD_ONLY();
    auto alerts = _alerts;
    // Emptied before the alerts are detached, so an alert that reports its removal meanwhile finds
    // nothing to do.
    _alerts.clear();
    for (auto& a : alerts) a->removeFromSuperview();
    _alertWindowRef.reset();
    _windows.clear();
    _keyWindow = nullptr;
    _delegate.reset();
    _launched = false;
    // Lets the next launch or shown window install the hook again.
    _hookInstalled = false;
    _active = true;
    _terminated = false;
    _statusBarHidden = false;
    _statusBarStyle = StatusBarStyle::Default;
    _statusBarHistory.clear();
    _interfaceOrientation = InterfaceOrientation::Portrait;
    _touches.clear();
    _lastTap = {};
    detail::forgetLayoutWakeup();
    detail::AnimationEngine::reset();
    setScreenNeedsDisplay();
}

namespace detail {
// The windows to lay out, bottom to top, with the alert window last while there are alerts.
std::vector<std::shared_ptr<Window>> screenWindows() {
    auto& app = Application::shared();
    auto out = app.windows();
    if (!app.alerts().empty()) out.push_back(app._alertWindow());
    return out;
}
}  // namespace detail

}  // namespace platform::ui
