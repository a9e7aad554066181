/*
 * Checks how touches are counted as taps, redirected and numbered. Views that record what they
 * receive fill the two halves of a window, simulated input is sent to screen points, and the
 * records are compared afterwards. Time moves by explicit advances, so the pauses between touches
 * are exact.
 */
#include "platform/ui/Touch.h"

#include "platform/base/ResetRegistry.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/test/TouchLog.h"
#include "platform/ui/test/UiTestSupport.h"

namespace platform::ui {
namespace {

using tests::TouchLog;
using tests::UiTest;

class TouchTest : public UiTest {
protected:
    // Two views filling the left and the right half of a window.
    template <typename T>
    std::pair<std::shared_ptr<T>, std::shared_ptr<T>> showHalves() {
        window = showWindow();
        auto left = make<T>(Rect{0, 0, 160, 480});
        auto right = make<T>(Rect{160, 0, 160, 480});
        window->addSubview(left);
        window->addSubview(right);
        return {left, right};
    }
    std::shared_ptr<Window> window;
};

// Records the tap count of every touch that begins on it.
class TapCounter : public View {
public:
    using View::View;
    void touchesBeganWithEvent(const TouchSet& touches, const Event&) override {
        counts.push_back(touches.front()->tapCount());
    }
    std::vector<int> counts;
};

TEST_F(TouchTest, ATouchCountsAsOneMoreTapSoonAfterAndNearTheLastRelease) {
    auto [left, right] = showHalves<TapCounter>();
    struct Case {
        const char* name;
        Point first;
        bool cancelFirst;
        double pause;
        Point second;
        int count;
    };
    // The first two cases lie about 22 and 20 points apart and count as a second tap; 35 points is
    // too far, and a pause of 0.4 too long. The second case crosses from one view to the other, so
    // the series does not depend on the view.
    const std::vector<Case> cases = {
        {"soon and near", {100, 240}, false, 0.3, {120, 250}, 2},
        {"on the view beside", {150, 240}, false, 0.2, {170, 240}, 2},
        {"too late", {100, 240}, false, 0.4, {100, 240}, 1},
        {"too far", {100, 240}, false, 0.1, {100, 275}, 1},
        {"after a cancelled touch", {100, 240}, true, 0.1, {100, 240}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A pause longer than the limit keeps the previous case from counting towards this one.
        advance(1);
        Input::touchDown(c.first);
        if (c.cancelFirst)
            Input::touchCancel();
        else
            Input::touchUp(c.first);
        advance(c.pause);
        // Drops the first touch's count, so only the second touch is compared.
        left->counts.clear();
        right->counts.clear();
        Input::tap(c.second);
        auto& seen = c.second.x < 160 ? left->counts : right->counts;
        EXPECT_EQ(seen, std::vector<int>{c.count});
    }

    advance(1);
    left->counts.clear();
    // The count goes on past two while the taps stay close in time and place.
    for (int i = 0; i < 3; ++i) Input::tap({80, 80});
    EXPECT_EQ(left->counts, (std::vector<int>{1, 2, 3}));
    // The series belongs to the application and goes with its reset.
    base::ResetRegistry::resetLayer(base::ResetLayer::Ui);
    window = showWindow();
    window->addSubview(left);
    // Without the reset, a tap here at once would have counted as the fourth.
    left->counts.clear();
    Input::tap({80, 80});
    EXPECT_EQ(left->counts, std::vector<int>{1});
}

TEST_F(TouchTest, ARedirectedTouchIsCancelledWhereItWasAndGoesOnWhereItIsSent) {
    auto [from, to] = showHalves<TouchLog>();
    Input::touchDown({80, 80});
    Application::shared().redirectTouch(0, to);
    // The point still lies over the left view, yet the touch goes to the new one: after the
    // redirect, location no longer decides.
    Input::touchMove({90, 90});
    Input::touchUp({90, 90});
    EXPECT_EQ(from->log, (std::vector<std::string>{"began", "cancelled"}));
    // The new view gets a began of its own, so its phases form a complete sequence.
    EXPECT_EQ(to->log, (std::vector<std::string>{"began", "moved", "ended"}));
}

// Records the touch sequence of its hit tests and of every phase it is given.
class SequenceLog : public View {
public:
    using View::View;
    std::shared_ptr<View> hitTestWithEvent(Point p, const Event* event) override {
        auto hit = View::hitTestWithEvent(p, event);
        // Records only hits that come with an event, since a miss or a test without an event has
        // no sequence to compare.
        if (hit && event) hitTests.push_back(event->touchSequence);
        return hit;
    }
    void touchesBeganWithEvent(const TouchSet&, const Event& e) override { phases.push_back(e.touchSequence); }
    void touchesMovedWithEvent(const TouchSet&, const Event& e) override { phases.push_back(e.touchSequence); }
    void touchesEndedWithEvent(const TouchSet&, const Event& e) override { phases.push_back(e.touchSequence); }
    void touchesCancelledWithEvent(const TouchSet&, const Event& e) override { phases.push_back(e.touchSequence); }
    std::vector<std::uint64_t> hitTests, phases;
};

TEST_F(TouchTest, EveryPhaseOfOneTouchCarriesItsHitTestsSequenceAndTheNextTouchANewOne) {
    auto [left, right] = showHalves<SequenceLog>();
    Input::touchDown({80, 80});
    Input::touchMove({90, 90});
    Input::touchUp({90, 90});
    // A second tap at the same moment and place is still another sequence.
    Input::tap({90, 90});
    // One hit test for each touch-down; the move and the lifts cause none.
    ASSERT_EQ(left->hitTests.size(), 2u);
    // Three phases from the first touch, began, moved and ended, and two from the tap.
    ASSERT_EQ(left->phases.size(), 5u);
    std::uint64_t first = left->hitTests[0], second = left->hitTests[1];
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(left->phases, (std::vector<std::uint64_t>{first, first, first, second, second}));
}

}  // namespace
}  // namespace platform::ui
