/*
 * Applies a screen's bar styles whenever it is about to appear, keeps track of whether it is
 * showing, and answers rotation questions. The style setters only store values, so a change made
 * while the screen is visible waits for the next viewWillAppear(). The rotation answer is one
 * function shared by the whole process, with the toolkit's own rule as fallback.
 */
#include "platform/toolkit/BaseViewController.h"

#include "platform/base/ResetRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace platform::toolkit {

namespace {
// The function object is created on first use and stays at the same address; a reset empties it in
// place, which brings the toolkit's rule back.
std::function<bool(ui::InterfaceOrientation)>& rotationHook() {
    static auto* hook =
        base::withReset(new std::function<bool(ui::InterfaceOrientation)>(), base::ResetLayer::Toolkit,
                        "screen rotation", [](std::function<bool(ui::InterfaceOrientation)>& h) { h = nullptr; });
    return *hook;
}
constexpr double kBarsDuration = 0.3;
}  // namespace

BaseViewController::BaseViewController() = default;

void BaseViewController::setRotationAnswer(std::function<bool(ui::InterfaceOrientation)> answer) {
    rotationHook() = std::move(answer);
}

bool BaseViewController::toolkitRotationAnswer(ui::InterfaceOrientation orientation) {
    return orientation != ui::InterfaceOrientation::PortraitUpsideDown;
}

bool BaseViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) {
    auto& hook = rotationHook();
    return hook ? hook(orientation) : toolkitRotationAnswer(orientation);
}

void BaseViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    _isViewAppearing = true;
    _hasViewAppeared = true;
    // Outside a navigation controller only the status bar style is applied.
    if (auto nav = navigationController()) {
        nav->navigationBar().setBarStyle(_navigationBarStyle);
        nav->navigationBar().setTintColor(_navigationBarTintColor);
    }
    ui::Application::shared().setStatusBarStyle(_statusBarStyle, animated);
}

void BaseViewController::viewDidAppear(bool animated) { ui::ViewController::viewDidAppear(animated); }

void BaseViewController::viewWillDisappear(bool animated) { ui::ViewController::viewWillDisappear(animated); }

void BaseViewController::viewDidDisappear(bool animated) {
    ui::ViewController::viewDidDisappear(animated);
    // Cleared only here, so the flag is still true during viewWillDisappear().
    _isViewAppearing = false;
}

void BaseViewController::viewDidUnload() { ui::ViewController::viewDidUnload(); }

void BaseViewController::showBars(bool show, bool animated) {
    auto nav = navigationController();
    if (!nav) return;
    auto& bar = nav->navigationBar();
    float alpha = show ? 1.0f : 0.0f;
    if (animated) {
        ui::View::beginAnimations("showBars");
        ui::View::setAnimationDuration(kBarsDuration);
        // The change has to stand between begin and commit to be animated.
        bar.setAlpha(alpha);
        ui::View::commitAnimations();
    } else {
        bar.setAlpha(alpha);
    }
}

}  // namespace platform::toolkit
