#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace platform::ui {

// A screen: owns a root view that it makes on first use (loadView, then
// viewDidLoad), hears when the view comes on and goes off screen, drops the
// view on a memory warning while it is in no window (viewDidUnload) and
// makes it again when needed.
//
// Appearance calls come in pairs (will, then did) and never twice in a row:
// a controller with no parent appears when its view enters a window and
// disappears when it leaves one; navigation, tab bar and modal presentation
// send them to their children around push, pop, cover and dismiss.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    virtual std::string className() const { return "ViewController"; }

    // The root view, made on first use.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return _view != nullptr; }
    void setView(std::shared_ptr<View> view);

    // Makes the root view; the default is a plain view of the application frame.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidUnload() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    // The default drops the view when it is in no window (then viewDidUnload).
    virtual void didReceiveMemoryWarning();

    // The title; the navigation item's title follows it.
    const std::string& title() const { return _title; }
    virtual void setTitle(std::string title);
    NavigationItem& navigationItem();
    const NavigationItemRef& navigationItemRef();
    TabBarItem& tabBarItem();
    void setTabBarItem(TabBarItemRef item) { _tabBarItem = std::move(item); }
    const TabBarItemRef& tabBarItemRef();

    // Containment.
    std::shared_ptr<ViewController> parentViewController() const { return _parent.lock(); }
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;

    // Modal presentation: the presented controller covers the screen (its
    // view in the presenter's window, above everything else there).
    void presentModalViewControllerAnimated(std::shared_ptr<ViewController> controller, bool animated);
    // Dismisses the controller this one presents, or, when it presents none,
    // itself from its presenter.
    void dismissModalViewControllerAnimated(bool animated);
    std::shared_ptr<ViewController> modalViewController() const { return _presented; }
    // The controller that presents this one.
    std::shared_ptr<ViewController> presentingViewController() const { return _presenter.lock(); }

    void setHidesBottomBarWhenPushed(bool hides) { _hidesBottomBar = hides; }
    bool wantsFullScreenLayout() const { return _fullScreenLayout; }
    void setWantsFullScreenLayout(bool full) { _fullScreenLayout = full; }

    // Rotation. The default allows portrait only.
    InterfaceOrientation interfaceOrientation() const { return _orientation; }
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation);
    virtual void willRotateToInterfaceOrientationDuration(InterfaceOrientation, double /*duration*/) {}
    virtual void willAnimateRotationToInterfaceOrientationDuration(InterfaceOrientation, double /*duration*/) {}
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation /*from*/) {}

    // Motions reaching this screen (a window forwards them to its root).
    virtual void motionBeganWithEvent(MotionType, const Event&) {}
    virtual void motionEndedWithEvent(MotionType, const Event&) {}

    // On screen: between will-appear and will-disappear.
    bool isAppearing() const { return _appearance == Appearance::Appearing || _appearance == Appearance::Appeared; }

    // --- For containers and the platform ----------------------------------
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return _appearance; }
    // Sends will-appear / will-disappear once, and the matching did call at end.
    void _beginAppearance(bool appearing, bool animated);
    void _endAppearance();
    // The controllers that appear with this one (top of a stack, selected tab).
    virtual std::vector<std::shared_ptr<ViewController>> _childrenOnScreen() const { return {}; }
    void _setParent(const std::shared_ptr<ViewController>& parent) { _parent = parent; }
    void _clearParent() { _parent.reset(); }
    // A rotation reached this controller (only those on screen get it).
    void _rotate(InterfaceOrientation to, double duration);
    bool _acceptsRotation(InterfaceOrientation to);
    void _viewMovedToWindow(bool inWindow);
    // The controller whose view is topmost among those it shows (modal first).
    std::shared_ptr<ViewController> _topVisible();
    // Lays out the root view when the controller fills a window.
    virtual Rect _frameInWindow() const;

protected:
    // For container controllers: whether this controller's children get
    // appearance calls from it.
    virtual void _appearanceForwarded(bool /*appearing*/, bool /*animated*/, bool /*begin*/) {}

private:
    std::shared_ptr<View> _view;
    std::string _title;
    NavigationItemRef _navigationItem;
    TabBarItemRef _tabBarItem;
    std::weak_ptr<ViewController> _parent;
    std::shared_ptr<ViewController> _presented;
    std::weak_ptr<ViewController> _presenter;
    bool _hidesBottomBar = false;
    bool _fullScreenLayout = false;
    bool _loadingView = false;
    InterfaceOrientation _orientation = InterfaceOrientation::Portrait;
    Appearance _appearance = Appearance::Disappeared;
    bool _appearAnimated = false;
};

using ViewControllerRef = std::shared_ptr<ViewController>;

}  // namespace platform::ui
