/*
 * Runs the life of one screen: the root view is loaded on first demand, and a four-state
 * appearance machine turns window moves, container calls and modal covering into will and did
 * hooks. _beginAppearance sends the will half and _endAppearance the did half, so whoever calls
 * the first must see that the second follows, at once or when a slide completes. Presenting stores
 * a strong link to the presented controller and a weak link back; appearance, rotation and the
 * search for the topmost screen follow the strong one. Where present and dismiss change these
 * links among the appearance calls decides which controller hears what.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/base/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Internal.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {
constexpr double kModalSlideDuration = 0.3;
}

// Hands over the raw this pointer, so the destructor has to take it out again.
ViewController::ViewController() { Application::shared()._registerController(this); }

ViewController::~ViewController() {
    Application::shared()._unregisterController(this);
    // The view is shared and may outlive its controller, so its link back is cleared here.
    if (_view) _view->_clearViewController();
}

std::shared_ptr<View> ViewController::view() {
    VORL_MAIN_THREAD_ONLY();
    // While loadView runs, a nested call returns whatever is set so far, possibly null, instead of
    // starting loadView again. The flag drops before viewDidLoad, where view() already returns the
    // finished view.
    if (_view || _loadingView) return _view;
    _loadingView = true;
    loadView();
    // Covers an override of loadView that sets no view, so that viewDidLoad finds one.
    if (!_view) setView(std::make_shared<View>(Screen::applicationFrame()));
    _loadingView = false;
    viewDidLoad();
    return _view;
}

void ViewController::setView(std::shared_ptr<View> view) {
    if (view == _view) return;
    if (_view) _view->_clearViewController();
    _view = std::move(view);
    if (_view) _view->_setViewController(this);
}

void ViewController::loadView() {
    auto v = std::make_shared<View>(Screen::applicationFrame());
    v->setBackgroundColor(Color::white());
    setView(std::move(v));
}

void ViewController::didReceiveMemoryWarning() {
    if (!_view || _view->window() || isAppearing()) return;
    _view->removeFromSuperview();
    // The view goes before the hook runs, so isViewLoaded() is false inside viewDidUnload, and
    // calling view() there would load a new one.
    setView(nullptr);
    viewDidUnload();
}

void ViewController::setTitle(std::string title) {
    _title = std::move(title);
    navigationItem().setTitle(_title);
    setScreenNeedsDisplay();
}

NavigationItem& ViewController::navigationItem() { return *navigationItemRef(); }

const NavigationItemRef& ViewController::navigationItemRef() {
    if (!_navigationItem) _navigationItem = std::make_shared<NavigationItem>(_title);
    return _navigationItem;
}

TabBarItem& ViewController::tabBarItem() { return *tabBarItemRef(); }

const TabBarItemRef& ViewController::tabBarItemRef() {
    if (!_tabBarItem) _tabBarItem = std::make_shared<TabBarItem>(_title, nullptr, 0);
    return _tabBarItem;
}

// Parents are searched first, nearest outward; when none is a navigation controller the search
// restarts from the presenter. A screen presented by a page on a stack thus finds that page's
// stack.
std::shared_ptr<NavigationController> ViewController::navigationController() const {
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    // A presented screen reaches the navigation of its presenter.
    if (auto presenter = presentingViewController()) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(presenter)) return nav;
        return presenter->navigationController();
    }
    return nullptr;
}

// Unlike navigationController(), the search ends at the outermost parent and does not go on to a
// presenter.
std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto tab = std::dynamic_pointer_cast<TabBarController>(p)) return tab;
    return nullptr;
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) {
    return o == InterfaceOrientation::Portrait;
}

Rect ViewController::_frameInWindow() const {
    if (_fullScreenLayout) return Screen::orientedBounds();
    return Screen::applicationFrame();
}

// --- Appearance ------------------------------------------------------------------

void ViewController::_beginAppearance(bool appearing, bool animated) {
    if (appearing) {
        if (_appearance == Appearance::Appearing || _appearance == Appearance::Appeared) return;
        // Loads the view while the state is still off screen, so viewDidLoad comes before
        // viewWillAppear and sees isAppearing() as false.
        view();
        _appearance = Appearance::Appearing;
        _appearAnimated = animated;
        viewWillAppear(animated);
    } else {
        // The guards refuse a repeat in the same direction, not a reversal: a call with false
        // during Appearing moves straight to Disappearing.
        if (_appearance == Appearance::Disappeared || _appearance == Appearance::Disappearing) return;
        _appearance = Appearance::Disappearing;
        _appearAnimated = animated;
        viewWillDisappear(animated);
    }
    _appearanceForwarded(appearing, animated, true);
    // Reaches a presented controller only if _presented is set at this moment. Present sets it
    // after covering this screen and dismiss clears it before this screen returns, so the other
    // controller is not sent this screen's half.
    if (_presented) _presented->_beginAppearance(appearing, animated);
}

void ViewController::_endAppearance() {
    // Copied first, because a hook may begin another transition and overwrite the field.
    bool animated = _appearAnimated;
    if (_appearance == Appearance::Appearing) {
        _appearance = Appearance::Appeared;
        viewDidAppear(animated);
        _appearanceForwarded(true, animated, false);
    } else if (_appearance == Appearance::Disappearing) {
        _appearance = Appearance::Disappeared;
        viewDidDisappear(animated);
        _appearanceForwarded(false, animated, false);
    } else {
        // Already settled, so a second call has no effect; the modal code relies on this when it
        // ends both screens in turn.
        return;
    }
    if (_presented) _presented->_endAppearance();
}

void ViewController::_viewMovedToWindow(bool inWindow) {
    // Screens inside containers or presented ones hear from their owner.
    if (!_parent.expired() || !_presenter.expired()) return;
    _beginAppearance(inWindow, false);
    _endAppearance();
}

// --- Rotation -------------------------------------------------------------------------

bool ViewController::_acceptsRotation(InterfaceOrientation to) {
    // In a chain of presented controllers the last one alone answers; those it covers have no say.
    if (_presented) return _presented->_acceptsRotation(to);
    return shouldAutorotateToInterfaceOrientation(to);
}

void ViewController::_rotate(InterfaceOrientation to, double duration) {
    InterfaceOrientation from = _orientation;
    willRotateToInterfaceOrientationDuration(to, duration);
    // willRotate still reads the old value from interfaceOrientation(); the animation and did
    // hooks read the new one.
    _orientation = to;
    // A view that fills its window takes the turned window's shape.
    if (_view && dynamic_cast<Window*>(_view->superview().get())) _view->setFrame(_frameInWindow());
    willAnimateRotationToInterfaceOrientationDuration(to, duration);
    for (auto& child : _childrenOnScreen()) child->_rotate(to, duration);
    if (_presented) _presented->_rotate(to, duration);
    didRotateFromInterfaceOrientation(from);
}

std::shared_ptr<ViewController> ViewController::_topVisible() {
    if (_presented) return _presented->_topVisible();
    auto children = _childrenOnScreen();
    if (!children.empty()) return children.back()->_topVisible();
    return shared_from_this();
}

// --- Modal presentation --------------------------------------------------------------------

void ViewController::presentModalViewControllerAnimated(std::shared_ptr<ViewController> controller, bool animated) {
    VORL_MAIN_THREAD_ONLY();
    if (!controller || controller.get() == this) return;
    // A screen presents one controller directly, so a further one is handed along the chain to the
    // last, which presents it.
    if (_presented) {
        _presented->presentModalViewControllerAnimated(std::move(controller), animated);
        return;
    }
    // The window: the one this screen is in, else the key window.
    std::shared_ptr<Window> window;
    if (_view) window = _view->window();
    if (!window) window = Application::shared().keyWindow();

    auto v = controller->view();
    bool onScreen = isAppearing();
    if (onScreen) _beginAppearance(false, animated);
    _presented = controller;
    // Set before the view enters the window, so _viewMovedToWindow ignores that move and the calls
    // below drive the appearance.
    controller->_presenter = weak_from_this();
    // Comes after _presented is set, because _acceptsRotation then asks the presented controller,
    // and before the target frame is read, so that the frame reflects any turn.
    if (onScreen) Application::shared().fitInterfaceOrientation();
    Rect target = controller->_frameInWindow();
    if (window) {
        detail::NoAnimations still;
        // An animated start lies one screen height lower: a target at y 20 starts at 20 +
        // Screen::kHeight.
        v->setFrame(animated ? target.offsetBy(0, Screen::kHeight) : target);
        window->addSubview(v);
    }
    // With no window and a presenter off screen nothing begins, and the later _endAppearance finds
    // nothing to finish.
    if (window || onScreen) controller->_beginAppearance(true, animated);
    auto finish = [weakSelf = weak_from_this(), weakPresented = std::weak_ptr<ViewController>(controller)] {
        auto s = weakSelf.lock();
        auto p = weakPresented.lock();
        // A dismissal during the slide has cleared the link, and its own finish sends the did
        // calls instead.
        if (!s || !p || s->_presented != p) return;
        // Ends the covered screen, which passes the call on to the presented one. The next call
        // does the work when the presenter was off screen and returned early.
        s->_endAppearance();
        p->_endAppearance();
    };
    if (animated && window) {
        // The first lambda refers to locals, so it must run before this method returns; the
        // completion holds its own copy of finish.
        View::animateWithDuration(kModalSlideDuration, [&] { v->setFrame(target); }, [finish](bool) { finish(); });
    } else {
        // Ends first the covered screen, then the presented one.
        if (onScreen) _endAppearance();
        controller->_endAppearance();
    }
}

void ViewController::dismissModalViewControllerAnimated(bool animated) {
    VORL_MAIN_THREAD_ONLY();
    if (!_presented) {
        if (auto presenter = _presenter.lock()) presenter->dismissModalViewControllerAnimated(animated);
        return;
    }
    // A strong copy, since _presented is cleared below while the controller is still needed for
    // its closing calls.
    auto presented = _presented;
    // Whatever the presented screen presents goes with it.
    if (presented->_presented) {
        auto inner = presented->_presented;
        inner->_beginAppearance(false, false);
        inner->_endAppearance();
        if (inner->isViewLoaded()) inner->view()->removeFromSuperview();
        inner->_presenter.reset();
        presented->_presented.reset();
    }
    // Read before the next call, which moves the state to Disappearing and would make this false.
    bool presentedOnScreen = presented->isAppearing();
    presented->_beginAppearance(false, animated);
    // This screen comes back when its own place is on screen.
    bool comesBack = _view && _view->window() && (_parent.expired() || parentViewController()->isAppearing());
    // Cleared before the next two calls, so that rotation is decided by this screen and its return
    // is not forwarded to the one leaving.
    _presented.reset();
    if (presentedOnScreen) Application::shared().fitInterfaceOrientation();
    if (comesBack) _beginAppearance(true, animated);
    auto finish = [presented, weakSelf = weak_from_this(), comesBack] {
        // The view leaves while _presenter is still set, so _viewMovedToWindow ignores the move
        // and viewDidDisappear is sent by _endAppearance below. The lambda's strong reference
        // keeps the controller alive through the slide.
        if (presented->isViewLoaded()) presented->view()->removeFromSuperview();
        presented->_presenter.reset();
        presented->_endAppearance();
        if (auto s = weakSelf.lock(); s && comesBack) s->_endAppearance();
    };
    if (animated && presentedOnScreen && presented->isViewLoaded() && presented->view()->window()) {
        auto v = presented->view();
        Rect down = v->frame().offsetBy(0, Screen::kHeight);
        View::animateWithDuration(kModalSlideDuration, [&] { v->setFrame(down); }, [finish](bool) { finish(); });
    } else {
        finish();
    }
}

}  // namespace platform::ui
