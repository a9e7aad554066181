/*
 * Ties windows to the application and turns points between the upright screen and a window's
 * content. Showing, hiding and destroying a window each update View state or the view tree here
 * and tell the shared Application. Touches go straight to the view each one already carries, while
 * motions go to the root view controller. One stored orientation drives the content's size, hit
 * testing and both point conversions, so these must change together.
 */
#include "platform/ui/Window.h"

#include <atomic>

#include <algorithm>
#include <cmath>

#include "platform/base/MainThread.h"
#include "platform/base/ResetRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

namespace {
// Read by what draws in pixels of its own, on other threads too.
std::atomic<float> gScreenScale{1};
// A reset shows the screen at one pixel a point until the host sets its scale.
[[maybe_unused]] const bool kReset =
    base::ResetRegistry::add(base::ResetLayer::Ui, "screen scale", [] { gScreenScale = 1; });
}

float Screen::scale() { return gScreenScale.load(); }
// Zero, negative and NaN scales all fail the comparison and become 1, so readers get a positive
// scale.
void Screen::setScale(float scale) { gScreenScale = scale > 0 ? scale : 1; }

Rect Screen::orientedBounds() {
    if (isLandscape(Application::shared().statusBarOrientation())) return {0, 0, kHeight, kWidth};
    return bounds();
}

// The status bar's strip comes off the top of the already turned bounds, so in landscape it
// shortens the shorter side.
Rect Screen::applicationFrame() {
    Rect b = orientedBounds();
    if (Application::shared().isStatusBarHidden()) return b;
    return {0, kStatusBarHeight, b.width(), b.height() - kStatusBarHeight};
}

Window::Window() : Window(Screen::bounds()) {}

// The qualified call hides the view without telling the application, which Window::setHidden would
// do.
Window::Window(const Rect& frame) : View(frame) { View::setHidden(true); }

Window::~Window() {
    Application::shared()._windowGone(this);
    if (_rootViewController) {
        // The controller is shared and may outlive the window, so its view is detached here. An
        // unloaded view is not asked for.
        if (auto v = _rootViewController->isViewLoaded() ? _rootViewController->view() : nullptr) v->removeFromSuperview();
    }
}

void Window::makeKeyAndVisible() {
    VORL_MAIN_THREAD_ONLY();
    // View's version is called because Window::setHidden would announce the window as well, and
    // the next line already does.
    View::setHidden(false);
    Application::shared()._windowShown(this);
    Application::shared()._makeKey(this);
}

void Window::makeKeyWindow() { Application::shared()._makeKey(this); }

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::setHidden(bool hidden) {
    View::setHidden(hidden);
    if (hidden)
        Application::shared()._windowHidden(this);
    else
        Application::shared()._windowShown(this);
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    if (controller == _rootViewController) return;
    // The member is empty while the old view is removed, so code run by the removal finds no root
    // controller. A null controller leaves the window without one.
    auto old = std::move(_rootViewController);
    if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
    _rootViewController = std::move(controller);
    if (_rootViewController) {
        auto v = _rootViewController->view();
        // The frame is set before the view joins the tree, so it is attached at its final place.
        v->setFrame(_rootViewController->_frameInWindow());
        addSubview(v);
    }
}

void Window::sendEvent(const Event& event) {
    if (event.type == EventType::Motion) return;
    for (auto& touch : event.allTouches) {
        auto view = touch->view();
        if (!view) continue;
        // Each touch is delivered in a set of its own: two fingers on one view make two calls,
        // both with the whole event.
        TouchSet one{touch};
        switch (touch->phase()) {
            case TouchPhase::Began: view->touchesBeganWithEvent(one, event); break;
            case TouchPhase::Moved:
            // A resting finger is reported as moved too.
            case TouchPhase::Stationary: view->touchesMovedWithEvent(one, event); break;
            case TouchPhase::Ended: view->touchesEndedWithEvent(one, event); break;
            case TouchPhase::Cancelled: view->touchesCancelledWithEvent(one, event); break;
        }
    }
}

std::shared_ptr<View> Window::hitTestWithEvent(Point point, const Event* event) {
    return View::hitTestWithEvent(point, event);
}

void Window::_setContentOrientation(InterfaceOrientation orientation) {
    _orientation = orientation;
    setNeedsLayout();
}

Rect Window::contentBounds() const {
    Rect b = bounds();
    // Only the sizes swap: 320 x 480 becomes 480 x 320, with the origin kept.
    if (isLandscape(_orientation)) return {b.x(), b.y(), b.height(), b.width()};
    return b;
}

// Plain bounds would refuse a landscape point such as x = 400 in a window 320 wide.
bool Window::pointInsideWithEvent(Point point, const Event*) { return contentBounds().contains(point); }

// Landscape right (home button on the right: the phone's top turned to the
// left) turns the content a quarter clockwise, its top-left corner at the
// screen's top-right; landscape left the other way.
Point Window::_contentToScreen(Point c) const {
    // The frame is in unturned screen points. For a 320 x 480 frame at the origin, landscape right
    // takes content (100, 20) to (300, 100), and landscape left takes it to (20, 380).
    Rect f = frame();
    Rect b = contentBounds();
    float x = c.x - b.x(), y = c.y - b.y();
    switch (_orientation) {
        case InterfaceOrientation::LandscapeRight: return {f.x() + f.width() - y, f.y() + x};
        case InterfaceOrientation::LandscapeLeft: return {f.x() + y, f.y() + f.height() - x};
        case InterfaceOrientation::PortraitUpsideDown: return {f.x() + f.width() - x, f.y() + f.height() - y};
        case InterfaceOrientation::Portrait: break;
    }
    return {f.x() + x, f.y() + y};
}

// The exact inverse of _contentToScreen, so a change to one needs the same in the other: in
// landscape right, (300, 100) gives back (100, 20).
Point Window::_screenToContent(Point s) const {
    Rect f = frame();
    Rect b = contentBounds();
    float x = s.x - f.x(), y = s.y - f.y();
    Point c{x, y};
    switch (_orientation) {
        case InterfaceOrientation::LandscapeRight: c = {y, f.width() - x}; break;
        case InterfaceOrientation::LandscapeLeft: c = {f.height() - y, x}; break;
        case InterfaceOrientation::PortraitUpsideDown: c = {f.width() - x, f.height() - y}; break;
        case InterfaceOrientation::Portrait: break;
    }
    return {c.x + b.x(), c.y + b.y()};
}

// A turn changes which corner is top left, so two opposite corners are converted and put in order.
// In landscape right on a 320 x 480 frame, (100, 20) sized 50 x 10 has corners (300, 100) and
// (290, 150), giving (290, 100) sized 10 x 50.
Rect Window::_contentRectToScreen(const Rect& r) const {
    Point a = _contentToScreen(r.origin);
    Point b = _contentToScreen({r.maxX(), r.maxY()});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// Without a root controller the motion is dropped.
void Window::motionBeganWithEvent(MotionType motion, const Event& event) {
    if (_rootViewController) _rootViewController->motionBeganWithEvent(motion, event);
}

void Window::motionEndedWithEvent(MotionType motion, const Event& event) {
    if (_rootViewController) _rootViewController->motionEndedWithEvent(motion, event);
}

// --- Touch -------------------------------------------------------------------------

Point Touch::locationInView(const View* view) const {
    if (!view) return _location;
    return view->convertPointFromView(_location, nullptr);
}

}  // namespace platform::ui
