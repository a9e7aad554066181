#pragma once
#include <memory>
#include <vector>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class NavigationController;

// Optional notices of a navigation controller.
class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewControllerAnimated(NavigationController&, ViewController&, bool) {}
    virtual void navigationControllerDidShowViewControllerAnimated(NavigationController&, ViewController&, bool) {}
};

// Seconds of the slide of an animated push or pop.
inline constexpr double kNavigationSlideDuration = 0.35;

// A stack of screens under a navigation bar. Push covers the top screen with
// a new one, pop goes back; the bar shows the top screen's navigation item
// and a back button that pops. Appearance order of a push: the covered screen
// will disappear, the new one will appear, then (at the end of the slide)
// did disappear and did appear; a pop mirrors it. In the covered screen's
// will-disappear the new screen is already on the stack; in a popped screen's
// will-disappear it is already off it.
class NavigationController : public ViewController {
public:
    NavigationController();
    explicit NavigationController(std::shared_ptr<ViewController> rootViewController);
    std::string className() const override { return "NavigationController"; }

    void pushViewControllerAnimated(std::shared_ptr<ViewController> controller, bool animated);
    // The popped screen; none when only the root is left.
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewControllerAnimated(const ViewController* controller,
                                                                             bool animated);
    void setViewControllersAnimated(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return _stack; }
    std::shared_ptr<ViewController> topViewController() const { return _stack.empty() ? nullptr : _stack.back(); }
    // The top screen, or what it presents modally.
    std::shared_ptr<ViewController> visibleViewController() const;

    NavigationBar& navigationBar() { return *_navigationBar; }
    bool isNavigationBarHidden() const { return _barHidden; }
    void setNavigationBarHidden(bool hidden) { setNavigationBarHiddenAnimated(hidden, false); }
    void setNavigationBarHiddenAnimated(bool hidden, bool animated);

    void setDelegate(WeakRef<NavigationControllerDelegate> delegate) { _delegate = std::move(delegate); }

    // Whether the last push or pop was animated, for tests.
    bool lastTransitionAnimated() const { return _lastAnimated; }

    // The area the top screen's view gets inside the controller's view.
    Rect contentFrame(const ViewController& top) const;

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;
    std::vector<std::shared_ptr<ViewController>> _childrenOnScreen() const override;
    Rect _frameInWindow() const override;
    void _layoutContent();

private:
    void _appearanceForwarded(bool appearing, bool animated, bool begin) override;
    void transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to, bool push,
                    bool animated);
    void updateBar();
    void adoptChildren();
    std::vector<std::shared_ptr<ViewController>> _stack;
    std::shared_ptr<NavigationBar> _navigationBar;
    std::shared_ptr<View> _container;
    bool _barHidden = false;
    bool _lastAnimated = false;
    bool _transitioning = false;
    std::uint64_t _transitionId = 0;
    WeakRef<NavigationControllerDelegate> _delegate;
};

// Tabs of screens with a bar of tab items at the foot.
class TabBarController : public ViewController {
public:
    TabBarController();
    std::string className() const override { return "TabBarController"; }
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return _controllers; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
        setViewControllersAnimated(std::move(controllers), false);
    }
    void setViewControllersAnimated(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    int selectedIndex() const { return _selected; }
    void setSelectedIndex(int index);
    std::shared_ptr<ViewController> selectedViewController() const;
    TabBar& tabBar() { return *_tabBar; }

    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> _childrenOnScreen() const override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;
    Rect _frameInWindow() const override;

private:
    void _appearanceForwarded(bool appearing, bool animated, bool begin) override;
    void showSelected();
    void layoutTabs();
    void adoptChildren();
    std::vector<std::shared_ptr<ViewController>> _controllers;
    std::shared_ptr<TabBar> _tabBar;
    int _selected = 0;
};

}  // namespace platform::ui
