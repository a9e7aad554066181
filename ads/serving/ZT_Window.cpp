#include "ads/serving/ZT_Window.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ads/serving/ZT_Settings.h"
#include "platform/base/BindWeak.h"
#include "platform/base/MainThread.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"

using platform::base::RunLoop;
using platform::ui::Application;

namespace {
// The windows that hold themselves until their closing ends.
std::vector<std::shared_ptr<ZT_Window>>& selfHeld() {
    // A reset lets go of them; the application and run loop forget the rest.
    static auto* windows = platform::base::withReset(new std::vector<std::shared_ptr<ZT_Window>>(),
                                                     platform::base::ResetLayer::Subsystem, "overlay windows",
                                                     [](auto& held) { std::exchange(held, {}); });
    return *windows;
}

platform::graphics::Rect movedDown(platform::graphics::Rect r, float by) {
    r.origin.y += by;
    return r;
}
}  // namespace

ZT_Window::ZT_Window(const Rect& frame) : Window(frame) {
    setBackgroundColor(platform::graphics::Color::fromRGBA(0.5f, 0.5f, 0.5f, 0.5f));
}

std::shared_ptr<ZT_Window> ZT_Window::initWithFrame(const Rect& frame) {
    auto window = std::make_shared<ZT_Window>(frame);
    selfHeld().push_back(window);
    return window;
}

std::vector<std::shared_ptr<ZT_Window>> ZT_Window::openWindows() { return selfHeld(); }


void ZT_Window::openHideStatusBar(const std::shared_ptr<platform::ui::View>& view, bool hideStatusBar) {
    VORL_MAIN_THREAD_ONLY();
    _hideStatusBar = hideStatusBar;
    _appWindow = Application::shared().keyWindow();
    makeKeyAndVisible();
    double duration = ZT_Settings::current()->webBrowserAnimationDuration();
    if (hideStatusBar) {
        _isStatusBarVisible = !Application::shared().isStatusBarHidden();
        _hideStatusBarCall = RunLoop::main().performAfter(
            duration, platform::base::bindWeak(this, &ZT_Window::hideStatusBar), this, "hideStatusBar");
    }
    if (!view) return;
    Rect target = view->frame();
    view->setFrame(movedDown(target, kSlideDistance));
    addSubview(view);
    View::animateWithDuration(duration, [&] { view->setFrame(target); });
}

void ZT_Window::hideStatusBar() {
    _hideStatusBarCall = 0;
    Application::shared().setStatusBarHidden(true, false);
}

void ZT_Window::close() {
    VORL_MAIN_THREAD_ONLY();
    if (_closing) return;
    _closing = true;
    if (_hideStatusBar) {
        // A closing before the status bar went leaves it as it was at opening.
        if (_hideStatusBarCall) RunLoop::main().cancelPerform(_hideStatusBarCall);
        _hideStatusBarCall = 0;
        Application::shared().setStatusBarHidden(!_isStatusBarVisible, false);
    }
    double duration = ZT_Settings::current()->webBrowserAnimationDuration();
    if (!subviews().empty()) {
        auto content = subviews().front();
        View::animateWithDuration(duration, [&] { content->setFrame(movedDown(content->frame(), kSlideDistance)); });
    }
    RunLoop::main().performAfter(duration, platform::base::bindWeak(this, &ZT_Window::showPrevWindow), this,
                                 "showPrevWindow");
}

void ZT_Window::showPrevWindow() {
    auto keep = std::static_pointer_cast<ZT_Window>(shared_from_this());
    auto previous = std::move(_appWindow);
    // An overlay opened over this one stays in front and key, and will give
    // the key status back to this one's previous window, not to this one.
    bool covered = false;
    for (auto& other : selfHeld()) {
        if (other == keep || other->_appWindow != keep) continue;
        other->_appWindow = previous;
        covered = true;
    }
    if (previous && !covered) previous->makeKeyAndVisible();
    auto subs = subviews();
    for (auto& s : subs) s->removeFromSuperview();
    // Gone from the screen even while someone still holds a reference to it.
    setHidden(true);
    auto& held = selfHeld();
    held.erase(std::remove(held.begin(), held.end(), keep), held.end());
}
