/*
 * Drives the scroller with synthetic touches and a test clock, and compares the delegate calls it
 * makes, in order, with the expected list. One object acts as data source and delegate: it makes
 * or reuses pages and logs each notice as a short string. The fixture puts the scroller in a
 * window, moves it to page 0 and clears the log, so a test sees just what it caused itself.
 * Gestures are followed by a clock advance and a layout pass, which let the settle animation
 * finish before the rest notice is checked.
 */
#include "platform/toolkit/PhotoScrollView.h"

#include "platform/system/DeviceInfo.h"
#include "platform/toolkit/test/ToolkitTestSupport.h"

namespace platform::toolkit {
namespace {

using tests::ToolkitTest;

// Asks for a recycled page before making one, so `made` counts the views that recycling could not
// supply. The tag is set on reused pages too, which lets the tests tell whether a live page was
// prepared for its present index.
struct Pages : PhotoScrollViewDataSource, PhotoScrollViewDelegate {
    int count = 210;
    int made = 0;
    // Empty stands for a delegate that gives no answer, which the scroller takes as consent.
    std::optional<bool> zoomAnswer;
    std::vector<std::string> calls;
    std::vector<int> moves;

    int numberOfPagesInScrollView(PhotoScrollView&) override { return count; }
    std::shared_ptr<ui::View> scrollViewPageAtIndex(PhotoScrollView& s, int index) override {
        auto page = s.dequeueReusablePage();
        if (!page) {
            page = std::make_shared<ui::View>();
            ++made;
        }
        page->setTag(index);
        return page;
    }
    graphics::Size scrollViewSizeOfPageAtIndex(PhotoScrollView&, int) override { return {320, 480}; }

    void scrollViewDidMoveToPageAtIndex(PhotoScrollView&, int index) override {
        moves.push_back(index);
        calls.push_back("move " + std::to_string(index));
    }
    void scrollViewWillBeginDragging(PhotoScrollView&) override { calls.push_back("drag"); }
    void scrollViewDidEndDecelerating(PhotoScrollView&) override { calls.push_back("rest"); }
    std::optional<bool> scrollViewShouldZoom(PhotoScrollView&) override {
        calls.push_back("shouldZoom");
        return zoomAnswer;
    }
    void scrollViewDidBeginZooming(PhotoScrollView&) override { calls.push_back("zoom begin"); }
    void scrollViewDidEndZooming(PhotoScrollView&) override { calls.push_back("zoom end"); }
    void scrollViewTapped(PhotoScrollView&, const ui::Touch&) override { calls.push_back("tap"); }
    void scrollViewWillRotateToOrientation(PhotoScrollView&, ui::InterfaceOrientation o) override {
        calls.push_back("will rotate " + std::to_string(static_cast<int>(o)));
    }
    void scrollViewDidRotate(PhotoScrollView&) override { calls.push_back("did rotate"); }
};

class PhotoScrollViewTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        window = std::make_shared<ui::Window>(ui::Screen::bounds());
        window->makeKeyAndVisible();
        scroller = std::make_shared<PhotoScrollView>(ui::Screen::bounds());
        // The scroller holds its data source and delegate weakly, so the fixture has to own this
        // object for the length of the test.
        pages = std::make_shared<Pages>();
        scroller->setDataSource(std::shared_ptr<PhotoScrollViewDataSource>(pages));
        scroller->setDelegate(std::shared_ptr<PhotoScrollViewDelegate>(pages));
        window->addSubview(scroller);
        scroller->setCenterPageIndex(0);
        // The first move, to page 0, is already logged here and must not count in the tests.
        pages->calls.clear();
        pages->moves.clear();
    }
    // A finger from x1 to x2 at mid height in `steps` moves over `seconds`.
    void swipe(float x1, float x2, double seconds, int steps = 5) {
        auto& app = ui::Application::shared();
        app.sendTouch(ui::TouchPhase::Began, {x1, 240});
        for (int i = 1; i <= steps; ++i) {
            // Time has to pass before each move, since the scroller works out speed from the
            // timestamps. From 300 to 200 in 0.05 seconds makes five moves of 20 points, 0.01
            // seconds apart, or 2000 points per second. The release follows the last move at once,
            // so that speed decides the flick.
            advance(seconds / steps);
            layOut();
            app.sendTouch(ui::TouchPhase::Moved, {x1 + (x2 - x1) * i / steps, 240});
        }
        app.sendTouch(ui::TouchPhase::Ended, {x2, 240});
    }
    // Checks the page window: neighbours at most one away, tags that match their index, and the
    // scroller as parent. The centre page itself must be live, or the last lookup throws.
    void expectLivePagesAroundCentre() {
        int c = scroller->centerPageIndex();
        ASSERT_LE(scroller->visiblePages().size(), 3u);
        for (auto& [index, page] : scroller->visiblePages()) {
            EXPECT_GE(index, c - 1);
            EXPECT_LE(index, c + 1);
            EXPECT_EQ(page->tag(), index);
            EXPECT_EQ(page->superview().get(), scroller.get());
        }
        EXPECT_EQ(scroller->centerPage(), scroller->visiblePages().at(c));
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<PhotoScrollView> scroller;
    std::shared_ptr<Pages> pages;
};

// Each swipe covers 100 points, less than half of a 320 point page, so it is the speed that turns
// the page. Starting at 0, 209 swipes reach the last page.
TEST_F(PhotoScrollViewTest, FlickingThroughAllPagesKeepsAtMostThreeLive) {
    for (int i = 1; i < 210; ++i) {
        swipe(300, 200, 0.05);
        ASSERT_EQ(scroller->centerPageIndex(), i);
        expectLivePagesAroundCentre();
        advance(0.5);  // comes to rest
        layOut();
    }
    // Past the last page nothing moves.
    swipe(300, 200, 0.05);
    advance(0.5);
    layOut();
    EXPECT_EQ(scroller->centerPageIndex(), 209);
    EXPECT_EQ(pages->moves.size(), 209u);
    // One more than the moves: the swipe past the end turns no page but is still a released drag,
    // so it also comes to rest.
    EXPECT_EQ(std::count(pages->calls.begin(), pages->calls.end(), "rest"), 210);
    // Up to three pages are live and up to three wait in the recycle list, hence six.
    EXPECT_LE(pages->made, 6) << "pages are recycled";
    // The last page has a neighbour on one side, so 208 and 209 are live.
    EXPECT_EQ(scroller->visiblePages().size(), 2u);
}

// Speeds follow from five equal moves. The long slow drags run at 200 points per second, below the
// flick limit of 300, and turn the page by distance: 200 points against half of 320. The short
// slow one covers 80 points at 80 per second and fails both tests. The quick one covers 40 points
// at 800 per second. The wobble of 5 points stays under the drag threshold of 10.
TEST_F(PhotoScrollViewTest, DragsMoveByHalfAPageAndEveryReleasedDragComesToRest) {
    struct Case {
        float from, to;
        double seconds;
        int centre;
        std::vector<std::string> calls;  // after the gesture and a rest
    };
    // Start each case on page 5.
    const std::vector<Case> cases = {
        {300, 100, 1.0, 6, {"drag", "move 6", "rest"}},   // slow, more than half: next page
        {100, 300, 1.0, 4, {"drag", "move 4", "rest"}},   // the same backwards
        // Slow and short: back on the same page, and at rest there too (a
        // delegate that stopped work when the drag began must hear of it).
        {300, 220, 1.0, 5, {"drag", "rest"}},
        {300, 260, 0.05, 6, {"drag", "move 6", "rest"}},  // short but quick: a flick
        {200, 205, 0.2, 5, {"tap"}},                       // a small wobble is still a tap
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        scroller->setCenterPageIndex(5);
        pages->calls.clear();
        swipe(c.from, c.to, c.seconds);
        // Longer than the 0.3 second settle, so the rest notice is in the log before the
        // comparison.
        advance(1.0);
        layOut();
        EXPECT_EQ(scroller->centerPageIndex(), c.centre);
        EXPECT_EQ(pages->calls, c.calls);
        EXPECT_EQ(scroller->dragOffset(), 0);
        expectLivePagesAroundCentre();
    }

    // A tap while the pages settle leaves the rest to come; a new drag takes
    // the rest over and ends in one of its own.
    auto& app = ui::Application::shared();
    for (bool secondDrag : {false, true}) {
        SCOPED_TRACE(secondDrag ? "drag while settling" : "tap while settling");
        scroller->setCenterPageIndex(5);
        pages->calls.clear();
        swipe(300, 100, 0.5);
        // Stops 0.1 seconds into the settle, so the next gesture lands while the pages still move.
        advance(0.1);
        layOut();
        if (secondDrag) {
            swipe(300, 100, 0.5);
        } else {
            app.sendTouch(ui::TouchPhase::Began, {60, 400});
            app.sendTouch(ui::TouchPhase::Ended, {60, 400});
        }
        advance(1.0);
        layOut();
        // The second drag makes the first settle's completion outdated, so two drags share one
        // rest. The tap leaves the counter alone, and the rest notice follows it.
        auto expected = secondDrag ? std::vector<std::string>{"drag", "move 6", "drag", "move 7", "rest"}
                                   : std::vector<std::string>{"drag", "move 6", "tap", "rest"};
        EXPECT_EQ(pages->calls, expected);
    }
}

TEST_F(PhotoScrollViewTest, ProgrammaticMovesAndReload) {
    scroller->setCenterPageIndex(7);
    scroller->setCenterPageIndex(7);
    scroller->setCenterPageIndex(500);
    // The second request for 7 changes nothing and gives no notice; 500 is held at the last index,
    // 209.
    EXPECT_EQ(pages->moves, (std::vector<int>{7, 209}));
    expectLivePagesAroundCentre();

    pages->count = 3;
    scroller->reloadData();
    // The old centre, 209, lies beyond the new count and falls back to the last page.
    EXPECT_EQ(scroller->centerPageIndex(), 2);
    expectLivePagesAroundCentre();

    pages->count = 0;
    scroller->reloadData();
    EXPECT_EQ(scroller->centerPageIndex(), -1);
    EXPECT_TRUE(scroller->visiblePages().empty());
    EXPECT_FALSE(scroller->centerPage());
    // An empty scroller must accept moves and even a swipe without leaving -1. The swipe still
    // runs through the drag code, where the target is clamped between -1 and -1.
    scroller->setCenterPageIndex(-1);
    scroller->setCenterPageIndex(0);  // nothing to move to
    EXPECT_EQ(scroller->centerPageIndex(), -1);
    swipe(300, 100, 0.05);
    advance(1);
    layOut();
    EXPECT_EQ(scroller->centerPageIndex(), -1);
}

TEST_F(PhotoScrollViewTest, TapZoomAndDisabledScrolling) {
    auto& app = ui::Application::shared();
    app.sendTouch(ui::TouchPhase::Began, {160, 240});
    app.sendTouch(ui::TouchPhase::Ended, {160, 240});
    EXPECT_EQ(pages->calls, std::vector<std::string>{"tap"});

    for (auto answer : {std::optional<bool>(false), std::optional<bool>(true), std::optional<bool>()}) {
        pages->calls.clear();
        pages->zoomAnswer = answer;
        // The fingers start 40 points apart and end 120 apart, which triples the scale when
        // zooming is allowed. The scale outlasts the pinch, so the unanswered round starts at 3
        // and stops at the maximum of 4.
        app.sendTouch(ui::TouchPhase::Began, {140, 240}, 0);
        app.sendTouch(ui::TouchPhase::Began, {180, 240}, 1);
        app.sendTouch(ui::TouchPhase::Moved, {100, 240}, 0);
        app.sendTouch(ui::TouchPhase::Moved, {220, 240}, 1);
        app.sendTouch(ui::TouchPhase::Ended, {100, 240}, 0);
        app.sendTouch(ui::TouchPhase::Ended, {220, 240}, 1);
        if (answer == false)
            EXPECT_EQ(pages->calls, std::vector<std::string>{"shouldZoom"});
        else
            EXPECT_EQ(pages->calls, (std::vector<std::string>{"shouldZoom", "zoom begin", "zoom end"}));
        EXPECT_EQ(scroller->centerPageIndex(), 0);
    }

    scroller->setScrollEnabled(false);
    pages->calls.clear();
    swipe(300, 50, 0.05);
    advance(1);
    layOut();
    EXPECT_EQ(scroller->centerPageIndex(), 0);
    // No tap either: the finger travelled far beyond the threshold, and that is noted even while
    // scrolling is off.
    EXPECT_TRUE(pages->calls.empty());
}

TEST_F(PhotoScrollViewTest, CancelTouchesDropsADragInProgress) {
    auto& app = ui::Application::shared();
    app.sendTouch(ui::TouchPhase::Began, {300, 240});
    advance(0.05);
    layOut();
    app.sendTouch(ui::TouchPhase::Moved, {100, 240});
    EXPECT_TRUE(scroller->isDragging());
    scroller->cancelTouches();
    EXPECT_FALSE(scroller->isDragging());
    EXPECT_EQ(scroller->dragOffset(), 0);
    // The scroller has forgotten this finger, so lifting it turns no page although it had moved
    // 200 points, more than half a page.
    app.sendTouch(ui::TouchPhase::Ended, {100, 240});
    EXPECT_EQ(scroller->centerPageIndex(), 0);
}

TEST_F(PhotoScrollViewTest, DeviceTurnsReachTheDelegateUnlessTheHookSaysNo) {
    system::DeviceInfo::setOrientation(system::DeviceOrientationLandscapeLeft);
    // The device value 3 is passed on as the interface orientation with the same number, and that
    // one is named LandscapeRight. The names differ, the numbers agree.
    EXPECT_EQ(pages->calls, (std::vector<std::string>{"will rotate 3", "did rotate"}));
    EXPECT_EQ(scroller->orientation(), ui::InterfaceOrientation::LandscapeRight);

    PhotoScrollView::setFollowsDeviceOrientation([](int) { return false; });
    pages->calls.clear();
    // With the handler answering no, the turn back is dropped before the delegate or the stored
    // orientation is touched.
    system::DeviceInfo::setOrientation(system::DeviceOrientationPortrait);
    EXPECT_TRUE(pages->calls.empty());
    EXPECT_EQ(scroller->orientation(), ui::InterfaceOrientation::LandscapeRight);
}

}  // namespace
}  // namespace platform::toolkit
