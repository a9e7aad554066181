/*
 * Checks view animations and layer transitions against a test clock that moves only through
 * advance(). The tests compare the model value, which changes at once, with the value on screen,
 * and count callbacks to show when and how often they run. Others look at the records of committed
 * animations and added transitions. Linear curves are used where an exact halfway value is
 * expected.
 */
#include "platform/ui/test/UiTestSupport.h"
#include "platform/ui/View.h"

namespace platform::ui {
namespace {

using tests::UiTest;

class AnimationTest : public UiTest {};

TEST_F(AnimationTest, ModelValuesChangeAtOncePresentationFollowsTheClock) {
    auto v = make<View>(Rect{0, 0, 100, 100});
    int stops = 0;
    // Kept in a local for the whole test, because the animation holds its delegate weakly.
    auto owner = std::make_shared<int>(0);
    View::beginAnimations("bars");
    View::setAnimationDuration(0.3);
    View::setAnimationCurve(AnimationCurve::Linear);
    View::setAnimationDelegate(owner);
    View::setAnimationDidStopAction([&] { ++stops; });
    v->setAlpha(0);
    v->setFrame({100, 0, 100, 100});
    View::commitAnimations();

    EXPECT_EQ(v->alpha(), 0) << "the model value is there at once";
    EXPECT_EQ(v->frame().x(), 100);
    EXPECT_FLOAT_EQ(v->presentationAlpha(), 1);
    auto running = View::runningAnimations();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].name, "bars");
    EXPECT_DOUBLE_EQ(running[0].duration, 0.3);
    EXPECT_TRUE(running[0].hasDelegate);
    // In the order the properties were first changed, alpha before frame.
    EXPECT_EQ(running[0].properties, (std::vector<std::string>{"View.alpha", "View.frame"}));

    // Half of 0.3 seconds on a linear curve: alpha from 1 to 0 is at 0.5, x from 0 to 100 at 50.
    advance(0.15);
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 1e-4);
    EXPECT_NEAR(v->presentationFrame().x(), 50, 1e-3);
    EXPECT_EQ(stops, 0);
    // This makes 0.299 seconds, just short of the end.
    advance(0.149);
    EXPECT_EQ(stops, 0) << "not before the duration";
    advance(0.001);
    EXPECT_EQ(stops, 1) << "did-stop at the end of the duration";
    EXPECT_EQ(v->presentationAlpha(), 0);
    EXPECT_TRUE(View::runningAnimations().empty());
}

TEST_F(AnimationTest, DidStopIsDroppedWhenTheDelegateIsGone) {
    auto v = make<View>();
    int stops = 0;
    {
        // Dies with this scope, before the 0.5 seconds are over, so the action finds its delegate
        // gone.
        auto owner = std::make_shared<int>(0);
        View::beginAnimations();
        View::setAnimationDuration(0.5);
        View::setAnimationDelegate(owner);
        View::setAnimationDidStopAction([&] { ++stops; });
        v->setAlpha(0.5f);
        View::commitAnimations();
    }
    advance(1);
    EXPECT_EQ(stops, 0);
}

TEST_F(AnimationTest, BlockAnimationsEndWithTheirCompletion) {
    auto v = make<View>(Rect{0, 480, 320, 480});
    // Holds the time of each completion, or -1 for an unfinished one. Comparing the whole list
    // also shows that it ran exactly once.
    std::vector<double> done;
    View::animateWithDuration(1.0, [&] { v->setFrame({0, 0, 320, 480}); },
                              [&](bool finished) { done.push_back(finished ? base::Clock::monotonicSeconds() : -1); });
    EXPECT_EQ(v->frame().y(), 0);
    advance(0.5);
    // No curve is set, so only the bounds are checked, not an exact position.
    EXPECT_GT(v->presentationFrame().y(), 0);
    EXPECT_LT(v->presentationFrame().y(), 480);
    advance(0.5);
    EXPECT_EQ(done, (std::vector<double>{1.0}));
    EXPECT_EQ(v->presentationFrame().y(), 0);
}

TEST_F(AnimationTest, SettingAValueOutsideAnAnimationStopsItsMovement) {
    auto v = make<View>();
    View::beginAnimations();
    View::setAnimationDuration(1);
    v->setAlpha(0);
    View::commitAnimations();
    advance(0.25);
    // Outside a block this drops the running movement, so the screen shows 1 at once instead of a
    // value still easing towards it.
    v->setAlpha(1);
    EXPECT_EQ(v->presentationAlpha(), 1);
}

TEST_F(AnimationTest, AnAnimationStartsFromWhatIsOnScreen) {
    auto v = make<View>();
    View::beginAnimations();
    View::setAnimationDuration(1);
    View::setAnimationCurve(AnimationCurve::Linear);
    v->setAlpha(0);
    View::commitAnimations();
    advance(0.5);
    // At this point the model alpha is 0 while the screen shows 0.5. The second animation must
    // start from the 0.5.
    View::beginAnimations();
    View::setAnimationDuration(1);
    View::setAnimationCurve(AnimationCurve::Linear);
    v->setAlpha(1);
    View::commitAnimations();
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 1e-4) << "no jump back to the old model value";
    advance(0.5);
    // Halfway from 0.5 to 1.
    EXPECT_NEAR(v->presentationAlpha(), 0.75, 1e-4);
}

TEST_F(AnimationTest, FinishAllRunsEveryDidStopNow) {
    auto v = make<View>();
    int stops = 0;
    View::beginAnimations();
    View::setAnimationDuration(10);
    View::setAnimationDidStopAction([&] { ++stops; });
    v->setAlpha(0);
    View::commitAnimations();
    View::finishAllAnimations();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(v->presentationAlpha(), 0);
    // Goes past the 10 seconds at which the timer would have fired, to show that finishing early
    // also stopped it.
    advance(11);
    EXPECT_EQ(stops, 1) << "once only";
}

TEST_F(AnimationTest, LayerTransitionsKeepTypeSubtypeDurationAndTiming) {
    auto v = make<View>(Rect{0, 0, 320, 50});
    Transition t;
    t.duration = 0.75;
    t.timingFunction = kTimingEaseInEaseOut;
    v->layer().addAnimation(t);
    // Leaves duration and timing at their defaults, as only type and subtype are checked for this
    // one.
    Transition push;
    push.type = kTransitionPush;
    push.subtype = kTransitionFromRight;
    v->layer().addAnimation(push);
    auto added = v->layer().addedAnimations();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].transition.type, "fade") << "fade by default";
    EXPECT_EQ(added[0].transition.subtype, "");
    EXPECT_DOUBLE_EQ(added[0].transition.duration, 0.75);
    EXPECT_EQ(added[0].transition.timingFunction, "easeInEaseOut");
    EXPECT_EQ(added[1].transition.type, "push");
    EXPECT_EQ(added[1].transition.subtype, "fromRight");
    v->layer().removeAllAnimations();
    EXPECT_TRUE(v->layer().animations().empty());
    EXPECT_EQ(v->layer().addedAnimations().size(), 2u) << "the record of what was added stays";
}

// Guards against lists that grow without end when a program runs for a long time.
TEST_F(AnimationTest, ALongRunKeepsOnlyWhatIsLiveAndTheLatestRecords) {
    auto v = make<View>(Rect{0, 0, 10, 10});
    constexpr int kChanges = 2000;
    // A screen change every second, each with a transition and a view animation.
    for (int i = 0; i < kChanges; ++i) {
        Transition push;
        push.type = kTransitionPush;
        push.duration = 0.5;
        v->layer().addAnimation(push);
        View::beginAnimations(std::to_string(i));
        View::setAnimationDuration(0.3);
        // Alternates between 0 and 1, so each round really changes the alpha, starting from the
        // initial 1.
        v->setAlpha(float(i % 2));
        View::commitAnimations();
        // Longer than both durations, so nothing overlaps from one round to the next.
        advance(1);
    }
    // The last transition has ended too, but stays until another is added.
    EXPECT_EQ(v->layer().animations().size(), 1u) << "the ended transitions went as new ones came";
    auto added = v->layer().addedAnimations();
    // The bounds are loose on purpose: they show that the records are trimmed yet still useful,
    // without fixing the exact limits.
    EXPECT_LT(added.size(), std::size_t(kChanges / 10));
    EXPECT_GE(added.size(), 8u);
    auto committed = View::committedAnimations();
    EXPECT_LT(committed.size(), std::size_t(kChanges / 2));
    EXPECT_GE(committed.size(), 100u);
    EXPECT_EQ(committed.back().name, std::to_string(kChanges - 1)) << "the latest is kept";
    EXPECT_TRUE(committed.back().finished);
    // Ids rise by one with each commit, so last minus first plus one equals the size only when
    // none is missing between them.
    EXPECT_EQ(committed.back().id - committed.front().id + 1, committed.size()) << "and those before it, in order";

    // A transition still running when the next comes stays.
    Transition slow;
    slow.duration = 5;
    v->layer().addAnimation(slow);
    advance(1);
    v->layer().addAnimation(Transition{});
    // Adding the slow one removed the ended push. After 1 of its 5 seconds it is still running,
    // which leaves it and the new one.
    EXPECT_EQ(v->layer().animations().size(), 2u);
}

TEST_F(AnimationTest, ViewTransitionsAreRecordedWithTheirView) {
    auto v = make<View>(Rect{0, 0, 320, 480});
    View::beginAnimations();
    // No property changes in this block; the transition alone is enough for a record.
    View::setAnimationDuration(0.7);
    View::setAnimationTransitionForView(ViewAnimationTransition::CurlDown, *v);
    View::commitAnimations();
    auto all = View::committedAnimations();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].transition, ViewAnimationTransition::CurlDown);
    // Fixes the number behind the name, so reordering the enum fails here.
    EXPECT_EQ(int(all[0].transition), 4);
    EXPECT_EQ(all[0].transitionView, "View");
    ASSERT_EQ(v->layer().runningAnimations().size(), 1u);
    EXPECT_EQ(v->layer().runningAnimations()[0].transition.type, "curlDown");
    // Ends exactly at the duration; at 0.7 it no longer counts as running.
    advance(0.7);
    EXPECT_TRUE(v->layer().runningAnimations().empty());
}

}  // namespace
}  // namespace platform::ui
