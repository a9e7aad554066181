#include "platform/toolkit/NavigationUtilities.h"

#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/toolkit/RequestQueue.h"

namespace platform::toolkit {

namespace {
// Holds the requests back until the last running transition has ended.
int gTransitions = 0;
// The run loop's reset drops the delayed calls that would count it down.
[[maybe_unused]] const bool kReset =
    base::ResetRegistry::add(base::ResetLayer::Toolkit, "navigation transitions", [] { gTransitions = 0; });

template <typename Change>
void runWithTransition(ui::NavigationController& navigation, ui::ViewAnimationTransition transition, Change change) {
    ++gTransitions;
    RequestQueue::main().setSuspended(true);
    ui::View::beginAnimations("navigationTransition");
    ui::View::setAnimationDuration(kTransitionDuration);
    ui::View::setAnimationTransitionForView(transition, *navigation.view());
    change();
    ui::View::commitAnimations();
    // On the clock rather than at the animation's end, so that requests come
    // back even when animations are off.
    base::RunLoop::main().performAfter(kTransitionDuration, [] {
        if (--gTransitions <= 0) {
            gTransitions = 0;
            RequestQueue::main().setSuspended(false);
        }
    });
}
}  // namespace

std::shared_ptr<ui::ViewController> previousViewController(const ui::ViewController& controller) {
    auto nav = controller.navigationController();
    if (!nav) return nullptr;
    auto& stack = nav->viewControllers();
    for (size_t i = 1; i < stack.size(); ++i)
        if (stack[i].get() == &controller) return stack[i - 1];
    return nullptr;
}

void pushViewControllerWithTransition(ui::NavigationController& navigation,
                                      const std::shared_ptr<ui::ViewController>& controller,
                                      ui::ViewAnimationTransition transition) {
    if (!controller) return;
    runWithTransition(navigation, transition, [&] { navigation.pushViewControllerAnimated(controller, false); });
}

std::shared_ptr<ui::ViewController> popViewControllerWithTransition(ui::NavigationController& navigation,
                                                                    ui::ViewAnimationTransition transition) {
    std::shared_ptr<ui::ViewController> popped;
    runWithTransition(navigation, transition, [&] { popped = navigation.popViewControllerAnimated(false); });
    return popped;
}

}  // namespace platform::toolkit
