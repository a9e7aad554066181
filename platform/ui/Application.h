#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Touch.h"
#include "platform/ui/UITypes.h"

namespace platform::ui {

class Application;
class AlertPanel;
class Renderer;

namespace detail {
std::vector<std::shared_ptr<Window>> screenWindows();
}

// Posted through the default notification center (object: none) after the
// delegate heard of a memory warning and before screens drop their views.
inline constexpr const char* kApplicationDidReceiveMemoryWarningNotification = "ApplicationDidReceiveMemoryWarning";

// What the application's own code answers to the application object. Every
// notice has an empty default; handle-open-URL answers NO unless overridden.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(Application&) {}
    virtual bool applicationHandleOpenURL(Application&, const std::string& /*url*/) { return false; }
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    virtual void applicationDidReceiveMemoryWarning(Application&) {}
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(Application&,
                                                                            const std::vector<std::uint8_t>& /*token*/) {}
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(Application&, const Error&) {}
};

using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;

// The application object: the delegate, the windows, the status bar, the
// alerts on screen, and the entry points through which the system (the host,
// a test) hands in URLs, touches, motions, rotations and memory warnings.
// One per process; main thread only.
class Application {
public:
    static Application& shared();

    // --- Start ------------------------------------------------------------
    // Installs the delegate, the layout hook of the run loop (also installed
    // when the first window shows), and tells the delegate that launching
    // has finished.
    void launch(std::shared_ptr<ApplicationDelegate> delegate);
    bool isLaunched() const { return _launched; }
    std::shared_ptr<ApplicationDelegate> delegate() const { return _delegate; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { _delegate = std::move(delegate); }

    // --- From the system ----------------------------------------------------
    // The system hands the application a URL; the delegate's answer.
    bool handOpenURL(const std::string& url);
    // Every controller whose view is in no window drops it (viewDidUnload);
    // the delegate hears first.
    void receiveMemoryWarning();
    // A shake: motion began and ended on the key window.
    void shake();
    // The device turns: its orientation changes and the controllers on screen
    // are asked whether the interface follows.
    void rotate(int deviceOrientation);
    // Turns every window whose top screen refuses the orientation it is in
    // to one that screen accepts (the device's if it can, else portrait
    // first). Containers call it when another screen comes on top.
    void fitInterfaceOrientation();
    DeviceOrientation deviceOrientation() const;
    InterfaceOrientation statusBarOrientation() const { return _interfaceOrientation; }
    void resignActive();
    void becomeActive();
    bool isActive() const { return _active; }
    // Tells the delegate and stops the main run loop.
    void terminate();
    bool isTerminated() const { return _terminated; }
    // Push-notification registration results (nothing asks for them; a test
    // may hand them in).
    void deliverRemoteNotificationToken(const std::vector<std::uint8_t>& token);

    // --- To the system ------------------------------------------------------
    // Hands a URL to another application (browser, mail, phone, store):
    // recorded by platform::system::SystemUrls. False for a text without a scheme.
    bool openURL(const std::string& url);
    // Every URL handed on so far, in order.
    std::vector<std::string> openedURLs() const;

    // --- Windows ------------------------------------------------------------
    std::shared_ptr<Window> keyWindow() const;
    // Live visible windows, back to front.
    std::vector<std::shared_ptr<Window>> windows() const;

    // --- Status bar ---------------------------------------------------------
    bool isStatusBarHidden() const { return _statusBarHidden; }
    void setStatusBarHidden(bool hidden, bool animated = false);
    StatusBarStyle statusBarStyle() const { return _statusBarStyle; }
    void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    struct StatusBarChange {
        double time;  // monotonic seconds
        bool hidden;
    };
    // The changes of the hidden flag with their times: the latest few hundred at least.
    const std::vector<StatusBarChange>& statusBarHistory() const { return _statusBarHistory; }

    // --- Alerts and action sheets -------------------------------------------
    // Shown ones in showing order; the first is on screen, the rest wait.
    const std::deque<std::shared_ptr<AlertPanel>>& alerts() const { return _alerts; }
    std::shared_ptr<AlertPanel> visibleAlert() const { return _alerts.empty() ? nullptr : _alerts.front(); }

    // --- Touches ------------------------------------------------------------
    // One finger (0..4) at a screen point. Began hit-tests the topmost
    // visible window (alerts above all) and counts taps: a touch soon after
    // and near the last release is one more tap. Later phases go to the same
    // view, unless a view around it takes the touch over (View::watchTouch).
    void sendTouch(TouchPhase phase, Point screenPoint, int finger = 0);
    // Hands a finger's touch to another view: the view that had it gets a
    // cancel, `to` gets a began and the rest of the touch.
    void redirectTouch(int finger, const std::shared_ptr<View>& to);
    // The view a touch beginning at the point would go to, found by the same
    // rules as Began but without telling any view (a hit test may report a
    // click); none when nothing would take it.
    std::shared_ptr<View> touchTargetAt(Point screenPoint);

    // --- Layout -------------------------------------------------------------
    // Runs pending layout passes in every window (the run loop's turn hook
    // does this after each turn).
    void layoutIfNeeded();
    // The turn hook installed by launch(); a host that installs its own hook
    // calls this from it.
    static void turnHook();

private:
    // Forgets windows, alerts, delegate, status bar and orientation state,
    // animations and records: its reset, registered where it is made.
    void reset();

    friend class Window;
    friend class AlertPanel;
    friend class ViewController;
    friend class Renderer;
    friend std::vector<std::shared_ptr<Window>> detail::screenWindows();

    Application();
    // Windows, controllers and alerts register themselves.
    void _windowShown(Window* window);
    void _windowHidden(Window* window);
    void _makeKey(Window* window);
    void _windowGone(Window* window);
    void _showAlert(std::shared_ptr<AlertPanel> alert);
    void _removeAlert(const AlertPanel* alert);
    void _registerController(ViewController* vc);
    void _unregisterController(ViewController* vc);
    std::shared_ptr<Window> _alertWindow();
    std::vector<std::shared_ptr<Window>> touchableWindows();

    void turnWindow(Window& window, ViewController& root, InterfaceOrientation to);
    // The orientation a refused window turns to: the device's when the
    // screen accepts it, else the first it accepts, portrait first.
    std::optional<InterfaceOrientation> acceptedOrientation(ViewController& root) const;

    struct TouchState;
    void beginTouch(Point screenPoint, int finger);
    void deliver(const TouchState& state, TouchPhase phase);
    void handOver(TouchState& state, const std::shared_ptr<View>& to);

    std::shared_ptr<ApplicationDelegate> _delegate;
    bool _launched = false;
    bool _hookInstalled = false;
    bool _active = true;
    bool _terminated = false;
    bool _statusBarHidden = false;
    StatusBarStyle _statusBarStyle = StatusBarStyle::Default;
    std::vector<StatusBarChange> _statusBarHistory;
    InterfaceOrientation _interfaceOrientation = InterfaceOrientation::Portrait;
    std::vector<Window*> _windows;  // visible, back to front
    Window* _keyWindow = nullptr;
    std::deque<std::shared_ptr<AlertPanel>> _alerts;
    std::shared_ptr<Window> _alertWindowRef;
    std::vector<ViewController*> _controllers;
    // The last release, which the next touch may count on as a tap.
    struct LastTap {
        double time = -1;
        Point point;
        int count = 0;
    } _lastTap;
    std::vector<std::shared_ptr<TouchState>> _touches;
    std::uint64_t _touchSequences = 0;
};

}  // namespace platform::ui
