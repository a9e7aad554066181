/*
 * Tests controls, buttons, spinners and progress bars through simulated input and the screen's
 * redraw flag. The touch tests put a view in a shown window, send taps and moves at fixed points,
 * and compare what the registered actions recorded. The indicator tests check state directly on
 * objects outside a window, then check in a window whether a spinner keeps asking for redraws.
 */
#include "platform/ui/Control.h"

#include <functional>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Window.h"
#include "platform/ui/test/UiTestSupport.h"

namespace platform::ui {
namespace {

using tests::UiTest;

class ControlTest : public UiTest {};

// The control covers 0 to 20 on both axes, so (10, 10) hits it and (200, 300) is far outside. Each
// action appends its name, which lets the comparisons check order as well as presence.
TEST_F(ControlTest, TouchUpInsideFiresOnlyForAReleaseOnTheControl) {
    auto window = showWindow();
    auto close = make<Control>(Rect{0, 0, 20, 20});
    window->addSubview(close);
    std::vector<std::string> events;
    close->addTargetActionForControlEvents([&] { events.push_back("down"); }, ControlEventTouchDown);
    close->addTargetActionForControlEvents([&] { events.push_back("up inside"); }, ControlEventTouchUpInside);
    close->addTargetActionForControlEvents([&] { events.push_back("up outside"); }, ControlEventTouchUpOutside);
    close->addTargetActionForControlEvents([&] { events.push_back("cancel"); }, ControlEventTouchCancel);
    EXPECT_EQ(int(ControlEventTouchUpInside), 64);

    Input::tap({10, 10});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up inside"}));
    // Emptied before each gesture, so a comparison sees the events of that gesture alone.
    events.clear();
    Input::touchDown({10, 10});
    EXPECT_TRUE(close->isHighlighted());
    // The touch that began on the control still reports to it after leaving, which is why the
    // release arrives as "up outside" and not as nothing.
    Input::touchMove({200, 300});
    Input::touchUp({200, 300});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up outside"}));
    events.clear();
    Input::touchDown({10, 10});
    Input::touchCancel();
    EXPECT_EQ(events, (std::vector<std::string>{"down", "cancel"}));
    // A cancelled touch must drop the highlight too, or the control would stay lit with no finger
    // on it.
    EXPECT_FALSE(close->isHighlighted());

    close->setEnabled(false);
    events.clear();
    Input::tap({10, 10});
    EXPECT_TRUE(events.empty()) << "a disabled control takes no touches";
}

TEST_F(ControlTest, AButtonIsTappedByItsTitle) {
    auto window = showWindow();
    auto button = Button::buttonWithType(ButtonType::RoundedRect);
    button->setFrame({60, 200, 200, 40});
    button->setTitleForState("Start Download");
    int taps = 0;
    button->addTargetActionForControlEvents([&] { ++taps; }, ControlEventTouchUpInside);
    window->addSubview(button);
    // An assertion that stops the test: if no view with this title could be tapped, the count
    // below would say nothing useful.
    ASSERT_TRUE(Inspector::tapText("Start Download"));
    EXPECT_EQ(taps, 1);
}

TEST_F(ControlTest, IndicatorsKeepTheirState) {
    ActivityIndicatorView spinner(ActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(spinner.frame().size, (Size{37, 37}));
    EXPECT_TRUE(spinner.isHidden()) << "hidden while stopped";
    spinner.startAnimating();
    EXPECT_TRUE(spinner.isAnimating());
    EXPECT_FALSE(spinner.isHidden());
    spinner.stopAnimating();
    EXPECT_TRUE(spinner.isHidden());
    // Changed while stopped, and the spinner must show at once, without another start or stop.
    spinner.setHidesWhenStopped(false);
    EXPECT_FALSE(spinner.isHidden());

    ProgressView bar(ProgressViewStyle::Bar);
    // Progress is held to the range 0 to 1: 1.5 becomes 1 and -1 becomes 0, while 0.002 comes back
    // unrounded.
    for (auto [in, out] : {std::pair{0.002f, 0.002f}, {1.5f, 1.0f}, {-1.0f, 0.0f}}) {
        bar.setProgress(in);
        EXPECT_FLOAT_EQ(bar.progress(), out);
    }
}

// A turning spinner redraws the screen only where it shows: a hidden one, or
// one out of every window, leaves a still screen still.
TEST_F(ControlTest, SpinnerKeepsTheScreenDrawingOnlyWhileItShows) {
    // One row per situation: `change` is applied to a spinner already turning in a window, and
    // `drawing` tells whether it should still ask for redraws afterwards.
    struct Case {
        const char* name;
        std::function<void(Window&, View& box, ActivityIndicatorView&)> change;
        bool drawing;
    } cases[] = {
        {"turning in a window", [](Window&, View&, ActivityIndicatorView&) {}, true},
        {"hidden itself", [](Window&, View&, ActivityIndicatorView& s) { s.setHidden(true); }, false},
        {"hidden through its superview", [](Window&, View& box, ActivityIndicatorView&) { box.setHidden(true); }, false},
        {"in a hidden window", [](Window& w, View&, ActivityIndicatorView&) { w.setHidden(true); }, false},
        {"out of every window", [](Window&, View& box, ActivityIndicatorView&) { box.removeFromSuperview(); }, false},
        {"stopped", [](Window&, View&, ActivityIndicatorView& s) { s.stopAnimating(); }, false},
        {"shown again", [](Window&, View& box, ActivityIndicatorView&) {
             // Hiding must not end the animation for good: once the superview shows again, the
             // spinner has to resume redrawing without a new startAnimating().
             box.setHidden(true);
             box.setHidden(false);
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = showWindow();
        auto box = make<View>(Rect{0, 0, 100, 100});
        window->addSubview(box);
        auto spinner = make<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
        box->addSubview(spinner);
        spinner->startAnimating();
        layOut();
        c.change(*window, *box, *spinner);
        // Cleared after the change, since building the window and changing the views can
        // themselves mark the screen. What is set afterwards comes from the spinner still turning.
        clearScreenNeedsDisplay();
        EXPECT_EQ(screenNeedsDisplay(), c.drawing);
    }
}

}  // namespace
}  // namespace platform::ui
