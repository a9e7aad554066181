/*
 * Turns a URL into a screen on a navigation stack, hands it to the system, or drops it. openURL
 * filters and completes the text and lets the route table build the screen; present then makes it
 * the root, pushes it or goes back to it. _opened pairs screens with the URLs they were opened
 * with, and bare fragments, stackURLs and the saving at termination depend on that list.
 * opensScreenFor repeats the completion steps of openURL without opening, so a change to one has
 * to be made in the other.
 */
#include "platform/toolkit/Navigator.h"

#include "platform/base/BindWeak.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ProcessWide.h"
#include "platform/system/ApplicationState.h"
#include "platform/system/UserDefaults.h"
#include "platform/toolkit/ModelViewController.h"
#include "platform/toolkit/NavigationUtilities.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform::toolkit {

namespace {
// The stack the navigator keeps in its window; a shake that reaches it
// reloads the visible screen.
class NavigatorRootController : public ui::NavigationController {
public:
    explicit NavigatorRootController(std::shared_ptr<ui::ViewController> root)
        : ui::NavigationController(std::move(root)) {}
    void motionEndedWithEvent(ui::MotionType motion, const ui::Event& event) override {
        ui::NavigationController::motionEndedWithEvent(motion, event);
        // Reached through shared() rather than a stored pointer, so the stack holds no reference
        // back to the navigator that owns it.
        if (motion == ui::MotionType::Shake) Navigator::shared()->handleShake();
    }
};
}  // namespace

std::shared_ptr<Navigator> Navigator::shared() {
    // Its reset stops its observing of this address and hides its window.
    return base::processWide<Navigator>(
        base::ResetLayer::Toolkit, "navigator", [] { return std::make_shared<Navigator>(); },
        [](Navigator& n) { n.reset(); });
}

Navigator::Navigator() = default;

// A window made here is kept and preferred from then on, even if another becomes key. A borrowed
// key window is not stored: each call asks for it again, and reset doesn't hide it.
std::shared_ptr<ui::Window> Navigator::window() {
    if (_window) return _window;
    if (auto key = ui::Application::shared().keyWindow()) return key;
    _window = std::make_shared<ui::Window>(ui::Screen::bounds());
    _window->makeKeyAndVisible();
    return _window;
}

std::shared_ptr<ui::ViewController> Navigator::topViewController() const {
    return _root ? _root->topViewController() : nullptr;
}

std::shared_ptr<ui::ViewController> Navigator::visibleViewController() const {
    if (!_root) return nullptr;
    auto top = _root->topViewController();
    // What the top screen presents, and what that presents, covers it.
    while (top && top->modalViewController()) top = top->modalViewController();
    return top;
}

std::shared_ptr<ui::ViewController> Navigator::openURLAnimated(const std::string& url, bool animated) {
    return openURL(url, std::nullopt, {}, {}, animated, ui::ViewAnimationTransition::None, false);
}

std::shared_ptr<ui::ViewController> Navigator::openURL(const std::optional<std::string>& url,
                                                      const std::optional<std::string>& /*parentURL*/,
                                                      const Query& query, const SavedState& /*state*/, bool animated,
                                                      ui::ViewAnimationTransition transition, bool /*withDelay*/) {
    VORL_MAIN_THREAD_ONLY();
    if (!url || url->empty()) return nullptr;
    // The step gets the text as it was given, before a scheme is added and before other
    // applications' URLs are sorted out, so it can also take a mailto: address.
    if (_firstStep && _firstStep(*url)) return nullptr;

    std::string target = *url;
    // Handed over before the delegate is asked, so the delegate can't refuse these.
    if (_map.isAppURL(target)) {
        ui::Application::shared().openURL(target);
        return nullptr;
    }
    if (URLMap::schemeOf(target).empty()) {
        // Indexing is fine here because empty text was turned away above.
        if (target[0] == '#') {
            auto top = topViewController();
            auto current = URLOfViewController(top.get());
            if (!current) return nullptr;
            target = URLMap::stripQueryAndFragment(*current) + target;
        } else {
            target = "http://" + target;
        }
    }
    // The delegate sees the completed URL, not the raw text. A delegate that has gone away counts
    // as none, and no answer counts as yes.
    if (auto d = _delegate.lock())
        if (!d->navigatorShouldOpenURL(*this, target).value_or(true)) return nullptr;

    auto controller = _map.viewControllerForURL(target, query);
    if (!controller) {
        // A web address that no route serves is the system browser's.
        auto scheme = URLMap::schemeOf(target);
        // Reached only when not even a catch-all route took the URL; other schemes are dropped.
        if (scheme == "http" || scheme == "https") ui::Application::shared().openURL(target);
        return nullptr;
    }
    if (auto d = _delegate.lock()) d->navigatorWillOpenURLInViewController(*this, target, *controller);
    return present(controller, target, animated, transition);
}

bool Navigator::opensScreenFor(const std::string& url) const {
    if (url.empty() || _map.isAppURL(url)) return false;
    std::string target = url;
    if (URLMap::schemeOf(target).empty()) {
        if (target[0] == '#') {
            auto current = URLOfViewController(topViewController().get());
            if (!current) return false;
            target = URLMap::stripQueryAndFragment(*current) + target;
        } else {
            target = "http://" + target;
        }
    }
    if (_map.objectForURL(target)) return true;
    auto pattern = _map.patternForURL(target);
    if (!pattern) return false;
    if (*pattern != "*") return true;
    auto scheme = URLMap::schemeOf(target);
    return scheme == "http" || scheme == "https";
}

std::shared_ptr<ui::ViewController> Navigator::present(const std::shared_ptr<ui::ViewController>& controller,
                                                      const std::string& url, bool animated,
                                                      ui::ViewAnimationTransition transition) {
    observeApplication();
    // Done before each new entry, so the list doesn't grow with screens long since popped.
    forgetGone();
    if (!_root) {
        _root = std::make_shared<NavigatorRootController>(controller);
        // Recorded before the window shows the screen, so a lookup made while it appears already
        // finds its URL.
        _opened.push_back({controller, url});
        window()->setRootViewController(_root);
        return controller;
    }
    auto& stack = _root->viewControllers();
    for (auto& c : stack) {
        // Going back adds no entry: the screen keeps the URL it was first opened with. The view
        // transition is not used on this path.
        if (c == controller) {  // a registered screen already shown: go back to it
            _root->popToViewControllerAnimated(controller.get(), animated);
            return controller;
        }
    }
    _opened.push_back({controller, url});
    if (transition != ui::ViewAnimationTransition::None)
        pushViewControllerWithTransition(*_root, controller, transition);
    else
        _root->pushViewControllerAnimated(controller, animated);
    return controller;
}

void Navigator::handleShake() {
    if (!_shakeToReload) return;
    auto visible = visibleViewController();
    // The visible screen may be a presented one, so a model screen beneath it is not reloaded. The
    // cast gives null for a plain screen, which is then left alone.
    if (auto screen = std::dynamic_pointer_cast<ModelViewController>(visible)) screen->reload();
}

void Navigator::observeApplication() {
    if (_observing) return;
    _observing = true;
    // Bound weakly, so the registration doesn't keep the navigator alive; the address passed as
    // observer is what reset removes it by.
    base::NotificationCenter::defaultCenter().addObserver(
        this, system::kApplicationWillTerminateNotification,
        [persist = base::bindWeak(this, &Navigator::persistViewControllers)](const base::Notification&) { persist(); });
}

void Navigator::persistViewControllers() {
    // The mode is read when saving, so it may be set after the screens were opened.
    if (_persistenceMode == 0) return;
    base::Array urls;
    for (auto& u : stackURLs()) urls.emplace_back(u);
    system::UserDefaults::standard().setObject(kPersistenceKey, base::Value(std::move(urls)));
}

void Navigator::forgetGone() {
    std::erase_if(_opened, [](const Opened& o) { return o.controller.expired(); });
}

std::vector<std::string> Navigator::stackURLs() const {
    std::vector<std::string> out;
    if (!_root) return out;
    // Screens put on the stack by other means have no URL and are left out, so the list can be
    // shorter than the stack.
    for (auto& c : _root->viewControllers())
        if (auto u = URLOfViewController(c.get())) out.push_back(*u);
    return out;
}

std::optional<std::string> Navigator::URLOfViewController(const ui::ViewController* controller) const {
    if (!controller) return std::nullopt;
    for (auto it = _opened.rbegin(); it != _opened.rend(); ++it)
        if (it->controller.lock().get() == controller) return it->url;
    return std::nullopt;
}

void Navigator::reset() {
    VORL_MAIN_THREAD_ONLY();
    if (_observing) base::NotificationCenter::defaultCenter().removeObserver(this);
    _observing = false;
    // Hidden before it is released, since dropping this pointer would not take the window off
    // screen if something else still held it.
    if (_window) _window->setHidden(true);
    _window.reset();
    _root.reset();
    _map.removeAll();
    _firstStep = nullptr;
    _delegate = nullptr;
    _shakeToReload = false;
    _persistenceMode = 0;
    _opened.clear();
}

}  // namespace platform::toolkit
