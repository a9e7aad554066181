/*
 * Checks how navigation and tab bar controllers load, show, lay out, cover and turn the screens
 * they hold. Screens append their life cycle calls to one log owned by the fixture, so a single
 * list shows the order across several screens. Tests typically put a root screen into a window,
 * empty the log with take, carry out one step and compare what came in since. An animated step
 * ends when advance moves time past its duration, so its log is read in two halves.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/test/UiTestSupport.h"

namespace platform::ui {
namespace {

using tests::UiTest;
using Log = std::vector<std::string>;

// A screen that writes its life cycle into a shared log.
class Screen_ : public ViewController {
public:
    // The name is also the title, so bar tests find it as title and back button text. The log is
    // held by reference and must outlive the screen.
    Screen_(std::string name, Log& log) : _name(std::move(name)), _log(log) { setTitle(_name); }
    std::string className() const override { return "Screen"; }
    void loadView() override {
        _log.push_back(_name + " loadView");
        ViewController::loadView();
    }
    void viewDidLoad() override { _log.push_back(_name + " viewDidLoad"); }
    void viewDidUnload() override { _log.push_back(_name + " viewDidUnload"); }
    void viewWillAppear(bool a) override { _log.push_back(_name + " willAppear" + (a ? " animated" : "")); }
    void viewDidAppear(bool) override { _log.push_back(_name + " didAppear"); }
    // Adds to the entry where the screen stands on the stack at the very moment of the call, which
    // pins that push and pop change the stack before they tell the old screen.
    void viewWillDisappear(bool a) override {
        // Whether a screen lies above this one on the stack (covered) or not (closed).
        std::string how;
        if (auto nav = navigationController()) {
            auto& stack = nav->viewControllers();
            auto it = std::find_if(stack.begin(), stack.end(), [&](auto& c) { return c.get() == this; });
            // Not found gives closing, found with a neighbour after it covered, found last top.
            // With A and B on the stack, A is covered; once B is popped, B is closing. A screen
            // under a modal one stays last and logs top, while the modal screen itself reaches the
            // navigation controller without being on its stack and logs closing.
            how = it == stack.end() ? " closing" : (it + 1 != stack.end() ? " covered" : " top");
        }
        _log.push_back(_name + " willDisappear" + (a ? " animated" : "") + how);
    }
    void viewDidDisappear(bool) override { _log.push_back(_name + " didDisappear"); }

private:
    std::string _name;
    Log& _log;
};

class NavigationTest : public UiTest {
protected:
    std::shared_ptr<Screen_> screen(const std::string& name) { return std::make_shared<Screen_>(name, log); }
    // A navigation controller as the root of a key window, with `root` at the bottom.
    std::shared_ptr<NavigationController> showNavigation(std::shared_ptr<ViewController> root) {
        // Setting the root of the shown window loads the root screen and makes it appear at once,
        // so with a Screen_ the log already holds four entries when this returns.
        window = showWindow();
        auto nav = std::make_shared<NavigationController>(root);
        window->setRootViewController(nav);
        return nav;
    }
    // Hands over the entries and leaves the log empty, so the next comparison sees only what came
    // after.
    Log take() { return std::exchange(log, {}); }
    // Declared before the window and so destroyed after it: screens released with the window still
    // refer to this log.
    Log log;
    std::shared_ptr<Window> window;
};

TEST_F(NavigationTest, TheViewIsMadeOnFirstUse) {
    auto a = screen("A");
    EXPECT_FALSE(a->isViewLoaded());
    EXPECT_TRUE(log.empty());
    auto v = a->view();
    EXPECT_EQ(a->view(), v);
    EXPECT_EQ(take(), (Log{"A loadView", "A viewDidLoad"}));
    EXPECT_EQ(v->viewController(), a);
}

TEST_F(NavigationTest, PushAndPopSendAppearanceInOrder) {
    auto a = screen("A");
    auto nav = showNavigation(a);
    EXPECT_EQ(take(), (Log{"A loadView", "A viewDidLoad", "A willAppear", "A didAppear"}));

    auto b = screen("B");
    nav->pushViewControllerAnimated(b, false);
    // B's view is built before A hears anything, and both will calls come before either did call.
    EXPECT_EQ(take(), (Log{"B loadView", "B viewDidLoad", "A willDisappear covered", "B willAppear", "A didDisappear",
                           "B didAppear"}));
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(b->navigationController(), nav);

    nav->popViewControllerAnimated(false);
    EXPECT_EQ(take(), (Log{"B willDisappear closing", "A willAppear", "B didDisappear", "A didAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr) << "the root stays";
}

TEST_F(NavigationTest, AnimatedPushEndsAfterTheSlide) {
    auto a = screen("A");
    auto nav = showNavigation(a);
    take();
    auto b = screen("B");
    nav->pushViewControllerAnimated(b, true);
    EXPECT_TRUE(nav->lastTransitionAnimated());
    EXPECT_EQ(take(), (Log{"B loadView", "B viewDidLoad", "A willDisappear animated covered", "B willAppear animated"}));
    EXPECT_EQ(a->view()->superview() != nullptr, true) << "both views show during the slide";
    advance(kNavigationSlideDuration);
    EXPECT_EQ(take(), (Log{"A didDisappear", "B didAppear"}));
    EXPECT_EQ(a->view()->superview(), nullptr) << "the covered view leaves the window";
    EXPECT_EQ(b->view()->frame(), nav->contentFrame(*b));
}

TEST_F(NavigationTest, ThePushedViewFillsTheSpaceBelowTheBars) {
    auto a = screen("A");
    auto nav = showNavigation(a);
    EXPECT_EQ(nav->navigationBar().frame(), (Rect{0, 20, 320, 44}));
    // The content starts below the bar at 20 + 44 = 64, which leaves 480 - 64 = 416 of the height.
    EXPECT_EQ(a->view()->frame(), (Rect{0, 64, 320, 416}));
    auto full = screen("Full");
    full->setWantsFullScreenLayout(true);
    nav->pushViewControllerAnimated(full, false);
    EXPECT_EQ(full->view()->frame(), (Rect{0, 0, 320, 480}));
    nav->setNavigationBarHidden(true);
    Application::shared().layoutIfNeeded();
    EXPECT_TRUE(nav->navigationBar().isHidden());
    nav->popViewControllerAnimated(false);
    // With the bar hidden only the top 20 stay reserved, leaving 480 - 20 = 460. A was laid out
    // with the bar before, so the pop has to work out its frame anew.
    EXPECT_EQ(a->view()->frame(), (Rect{0, 20, 320, 460}));
}

TEST_F(NavigationTest, APlainPushInsideAViewTransitionLeavesTheViewsInPlace) {
    auto a = screen("A");
    auto nav = showNavigation(a);
    auto grid = screen("Grid");
    take();
    View::beginAnimations();
    View::setAnimationDuration(0.7);
    View::setAnimationTransitionForView(ViewAnimationTransition::CurlDown, *nav->view());
    nav->pushViewControllerAnimated(grid, false);
    View::commitAnimations();
    EXPECT_EQ(take(), (Log{"Grid loadView", "Grid viewDidLoad", "A willDisappear covered", "Grid willAppear",
                           "A didDisappear", "Grid didAppear"}));
    // Had the open animation block caught the frame set by the push, the presentation frame would
    // still be on its way and differ from the content frame.
    EXPECT_EQ(grid->view()->presentationFrame(), nav->contentFrame(*grid)) << "the curl moves nothing itself";
    EXPECT_EQ(nav->view()->layer().runningAnimations().size(), 1u);
    EXPECT_FALSE(nav->lastTransitionAnimated());
}

TEST_F(NavigationTest, TheBackButtonNamesThePreviousScreen) {
    auto home = screen("Vorl V3.0");
    home->navigationItem().setBackBarButtonItem(
        std::make_shared<BarButtonItem>("Home", BarButtonItemStyle::Bordered));
    auto nav = showNavigation(home);
    auto& bar = nav->navigationBar();
    EXPECT_EQ(bar.titleText(), "Vorl V3.0");
    EXPECT_EQ(bar.backButtonTitle(), "") << "no back button on the root";

    auto viewer = screen("1 of 210");
    nav->pushViewControllerAnimated(viewer, false);
    EXPECT_EQ(bar.titleText(), "1 of 210");
    EXPECT_EQ(bar.backButtonTitle(), "Home") << "from the previous screen's back item";

    auto grid = screen("Grid");
    nav->pushViewControllerAnimated(grid, false);
    EXPECT_EQ(bar.backButtonTitle(), "1 of 210") << "no back item: the previous title";

    // The renamed screen is covered, yet the bar must follow, since its back button shows that
    // screen's title.
    viewer->setTitle("2 of 210");
    EXPECT_EQ(bar.backButtonTitle(), "2 of 210");

    // A tap on the back button pops.
    ASSERT_TRUE(Inspector::tapText("2 of 210"));
    // One second is longer than the 0.35 of a slide, so the pop is over whether animated or not.
    advance(1);
    EXPECT_EQ(nav->topViewController(), viewer);
}

TEST_F(NavigationTest, TheRightItemComesAndGoes) {
    auto a = screen("A");
    auto nav = showNavigation(a);
    int taps = 0;
    auto seeAll = std::make_shared<BarButtonItem>("See All", BarButtonItemStyle::Bordered, [&] { ++taps; });
    a->navigationItem().setRightBarButtonItemAnimated(seeAll, true);
    EXPECT_EQ(nav->navigationBar().rightItem(), seeAll);
    EXPECT_TRUE(a->navigationItem().lastRightItemChangeAnimated());
    ASSERT_TRUE(Inspector::tapText("See All"));
    EXPECT_EQ(taps, 1);
    a->navigationItem().setRightBarButtonItemAnimated(nullptr, true);
    EXPECT_EQ(nav->navigationBar().rightItem(), nullptr);
    EXPECT_FALSE(Inspector::findVisibleText("See All"));
}

TEST_F(NavigationTest, MemoryWarningDropsOnlyViewsOutsideTheWindow) {
    auto a = screen("A");
    auto nav = showNavigation(a);
    auto b = screen("B");
    nav->pushViewControllerAnimated(b, false);
    take();
    Application::shared().receiveMemoryWarning();
    EXPECT_EQ(take(), (Log{"A viewDidUnload"}));
    EXPECT_FALSE(a->isViewLoaded());
    EXPECT_TRUE(b->isViewLoaded());

    nav->popViewControllerAnimated(false);
    // A's view is rebuilt before B is told to disappear, the same order as for a newly pushed
    // screen.
    EXPECT_EQ(take(), (Log{"A loadView", "A viewDidLoad", "B willDisappear closing", "A willAppear", "B didDisappear",
                           "A didAppear"}))
        << "the next appearance rebuilds the view";
}

TEST_F(NavigationTest, ModalPresentationCoversAndComesBack) {
    auto a = screen("A");
    auto nav = showNavigation(a);
    take();
    auto m = screen("M");
    a->presentModalViewControllerAnimated(m, true);
    EXPECT_EQ(a->modalViewController(), m);
    EXPECT_EQ(take(), (Log{"M loadView", "M viewDidLoad", "A willDisappear animated top", "M willAppear animated"}));
    advance(0.3);
    EXPECT_EQ(take(), (Log{"A didDisappear", "M didAppear"}));
    EXPECT_EQ(m->view()->window(), window);
    // The modal view covers the navigation bar too: only the top 20 are left out, so the height is
    // 480 - 20 = 460.
    EXPECT_EQ(m->view()->frame(), (Rect{0, 20, 320, 460}));

    // Dismissed through the presenter, as the picked picture's screen does.
    a->dismissModalViewControllerAnimated(true);
    EXPECT_EQ(take(), (Log{"M willDisappear animated closing", "A willAppear animated"}));
    advance(0.3);
    EXPECT_EQ(take(), (Log{"M didDisappear", "A didAppear"}));
    EXPECT_EQ(a->modalViewController(), nullptr);
    EXPECT_EQ(m->view()->superview(), nullptr);
}

// A screen that allows every orientation but upside down and notes, as a number, the orientation
// each finished turn came from.
class Turning : public Screen_ {
public:
    using Screen_::Screen_;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) override {
        return o != InterfaceOrientation::PortraitUpsideDown;
    }
    void didRotateFromInterfaceOrientation(InterfaceOrientation from) override { rotatedFrom.push_back(int(from)); }
    std::vector<int> rotatedFrom;
};

TEST_F(NavigationTest, RotationFollowsTheTopScreensAnswer) {
    auto a = screen("A");
    auto nav = showNavigation(a);
    EXPECT_FALSE(a->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft))
        << "portrait only by default";
    // All three turns are refused by the default answer, and the last leaves the device at 2,
    // which the check after the loop reads.
    for (int o : {3, 4, 2}) {
        Application::shared().rotate(o);
        EXPECT_EQ(a->interfaceOrientation(), InterfaceOrientation::Portrait);
    }
    EXPECT_EQ(int(Application::shared().deviceOrientation()), 2) << "the device turned all the same";

    auto web = std::make_shared<Turning>("Web", log);
    nav->pushViewControllerAnimated(web, false);
    Application::shared().rotate(3);
    EXPECT_EQ(web->interfaceOrientation(), InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::LandscapeRight);
    Application::shared().rotate(2);
    EXPECT_EQ(web->interfaceOrientation(), InterfaceOrientation::LandscapeRight) << "never upside down";
    Application::shared().rotate(1);
    // The turn to 3 came from 1 and the turn back to 1 came from 3; the refused turn to 2 adds no
    // entry.
    EXPECT_EQ(web->rotatedFrom, (std::vector<int>{1, 3}));
    EXPECT_EQ(a->interfaceOrientation(), InterfaceOrientation::Portrait) << "only the top screen hears";
}

TEST_F(NavigationTest, ATabBarShowsItsSelectedScreen) {
    window = showWindow();
    auto tabs = std::make_shared<TabBarController>();
    auto downloads = screen("Downloads");
    downloads->tabBarItem().setTag(1);
    auto nav = std::make_shared<NavigationController>(downloads);
    nav->tabBarItem().setTitle("Downloads");
    tabs->setViewControllers({nav});
    window->setRootViewController(tabs);
    EXPECT_EQ(tabs->tabBar().items().size(), 1u);
    EXPECT_EQ(tabs->selectedViewController(), nav);
    // Appearance passes through two containers here, from the tab bar controller to the navigation
    // controller and on to its top screen.
    EXPECT_TRUE(downloads->isAppearing());
    EXPECT_EQ(downloads->navigationController(), nav);
    EXPECT_EQ(downloads->tabBarController(), tabs);
    EXPECT_EQ(nav->view()->frame(), (Rect{0, 0, 320, 480 - kTabBarHeight}));
}

}  // namespace
}  // namespace platform::ui
