#include "platform/ui/Window.h"

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

Rect Screen::applicationFrame() {
    if (Application::shared().isStatusBarHidden()) return bounds();
    return {0, kStatusBarHeight, kWidth, kHeight - kStatusBarHeight};
}

Window::Window() : Window(Screen::bounds()) {}

Window::Window(const Rect& frame) : View(frame) { View::setHidden(true); }

Window::~Window() {
    Application::shared()._windowGone(this);
    if (_rootViewController) {
        if (auto v = _rootViewController->isViewLoaded() ? _rootViewController->view() : nullptr) v->removeFromSuperview();
    }
}

void Window::makeKeyAndVisible() {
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
    auto old = std::move(_rootViewController);
    if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
    _rootViewController = std::move(controller);
    if (_rootViewController) {
        auto v = _rootViewController->view();
        v->setFrame(_rootViewController->_frameInWindow());
        addSubview(v);
    }
}

void Window::sendEvent(const Event& event) {
    if (event.type == EventType::Motion) return;
    for (auto& touch : event.allTouches) {
        auto view = touch->view();
        if (!view) continue;
        TouchSet one{touch};
        switch (touch->phase()) {
            case TouchPhase::Began: view->touchesBeganWithEvent(one, event); break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary: view->touchesMovedWithEvent(one, event); break;
            case TouchPhase::Ended: view->touchesEndedWithEvent(one, event); break;
            case TouchPhase::Cancelled: view->touchesCancelledWithEvent(one, event); break;
        }
    }
}

std::shared_ptr<View> Window::hitTestWithEvent(Point point, const Event* event) {
    return View::hitTestWithEvent(point, event);
}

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

Point Touch::previousLocationInView(const View* view) const {
    if (!view) return _previous;
    return view->convertPointFromView(_previous, nullptr);
}

}  // namespace platform::ui
