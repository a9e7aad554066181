/*
 * Drives scroll views with made-up touches and a clock the tests move forward by hand, then checks
 * where the content ends up and which notices the delegate heard. The fixture builds a 320 by 480
 * scroller, in the window or inside another view, and connects it to whatever notices object it
 * holds at that moment. A test that wants separate logs therefore replaces that object before it
 * asks for the next scroller. Touch points are in screen coordinates, so the expected offsets
 * follow from the distance the finger travelled.
 */
#include "platform/ui/ScrollView.h"

#include "platform/ui/Control.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/test/TouchLog.h"
#include "platform/ui/test/UiTestSupport.h"

namespace platform::ui {
namespace {

using tests::TouchLog;
using tests::UiTest;

// The notices a scroll view sends, in order; scrolls are only counted.
class Notices : public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewWillBeginDragging(ScrollView&) override { log.push_back("will drag"); }
    // The flag goes into the text, so comparing the log checks both the order of the notices and
    // whether a deceleration was announced.
    void scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool decelerate) override {
        log.push_back(decelerate ? "end drag, decelerate" : "end drag");
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { log.push_back("will decelerate"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { log.push_back("rest"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { log.push_back("animation end"); }
    std::vector<std::string> log;
    int scrolls = 0;
};

class ScrollViewTest : public UiTest {
protected:
    // Without a parent view the scroller goes into the window, which is made on the first call and
    // shared by later ones. The content size sets how far it can move: 1440 high in a 480 high
    // frame leaves 960 points of vertical travel.
    std::shared_ptr<ScrollView> showScroller(Size content, const std::shared_ptr<View>& in = nullptr) {
        if (!window) window = showWindow();
        auto scroller = make<ScrollView>(Rect{0, 0, 320, 480});
        scroller->setContentSize(content);
        scroller->setDelegate(notices);
        (in ? in : window)->addSubview(scroller);
        return scroller;
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Notices> notices = std::make_shared<Notices>();
};

TEST_F(ScrollViewTest, ADragTakesTheTouchFromAControlThatKeepsItsMoves) {
    auto scroller = showScroller({320, 1440});
    // The button fills the whole content, so a touch lands on it before and after scrolling: with
    // the offset at 200, screen y 300 is content y 500.
    auto button = make<Control>(Rect{0, 0, 320, 1440});
    scroller->addSubview(button);
    std::vector<std::string> actions;
    button->addTargetActionForControlEvents([&] { actions.push_back("down"); }, ControlEventTouchDown);
    button->addTargetActionForControlEvents([&] { actions.push_back("up inside"); }, ControlEventTouchUpInside);
    button->addTargetActionForControlEvents([&] { actions.push_back("cancel"); }, ControlEventTouchCancel);

    Input::touchDown({160, 300});
    // Six points of travel, which must not yet count as a drag.
    Input::touchMove({160, 294});
    EXPECT_EQ(scroller->contentOffset(), (Point{0, 0})) << "a few points are still the control's";
    EXPECT_TRUE(button->isHighlighted());
    // Now 50 points from the start at 300. The offset becomes the full 50, so the six points held
    // back earlier are not lost.
    Input::touchMove({160, 250});
    EXPECT_EQ(actions, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_TRUE(scroller->isDragging());
    EXPECT_EQ(scroller->contentOffset(), (Point{0, 50})) << "the content follows from where the finger went down";
    Input::touchMove({160, 100});
    Input::touchUp({160, 100});
    EXPECT_EQ(scroller->contentOffset(), (Point{0, 200}));
    EXPECT_EQ(actions.size(), 2u) << "the control hears nothing after its cancel";
    // The plain "end drag" says that the delegate was told of no deceleration, and accordingly no
    // "will decelerate" or "rest" follows.
    EXPECT_EQ(notices->log, (std::vector<std::string>{"will drag", "end drag"}));
    EXPECT_FALSE(scroller->isDragging());

    actions.clear();
    Input::tap({160, 300});
    Input::hold({160, 300}, 1);
    EXPECT_EQ(actions, (std::vector<std::string>{"down", "up inside", "down", "up inside"}))
        << "taps and holds stay with the control";
    EXPECT_EQ(scroller->contentOffset(), (Point{0, 200}));
}

TEST_F(ScrollViewTest, ScrollViewsInsideEachOtherTakeTheDragsEachCanMake) {
    // Three pages of 320 side by side, and no taller than the frame, so the pager can move only
    // sideways. The list inside it is as wide as its frame and can move only up and down.
    auto pager = showScroller({960, 480});
    pager->setPagingEnabled(true);
    // Keeps the pager's log within reach before the member is replaced; the list built next
    // reports to the new object.
    auto outerNotices = notices;
    notices = std::make_shared<Notices>();
    auto list = showScroller({320, 1440}, pager);
    auto content = make<TouchLog>(Rect{0, 0, 320, 1440});
    list->addSubview(content);

    // 300 points upwards: the inner list can use them, and the content view under the finger has
    // its touch cancelled.
    Input::drag({160, 400}, {160, 100}, 0.3);
    EXPECT_EQ(list->contentOffset(), (Point{0, 300}));
    EXPECT_EQ(pager->contentOffset(), (Point{0, 0}));
    EXPECT_EQ(content->log, (std::vector<std::string>{"began", "cancelled"}));

    content->log.clear();
    // 240 points to the left, so the pager follows to x 240. That is three quarters of a page, and
    // the nearest page starts at 320.
    Input::drag({300, 240}, {60, 240}, 0.3);
    EXPECT_EQ(content->log, (std::vector<std::string>{"began", "cancelled"}));
    EXPECT_EQ(list->contentOffset(), (Point{0, 300})) << "the list cannot move sideways and lets the pager have it";
    EXPECT_EQ(pager->contentOffset(), (Point{240, 0}));
    advance(0.5);
    EXPECT_EQ(pager->contentOffset(), (Point{320, 0})) << "released at rest, it settles on the nearest page";
    EXPECT_EQ(outerNotices->log,
              (std::vector<std::string>{"will drag", "end drag, decelerate", "will decelerate", "rest"}));
    // Still the single pair from the vertical drag: the sideways drag sent the list no notices.
    EXPECT_EQ(notices->log, (std::vector<std::string>{"will drag", "end drag"}));
}

TEST_F(ScrollViewTest, OnlyAReleaseInMotionDecelerates) {
    // One way to end a flick, and the complete list of notices it must produce. With paging on,
    // even a cancelled touch ends in a deceleration, because the content still has to settle on a
    // page.
    struct Case {
        const char* name;
        bool cancel;
        bool paging;
        std::vector<std::string> notices;
    };
    const std::vector<Case> cases = {
        {"released", false, false, {"will drag", "end drag, decelerate", "will decelerate", "rest"}},
        {"cancelled", true, false, {"will drag", "end drag"}},
        {"paging, released", false, true, {"will drag", "end drag, decelerate", "will decelerate", "rest"}},
        {"paging, cancelled", true, true, {"will drag", "end drag, decelerate", "will decelerate", "rest"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for every case, connected when the scroller is built on the next line.
        notices = std::make_shared<Notices>();
        auto scroller = showScroller({320, 1440});
        scroller->setPagingEnabled(c.paging);
        // The moves of a flick: a sixtieth of a second apart.
        Input::touchDown({160, 400});
        // Five moves of 20 points, ending at y 300, 100 points from the start. At a sixtieth of a
        // second each that is 1200 points a second, so the finger is clearly in motion when it
        // lifts.
        for (float y = 380; y >= 300; y -= 20) {
            advance(1.0 / 60);
            Input::touchMove({160, y});
        }
        // Has to be read before the touch ends, since the content may go on moving afterwards.
        // With paging, 100 points are well short of half a 480 point page: a cancel falls back to
        // 0, while a release turns the page on its speed.
        float atRelease = scroller->contentOffset().y;
        if (c.cancel)
            Input::touchCancel();
        else
            Input::touchUp({160, 300});
        // Long enough for the movement to finish, so that the final "rest" is in the log.
        advance(3);
        EXPECT_EQ(notices->log, c.notices);
        EXPECT_FALSE(scroller->isDecelerating());
        if (c.paging)
            EXPECT_EQ(scroller->contentOffset().y, c.cancel ? 0 : 480) << "a quick release turns the page";
        else if (c.cancel)
            EXPECT_EQ(scroller->contentOffset().y, atRelease);
        else
            EXPECT_GT(scroller->contentOffset().y, atRelease + 100);
        // The cases share one window; this takes the finished scroller out of it before the next
        // one is added at the same place.
        scroller->removeFromSuperview();
    }
}

TEST_F(ScrollViewTest, AnimatedMovesEndOnTheClockWithTheirOwnNotice) {
    auto scroller = showScroller({960, 1440});
    scroller->setContentOffsetAnimated({0, 480}, true);
    // Nine frames at sixty a second are 0.15 s; the extra 0.005 keeps rounding from losing the
    // ninth. Being half way here makes the whole move about 0.3 s long.
    advance(0.155);  // nine frames
    EXPECT_NEAR(scroller->contentOffset().y, 240, 2) << "eased in and out: half way at half time";
    // 0.355 s in all, past the end of the move, so the offset must be exact and the notice sent.
    advance(0.2);
    EXPECT_EQ(scroller->contentOffset(), (Point{0, 480}));
    EXPECT_EQ(notices->log, (std::vector<std::string>{"animation end"}));
    EXPECT_FALSE(scroller->isDecelerating());

    // A paged settle runs the same way, easing out, and ends as a deceleration.
    notices->log.clear();
    scroller->setPagingEnabled(true);
    // 200 points to the left leave x at 200. The nearest page starts at 320, so 120 points remain
    // to settle.
    Input::drag({300, 240}, {100, 240}, 0.2);
    EXPECT_TRUE(scroller->isDecelerating());
    advance(0.155);
    // Easing out covers three quarters of the way in half the time, 1 - 0.5 * 0.5, so x should be
    // near 200 + 90 = 290.
    EXPECT_NEAR(scroller->contentOffset().x, 200 + 120 * 0.75, 2);
    advance(0.2);
    EXPECT_EQ(scroller->contentOffset(), (Point{320, 480}));
    EXPECT_FALSE(scroller->isDecelerating());
    EXPECT_EQ(notices->log, (std::vector<std::string>{"will drag", "end drag, decelerate", "will decelerate", "rest"}));

    // A drag stops a running animation where it is.
    notices->log.clear();
    scroller->setContentOffsetAnimated({0, 0}, true);
    advance(0.1);
    Input::touchDown({160, 240});
    // Read after the touch went down, so it is the place where the animation was caught.
    Point held = scroller->contentOffset();
    Input::touchMove({160, 260});
    // A full second with the finger still: the animation must neither resume nor report its end.
    advance(1);
    // The finger moved down by 20, which takes 20 off the offset; x stays where it was held.
    EXPECT_EQ(scroller->contentOffset(), (Point{held.x, held.y - 20}));
    EXPECT_EQ(notices->log, (std::vector<std::string>{"will drag"}));
    Input::touchUp({160, 260});
}

}  // namespace
}  // namespace platform::ui
