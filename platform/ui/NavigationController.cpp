/*
 * Runs two container controllers: one shows the top of a stack of screens and slides between them,
 * the other shows the selected tab. Both keep parent links, view placement and appearance calls in
 * step. While the container is on screen, a change of child is wrapped in begin and end appearance
 * calls; otherwise the views swap quietly and the container's own appearance is forwarded to the
 * child later. In the stack, push and pop edit _stack and the bar first and then hand over to
 * transition().
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/base/BindWeak.h"
#include "platform/base/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// The root view of a container: lays its content out before it is drawn.
class ContainerView : public View {
public:
    explicit ContainerView(std::function<void()> layout) : View(Screen::bounds()), _layout(std::move(layout)) {}
    std::string className() const override { return "LayoutContainerView"; }
    // The layout callback runs on each layout pass, which is how a setNeedsLayout on the
    // container's view ends up in the controller.
    void layoutSubviews() override {
        if (_layout) _layout();
    }

private:
    std::function<void()> _layout;
};

}  // namespace

// --- NavigationController -------------------------------------------------------------

NavigationController::NavigationController() : _navigationBar(std::make_shared<NavigationBar>()) {
    _navigationBar->setBackAction([this] { popViewControllerAnimated(true); });
}

// No parent link is made here: weak_from_this() is still empty inside a constructor.
// adoptChildren() makes it later, when the view loads, the stack changes or the container appears.
NavigationController::NavigationController(std::shared_ptr<ViewController> root) : NavigationController() {
    if (root) {
        _stack.push_back(root);
        updateBar();
    }
}

// Does nothing until a shared_ptr owns the controller. Children already linked are skipped, so it
// can be called again at any point.
void NavigationController::adoptChildren() {
    auto self = std::static_pointer_cast<ViewController>(weak_from_this().lock());
    if (!self) return;
    for (auto& c : _stack)
        if (c->parentViewController() != self) c->_setParent(self);
}

void NavigationController::loadView() {
    adoptChildren();
    // Bound weakly, because the controller keeps this view and a strong callback would tie the two
    // into a cycle.
    auto v = std::make_shared<ContainerView>(base::bindWeak(this, &NavigationController::_layoutContent));
    v->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    _container = std::make_shared<View>(v->bounds());
    _container->setBackgroundColor(std::nullopt);
    v->addSubview(_container);
    // Added after the container, so the bar lies above the screens that slide inside it.
    v->addSubview(_navigationBar);
    setView(v);
}

// The height shrinks by as much as the top moves down, so the lower edge stays at the bottom of
// the container. A full screen layout ignores both bars and lies under them.
Rect NavigationController::contentFrame(const ViewController& top) const {
    Rect b = _container ? _container->bounds() : Screen::bounds();
    if (top.wantsFullScreenLayout()) return b;
    float y = Application::shared().isStatusBarHidden() ? 0 : Screen::kStatusBarHeight;
    if (!_barHidden) y += kBarHeight;
    return {b.x(), b.y() + y, b.width(), b.height() - y};
}

void NavigationController::_layoutContent() {
    if (!isViewLoaded()) return;
    detail::NoAnimations still;
    Rect b = view()->bounds();
    _container->setFrame(b);
    float barY = Application::shared().isStatusBarHidden() ? 0 : Screen::kStatusBarHeight;
    _navigationBar->setFrame({0, barY, b.width(), kBarHeight});
    _navigationBar->setHidden(_barHidden);
    // During a slide the animation owns the frame of the top view, and setting it here would jump
    // it to its final place. The end of the transition asks for another layout.
    if (_transitioning) return;
    if (auto top = topViewController(); top && top->isViewLoaded()) top->view()->setFrame(contentFrame(*top));
}

// Items keep the order of the stack, so the bar's top item is the top screen's and its back item
// belongs to the screen below.
void NavigationController::updateBar() {
    std::vector<NavigationItemRef> items;
    for (auto& vc : _stack) items.push_back(vc->navigationItemRef());
    _navigationBar->setItems(std::move(items));
}

// The container's own modal screen comes first, then one presented by the top screen, then the top
// screen itself.
std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (modalViewController()) return modalViewController();
    if (top && top->modalViewController()) return top->modalViewController();
    return top;
}

void NavigationController::pushViewControllerAnimated(std::shared_ptr<ViewController> controller, bool animated) {
    VORL_MAIN_THREAD_ONLY();
    if (!controller) return;
    // A controller can be in the stack only once; pushing it again is ignored.
    if (std::find(_stack.begin(), _stack.end(), controller) != _stack.end()) return;
    auto from = topViewController();
    _stack.push_back(controller);
    adoptChildren();
    updateBar();
    _lastAnimated = animated;
    transition(from, controller, true, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    VORL_MAIN_THREAD_ONLY();
    // The root is never popped: with fewer than two screens the result is null and nothing
    // changes.
    if (_stack.size() < 2) return nullptr;
    auto popped = _stack.back();
    _stack.pop_back();
    updateBar();
    _lastAnimated = animated;
    transition(popped, topViewController(), false, animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
    if (_stack.empty()) return {};
    return popToViewControllerAnimated(_stack.front().get(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewControllerAnimated(
    const ViewController* controller, bool animated) {
    VORL_MAIN_THREAD_ONLY();
    auto it = std::find_if(_stack.begin(), _stack.end(), [&](auto& c) { return c.get() == controller; });
    // An unknown controller, or one that is already on top, pops nothing.
    if (it == _stack.end() || it + 1 == _stack.end()) return {};
    // With A, B, C, D and target B, this holds C and D. C loses its parent at once, while D slides
    // out and is unlinked when the transition ends.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, _stack.end());
    auto top = popped.back();
    _stack.erase(it + 1, _stack.end());
    updateBar();
    // Screens between the top and the target leave without appearing.
    for (auto& c : popped)
        if (c != top) c->_clearParent();
    _lastAnimated = animated;
    transition(top, topViewController(), false, animated);
    return popped;
}

void NavigationController::setViewControllersAnimated(std::vector<std::shared_ptr<ViewController>> controllers,
                                                      bool animated) {
    VORL_MAIN_THREAD_ONLY();
    auto from = topViewController();
    // The old top keeps its parent even if it is dropped, as it may still have to slide out;
    // transition() unlinks it.
    for (auto& c : _stack)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end() && c != from) c->_clearParent();
    _stack = std::move(controllers);
    adoptChildren();
    updateBar();
    auto to = topViewController();
    // Only screens below the top changed. The bar is already up to date and there is nothing to
    // slide.
    if (from == to) return;
    // Going from A, B to A, B, C keeps B, so it slides as a push. Going from A, B to A drops B and
    // slides as a pop, and so does replacing A by an unrelated screen.
    bool push = !from || std::find(_stack.begin(), _stack.end(), from) != _stack.end();
    _lastAnimated = animated;
    transition(from, to, push, animated);
}

void NavigationController::transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                                      bool push, bool animated) {
    bool onScreen = isAppearing() && isViewLoaded();
    // The stack has already been edited by the caller, so this is true for a push and false for a
    // popped screen.
    bool stillInStack = from && std::find(_stack.begin(), _stack.end(), from) != _stack.end();
    if (!onScreen) {
        detail::NoAnimations still;
        // Not on screen: the views swap at once and appearance waits.
        if (from && from->isViewLoaded()) from->view()->removeFromSuperview();
        if (from && !stillInStack) from->_clearParent();
        // Without a loaded container view there is nowhere to put the screen yet;
        // _appearanceForwarded() adds it when the container appears.
        if (to && isViewLoaded()) {
            auto v = to->view();
            v->setFrame(contentFrame(*to));
            _container->addSubview(v);
        }
        return;
    }
    // A screen that refuses the interface's orientation turns it first.
    Application::shared().fitInterfaceOrientation();
    if (auto d = _delegate.lock(); d && to) d->navigationControllerWillShowViewControllerAnimated(*this, *to, animated);
    // Numbers this transition. If another starts before it ends, the older finish sees a different
    // number and leaves the flag, the layout and the delegate to the newer one.
    std::uint64_t id = ++_transitionId;
    std::shared_ptr<View> toView = to ? to->view() : nullptr;
    if (from) from->_beginAppearance(false, animated);
    if (to) to->_beginAppearance(true, animated);
    // Holds both screens strongly, so a popped one lives until its slide is over, but the
    // controller only weakly, so it may go away meanwhile. The screens still get their end calls
    // then.
    auto finish = [weakSelf = weak_from_this(), from, to, stillInStack, id] {
        auto self = std::static_pointer_cast<NavigationController>(weakSelf.lock());
        if (from) {
            // Looked up again because the stack may have changed during the slide: a screen pushed
            // back meanwhile keeps its parent, and if it is the top again, its view too.
            bool nowInStack = self && std::find(self->_stack.begin(), self->_stack.end(), from) != self->_stack.end();
            if (from != (self ? self->topViewController() : nullptr) && from->isViewLoaded()) {
                // Gone from the container unless it is the top again.
                from->view()->removeFromSuperview();
            }
            from->_endAppearance();
            if (!stillInStack && !nowInStack) from->_clearParent();
        }
        if (to) to->_endAppearance();
        if (self && self->_transitionId == id) {
            self->_transitioning = false;
            self->view()->setNeedsLayout();
            if (auto d = self->_delegate.lock(); d && to)
                d->navigationControllerDidShowViewControllerAnimated(*self, *to, false);
        }
    };
    Rect target = to ? contentFrame(*to) : Rect{};
    float w = _container->bounds().width();
    if (toView) {
        detail::NoAnimations still;
        _container->addSubview(toView);
        // With a width of 320, a push starts the new view 320 to the right and moves the old one
        // 320 to the left; a pop mirrors this. The starting place is set with animations off, so
        // only the move to the target is animated.
        toView->setFrame(animated ? target.offsetBy(push ? w : -w, 0) : target);
    }
    // An empty stack has no view to bring in, so the old one leaves without a slide.
    if (animated && toView) {
        _transitioning = true;
        auto fromView = from && from->isViewLoaded() ? from->view() : nullptr;
        Rect fromTarget = fromView ? fromView->frame().offsetBy(push ? -w : w, 0) : Rect{};
        // The first block refers to locals and so has to run within this call; the completion
        // comes later and therefore carries its own copy of finish.
        View::animateWithDuration(
            kNavigationSlideDuration,
            [&] {
                toView->setFrame(target);
                if (fromView) fromView->setFrame(fromTarget);
            },
            [finish](bool) { finish(); });
    } else {
        finish();
    }
}

// The bar switches at once, and the layout that follows gives the top screen the height gained or
// takes it back.
void NavigationController::setNavigationBarHiddenAnimated(bool hidden, bool) {
    _barHidden = hidden;
    _navigationBar->setHidden(hidden);
    if (isViewLoaded()) view()->setNeedsLayout();
    setScreenNeedsDisplay();
}

Rect NavigationController::_frameInWindow() const { return Screen::orientedBounds(); }

// The top screen decides; only an empty stack falls back to the default answer.
bool NavigationController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) {
    auto top = topViewController();
    if (top) return top->_acceptsRotation(o);
    return ViewController::shouldAutorotateToInterfaceOrientation(o);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::_childrenOnScreen() const {
    if (auto top = topViewController()) return {top};
    return {};
}

// Passes the container's own coming and going on to the top screen, in two halves: begin, then
// end.
void NavigationController::_appearanceForwarded(bool appearing, bool animated, bool begin) {
    adoptChildren();
    auto top = topViewController();
    if (!top) return;
    if (begin) {
        if (appearing && isViewLoaded()) {
            detail::NoAnimations still;
            auto v = top->view();
            // True when the screen was set before the container's view existed, so its view was
            // never added. A view already in place keeps its frame.
            if (v->superview().get() != _container.get()) {
                v->setFrame(contentFrame(*top));
                _container->addSubview(v);
            }
        }
        top->_beginAppearance(appearing, animated);
    } else {
        top->_endAppearance();
    }
}

// --- TabBarController ---------------------------------------------------------------------------

TabBarController::TabBarController() : _tabBar(std::make_shared<TabBar>()) {
    _tabBar->setSelectAction([this](int i) { setSelectedIndex(i); });
}

void TabBarController::loadView() {
    auto v = std::make_shared<ContainerView>(base::bindWeak(this, &TabBarController::layoutTabs));
    v->addSubview(_tabBar);
    setView(v);
    adoptChildren();
    // Has to follow setView, because showSelected() calls view() and needs the tab bar in it.
    showSelected();
}

void TabBarController::layoutTabs() {
    if (!isViewLoaded()) return;
    Rect b = view()->bounds();
    _tabBar->setFrame({0, b.height() - kTabBarHeight, b.width(), kTabBarHeight});
    if (auto sel = selectedViewController(); sel && sel->isViewLoaded())
        sel->view()->setFrame({0, 0, b.width(), b.height() - kTabBarHeight});
}

void TabBarController::adoptChildren() {
    auto self = std::static_pointer_cast<ViewController>(weak_from_this().lock());
    if (!self) return;
    for (auto& c : _controllers)
        if (c->parentViewController() != self) c->_setParent(self);
}

// The old screen gets its complete departure, begin, removal and end, before any parent link is
// cut; the new one appears only after its view is in place.
void TabBarController::setViewControllersAnimated(std::vector<std::shared_ptr<ViewController>> controllers, bool) {
    auto old = selectedViewController();
    bool onScreen = isAppearing();
    if (old && onScreen) old->_beginAppearance(false, false);
    if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
    if (old && onScreen) old->_endAppearance();
    // Screens that are also in the new list are unlinked too and linked again below.
    for (auto& c : _controllers) c->_clearParent();
    _controllers = std::move(controllers);
    auto self = std::static_pointer_cast<ViewController>(weak_from_this().lock());
    std::vector<TabBarItemRef> items;
    for (auto& c : _controllers) {
        // Without an owning shared_ptr the links wait for adoptChildren(), called on loading and
        // on appearance.
        if (self) c->_setParent(self);
        items.push_back(c->tabBarItemRef());
    }
    _tabBar->setItems(std::move(items));
    // Set directly, since setSelectedIndex() ignores an index equal to the current one. The first
    // tab is selected even if the old screen is still in the list.
    _selected = 0;
    _tabBar->setSelectedIndex(0);
    if (isViewLoaded()) showSelected();
    if (auto sel = selectedViewController(); sel && onScreen) {
        sel->_beginAppearance(true, false);
        sel->_endAppearance();
    }
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    // Also covers an empty list, where the index is 0 but there is no screen.
    if (_selected < 0 || _selected >= int(_controllers.size())) return nullptr;
    return _controllers[_selected];
}

// Tapping the current tab or giving an index out of range does nothing. Otherwise both begin calls
// come before the views swap and both end calls after.
void TabBarController::setSelectedIndex(int index) {
    if (index < 0 || index >= int(_controllers.size()) || index == _selected) return;
    auto old = selectedViewController();
    bool onScreen = isAppearing();
    if (old && onScreen) old->_beginAppearance(false, false);
    _selected = index;
    _tabBar->setSelectedIndex(index);
    auto now = selectedViewController();
    // Comes after _selected has changed, because the rotation question goes to the selected
    // screen, which must be the new one.
    if (onScreen) Application::shared().fitInterfaceOrientation();
    if (now && onScreen) now->_beginAppearance(true, false);
    if (old && old->isViewLoaded()) old->view()->removeFromSuperview();
    if (isViewLoaded()) showSelected();
    if (old && onScreen) old->_endAppearance();
    if (now && onScreen) now->_endAppearance();
}

void TabBarController::showSelected() {
    auto sel = selectedViewController();
    if (!sel) return;
    auto v = sel->view();
    Rect b = view()->bounds();
    v->setFrame({0, 0, b.width(), b.height() - kTabBarHeight});
    // Below the tab bar, so that the bar stays on top whichever screen is inserted.
    view()->insertSubviewBelowSubview(v, _tabBar.get());
}

std::vector<std::shared_ptr<ViewController>> TabBarController::_childrenOnScreen() const {
    if (auto sel = selectedViewController()) return {sel};
    return {};
}

Rect TabBarController::_frameInWindow() const { return Screen::orientedBounds(); }

bool TabBarController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) {
    if (auto sel = selectedViewController()) return sel->_acceptsRotation(o);
    return ViewController::shouldAutorotateToInterfaceOrientation(o);
}

// Only appearance calls are forwarded: loading and each change of tab have already placed the
// selected view.
void TabBarController::_appearanceForwarded(bool appearing, bool animated, bool begin) {
    adoptChildren();
    auto sel = selectedViewController();
    if (!sel) return;
    if (begin)
        sel->_beginAppearance(appearing, animated);
    else
        sel->_endAppearance();
}

}  // namespace platform::ui
