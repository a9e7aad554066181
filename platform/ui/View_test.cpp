/*
 * Checks views from the outside: geometry, the superview tree, links after an owner dies,
 * autoresizing, hit testing, touch delivery, layout requests and the main-thread rule. Small View
 * subclasses record what reaches them, as a counter or a list of words, and the tests compare the
 * records with what they expect. Tests that need input or layout put their views in a window from
 * showWindow(), then send touches through Input or let the loop run with turn(). Calls that must
 * stop the program are run as death tests, because the failure ends the process.
 */
#include "platform/ui/View.h"

#include <functional>
#include <thread>

#include "platform/base/test/BaseTestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/test/UiTestSupport.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {
namespace {

using tests::UiTest;

// The alias below gives the stopping tests a suite name ending in DeathTest, which GoogleTest runs
// ahead of the other suites.
class ViewTest : public UiTest {};
using ViewDeathTest = ViewTest;

TEST_F(ViewTest, FrameBoundsAndCentreFollowEachOther) {
    auto v = make<View>(Rect{10, 20, 100, 50});
    EXPECT_EQ(v->bounds(), (Rect{0, 0, 100, 50}));
    // Half the size added to the origin: 10 + 100/2 = 60 and 20 + 50/2 = 45.
    EXPECT_EQ(v->center(), (Point{60, 45}));
    // The size stays and the origin is worked back from the centre: 100 - 50 = 50 and 100 - 25 =
    // 75.
    v->setCenter({100, 100});
    EXPECT_EQ(v->frame(), (Rect{50, 75, 100, 50}));
    // The centre stays at (100, 100), so a 40 by 10 view starts at 100 - 20 = 80 and 100 - 5 = 95.
    v->setBounds({0, 0, 40, 10});
    EXPECT_EQ(v->frame(), (Rect{80, 95, 40, 10})) << "bounds size changes keep the centre";
    v->setBounds({5, 7, 40, 10});
    EXPECT_EQ(v->frame(), (Rect{80, 95, 40, 10})) << "a bounds origin moves the content, not the view";
}

TEST_F(ViewTest, AddingTakesTheViewOutOfItsOldSuperview) {
    auto a = make<View>(), b = make<View>(), child = make<View>();
    a->addSubview(child);
    b->addSubview(child);
    EXPECT_TRUE(a->subviews().empty());
    ASSERT_EQ(b->subviews().size(), 1u);
    EXPECT_EQ(child->superview(), b);

    auto c1 = make<View>(), c2 = make<View>();
    b->addSubview(c1);
    b->addSubview(c2);
    // The order goes from child, c1, c2 to c1, c2, child. Adding c1 again below gives c2, child,
    // c1, and removing c2 leaves two.
    b->bringSubviewToFront(child.get());
    EXPECT_EQ(b->subviews().back(), child) << "the last subview is topmost";
    b->addSubview(c1);
    EXPECT_EQ(b->subviews().back(), c1) << "adding again moves to the front";
    c2->removeFromSuperview();
    EXPECT_EQ(b->subviews().size(), 2u);
    EXPECT_EQ(c2->superview(), nullptr);
}

TEST_F(ViewTest, SuperviewIsWeakAndViewWithTagSearchesDepthFirst) {
    auto child = make<View>();
    {
        // Both ancestors are owned by this block alone, while child is also held outside it, so
        // child outlives its superview.
        auto parent = make<View>();
        auto mid = make<View>();
        mid->setTag(7);
        parent->addSubview(mid);
        // Puts child two levels below parent, so finding tag 96 from parent needs a search past
        // the direct subviews.
        mid->addSubview(child);
        child->setTag(96);
        EXPECT_EQ(parent->viewWithTag(96), child);
        EXPECT_EQ(parent->viewWithTag(7), mid);
        EXPECT_EQ(parent->viewWithTag(5), nullptr);
    }
    EXPECT_EQ(child->superview(), nullptr) << "a gone superview leaves no dangling link";
}

// A view that makes a subview in its constructor adds it once it is owned.
class FramedView : public View {
public:
    FramedView() : _inner(make<View>()) {}
    // Runs after construction, when a shared pointer owns the view and the subview's weak
    // superview link has something to follow.
    void didInit() override {
        View::didInit();
        addSubview(_inner);
    }
    std::shared_ptr<View> _inner;
};

TEST_F(ViewTest, ReferencesToAFreedViewLockToNothing) {
    // child, inner and root are held out here so that they survive the block; window, parent,
    // framed and screen die with it, and the links to them can then be tested.
    auto child = make<View>();
    auto inner = std::shared_ptr<View>();
    auto root = make<View>();
    WeakRef<View> toParent, toWindow, toFramed;
    {
        auto window = make<Window>(Rect{0, 0, 100, 100});
        auto parent = make<View>();
        auto framed = make<FramedView>();
        auto screen = std::make_shared<ViewController>();
        screen->setView(root);
        window->addSubview(parent);
        parent->addSubview(child);
        parent->addSubview(framed);
        inner = framed->_inner;
        toParent = parent;
        toWindow = window;
        toFramed = framed;
        // Shows that the links work while their targets live, so the null results after the block
        // come from the targets' end and not from links that were never made.
        ASSERT_EQ(child->window(), window);
        ASSERT_EQ(inner->superview(), framed) << "didInit ran once the view was owned";
        ASSERT_EQ(root->viewController(), screen);
    }
    // The last case builds a shared_ptr with the aliasing constructor from an empty one: get()
    // returns root, but nothing is owned. The reference locks to null although root itself is
    // still alive.
    struct Case {
        const char* name;
        // A shared_ptr to const void can hold a view, a window or a controller, which lets one
        // table cover them all.
        std::shared_ptr<const void> locked;
    } cases[] = {
        {"reference to a freed view", toParent.lock()},
        {"reference to a freed window", toWindow.lock()},
        {"superview of a view whose superview was freed", child->superview()},
        {"superview of a subview added by didInit", inner->superview()},
        {"window of a view whose window was freed", child->window()},
        {"controller of a view whose controller was freed", root->viewController()},
        {"reference made from a pointer that owns nothing",
         WeakRef<View>(std::shared_ptr<View>(std::shared_ptr<View>{}, root.get())).lock()},
    };
    for (const auto& c : cases) EXPECT_EQ(c.locked, nullptr) << c.name;
    EXPECT_TRUE(toFramed.isSet()) << "it was given a view, though the view is gone";
}

// A view adding a subview before it is owned would leave that subview a
// superview no weak reference can follow: it stops, naming the view.
TEST_F(ViewDeathTest, AddingASubviewInAConstructorStops) {
    struct EagerView : View {
        // Runs while the object is being built, before make can hand it to a shared pointer.
        // Virtual calls already reach EagerView's own className here, so the message can carry
        // that name.
        EagerView() { addSubview(make<View>()); }
        std::string className() const override { return "EagerView"; }
    };
    EXPECT_DEATH(make<EagerView>(), "EagerView adds a subview before a shared pointer owns it");
}

TEST_F(ViewTest, AutoresizingSpreadsTheChangeOverFlexibleParts) {
    auto parent = make<View>(Rect{0, 0, 320, 480});
    auto full = make<View>(Rect{0, 0, 320, 436});
    full->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // Pins the numeric value of the combined flags, which the frame checks below would not notice
    // changing.
    EXPECT_EQ(full->autoresizingMask(), 18u);
    auto bottom = make<View>(Rect{0, 436, 320, 44});
    bottom->setAutoresizingMask(AutoresizingFlexibleTopMargin | AutoresizingFlexibleWidth);
    auto fixed = make<View>(Rect{10, 10, 20, 20});
    parent->addSubview(full);
    parent->addSubview(bottom);
    parent->addSubview(fixed);
    // The parent grows 160 wider and 160 shorter. The full view takes both changes in its size:
    // 320 + 160 = 480 and 436 - 160 = 276. The bottom view keeps its height of 44 and loses the
    // 160 from its top margin, 436 to 276. The view with no mask does not move.
    parent->setFrame({0, 0, 480, 320});
    EXPECT_EQ(full->frame(), (Rect{0, 0, 480, 276}));
    EXPECT_EQ(bottom->frame(), (Rect{0, 276, 480, 44}));
    EXPECT_EQ(fixed->frame(), (Rect{10, 10, 20, 20}));
}

// A container that moves only through its own setter.
class FixedFrameView : public View {
public:
    using View::View;
    // Drops the change without a word, so callers holding a plain View reference cannot move the
    // view either, as the call is virtual.
    void setFrame(const Rect&) override {}
    // The qualified call goes past the override above; an unqualified setFrame here would do
    // nothing.
    void setFrameInternal(const Rect& r) { View::setFrame(r); }
};

TEST_F(ViewTest, OverriddenFrameSetterIgnoresOutsideChanges) {
    auto v = make<FixedFrameView>(Rect{0, 0, 0, 0});
    v->setFrame({5, 5, 100, 100});
    EXPECT_EQ(v->frame(), (Rect{0, 0, 0, 0}));
    v->setFrameInternal({10, 0, 300, 50});
    EXPECT_EQ(v->frame(), (Rect{10, 0, 300, 50}));
}

// Counts before asking the base class, so a test that misses the view is counted as well as one
// that hits it.
class CountingHitView : public View {
public:
    using View::View;
    std::shared_ptr<View> hitTestWithEvent(Point p, const Event* e) override {
        ++hits;
        return View::hitTestWithEvent(p, e);
    }
    int hits = 0;
};

TEST_F(ViewTest, HitTestSkipsHiddenTransparentAndInertViews) {
    auto root = make<View>(Rect{0, 0, 320, 480});
    // Lies exactly beneath each case's top view, so a skipped top view shows as a hit on this one
    // rather than on root.
    auto under = make<View>(Rect{0, 0, 100, 100});
    root->addSubview(under);
    struct Case {
        const char* what;
        std::function<void(View&)> set;
        bool reachesTop;
    } cases[] = {
        {"visible", [](View&) {}, true},
        {"hidden", [](View& v) { v.setHidden(true); }, false},
        {"alpha 0", [](View& v) { v.setAlpha(0); }, false},
        {"interaction off", [](View& v) { v.setUserInteractionEnabled(false); }, false},
    };
    for (auto& c : cases) {
        auto top = make<View>(Rect{0, 0, 100, 100});
        root->addSubview(top);
        c.set(*top);
        auto hit = root->hitTestWithEvent({50, 50}, nullptr);
        EXPECT_EQ(hit == top, c.reachesTop) << c.what;
        EXPECT_EQ(hit == under, !c.reachesTop) << c.what;
        // Taken out so that the next case again starts with under as the sole subview.
        top->removeFromSuperview();
    }
    // The point is outside under but inside root, which then answers for itself. The next point,
    // at x 400, is beyond root's width of 320 and hits nothing.
    EXPECT_EQ(root->hitTestWithEvent({200, 200}, nullptr), root);
    EXPECT_EQ(root->hitTestWithEvent({400, 200}, nullptr), nullptr);
}

// Records the touches it receives.
class TouchLog : public View {
public:
    using View::View;
    // Keeps the touch as well as the word, so a test can ask for its location after the tap is
    // over.
    void touchesBeganWithEvent(const TouchSet& t, const Event&) override { log.push_back("began"), last = t.front(); }
    void touchesMovedWithEvent(const TouchSet&, const Event&) override { log.push_back("moved"); }
    void touchesEndedWithEvent(const TouchSet& t, const Event&) override {
        // Measured in this view's own coordinates, to match bounds(), so the log tells where the
        // touch was when it ended.
        Point p = t.front()->locationInView(this);
        log.push_back(bounds().contains(p) ? "ended inside" : "ended outside");
    }
    void touchesCancelledWithEvent(const TouchSet&, const Event&) override { log.push_back("cancelled"); }
    std::vector<std::string> log;
    TouchRef last;
};

TEST_F(ViewTest, TouchesGoToTheHitViewThroughTheTopmostWindow) {
    auto back = showWindow();
    auto backView = make<TouchLog>(Rect{0, 0, 320, 480});
    back->addSubview(backView);
    auto window = showWindow();
    // Without a background the upper window still has to keep touches from the one below.
    window->setBackgroundColor(std::nullopt);
    auto target = make<TouchLog>(Rect{20, 40, 100, 50});
    window->addSubview(target);
    EXPECT_EQ(Application::shared().keyWindow(), window);
    ASSERT_EQ(Application::shared().windows().size(), 2u);

    Input::tap({30, 50});
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "ended inside"}));
    // The tap at (30, 50) less the view's origin (20, 40) gives (10, 10).
    EXPECT_EQ(target->last->locationInView(target.get()), (Point{10, 10}));
    EXPECT_TRUE(backView->log.empty()) << "a window above covers the ones below";

    target->log.clear();
    Input::touchDown({30, 50});
    // The view spans x 20 to 120 and y 40 to 90, so this point is well outside it, yet the move
    // and the end still belong to it.
    Input::touchMove({200, 300});
    Input::touchUp({200, 300});
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "moved", "ended outside"}))
        << "a touch stays with the view it began on";

    target->log.clear();
    Input::touchDown({30, 50});
    Input::touchCancel();
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "cancelled"}));
}

TEST_F(ViewTest, UnhandledTouchesClimbToTheSuperview) {
    auto window = showWindow();
    auto parent = make<TouchLog>(Rect{0, 0, 320, 480});
    // A plain View with no touch handlers of its own, so the parent's log can fill only by touches
    // passed up from it: one for began and one for ended.
    auto child = make<View>(Rect{0, 0, 50, 50});
    window->addSubview(parent);
    parent->addSubview(child);
    Input::tap({10, 10});
    EXPECT_EQ(parent->log.size(), 2u);
}

TEST_F(ViewTest, EveryHitTestOfATapCounts) {
    auto window = showWindow();
    auto v = make<CountingHitView>(Rect{0, 0, 100, 100});
    window->addSubview(v);
    Input::tap({50, 50});
    // Outside the 100 by 100 view, but the window still asks it, and it counts before its base
    // class reports the miss. With one hit test for each tap the total is 2.
    Input::tap({150, 150});
    EXPECT_EQ(v->hits, 2) << "once per touch that reaches its superview's test";
}

class LayoutCounter : public View {
public:
    using View::View;
    void layoutSubviews() override {
        ++layouts;
        // Moves a subview from inside layout; the test's count of 1 shows that this does not ask
        // the parent for another round.
        if (!subviews().empty()) subviews().front()->setFrame({0, 0, bounds().width(), 10});
    }
    int layouts = 0;
};

TEST_F(ViewTest, LayoutRunsOnceAfterARequestWhenTheLoopTurns) {
    auto window = showWindow();
    Application::shared().launch(nullptr);
    auto v = make<LayoutCounter>(Rect{0, 0, 100, 100});
    auto child = make<View>();
    // Two changes, adding the child and entering the window, come before the first turn and still
    // lead to a single layout.
    v->addSubview(child);
    window->addSubview(v);
    turn();
    EXPECT_EQ(v->layouts, 1);
    EXPECT_EQ(child->frame(), (Rect{0, 0, 100, 10}));
    turn();
    EXPECT_EQ(v->layouts, 1) << "no request, no layout";
    v->setFrame({0, 0, 200, 100});
    // The new frame and this request are answered together by one layout on the next turn, which
    // also widens the child to 200.
    v->setNeedsLayout();
    turn();
    EXPECT_EQ(v->layouts, 2);
    EXPECT_EQ(child->frame().width(), 200);
}

TEST_F(ViewTest, ConvertingPointsAccountsForScrolledBounds) {
    auto window = showWindow();
    auto scroller = make<View>(Rect{0, 100, 320, 200});
    // Scrolls the content up by 50, so inner's y of 60 shows at 60 - 50 + 100 = 110 in the window.
    // Going back, (15, 115) less (10, 110) gives (5, 5), and the hit test has to apply the same
    // shift to find inner.
    scroller->setBounds({0, 50, 320, 200});
    auto inner = make<View>(Rect{10, 60, 20, 20});
    window->addSubview(scroller);
    scroller->addSubview(inner);
    EXPECT_EQ(inner->convertPointToView({0, 0}, nullptr), (Point{10, 110}));
    EXPECT_EQ(inner->convertPointFromView({15, 115}, nullptr), (Point{5, 5}));
    EXPECT_EQ(window->hitTestWithEvent({15, 115}, nullptr), inner);
}

// Views, screens and the application live on the main thread: a debug build
// stops at the first call from another, naming it.
TEST_F(ViewDeathTest, MainThreadOnlyCallsFromAWorkerStopADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check is in debug builds only";
#else
    // In this style GoogleTest starts the test program afresh for each death check instead of only
    // forking, which suits checks that involve threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto window = showWindow();
    auto view = make<View>(Rect{0, 0, 10, 10});
    auto screen = std::make_shared<ViewController>();
    // Each row gives a label, the call to make and the method name expected in the message. The
    // lambdas refer to the locals above, which are made on the main thread first so that the call
    // in the row is what stops.
    tests::expectEachStopsOffTheMainThread({
        {"add a subview", [&] { window->addSubview(view); }, "View::insertSubviewAtIndex"},
        {"ask for layout", [&] { view->setNeedsLayout(); }, "View::setNeedsLayout"},
        {"load a screen's view", [&] { screen->view(); }, "ViewController::view"},
        {"hand in a touch", [] { Application::shared().sendTouch(TouchPhase::Began, {5, 5}); }, "Application::sendTouch"},
    });
    window->addSubview(view);  // the main thread may
    EXPECT_EQ(view->superview(), window);
#endif
}

}  // namespace
}  // namespace platform::ui
