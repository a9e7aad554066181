#pragma once
#include <memory>

#include "platform/ui/NavigationController.h"

namespace platform::toolkit {

// Seconds of a push or pop with a view transition.
inline constexpr double kTransitionDuration = 0.7;

// The screen just below `controller` on its navigation stack; none at the bottom.
std::shared_ptr<ui::ViewController> previousViewController(const ui::ViewController& controller);

// A push or pop without the slide, the transition (curl up 3, curl down 4)
// running on the navigation view for 0.7 s instead; the toolkit's image
// requests are held back meanwhile.
void pushViewControllerWithTransition(ui::NavigationController& navigation,
                                      const std::shared_ptr<ui::ViewController>& controller,
                                      ui::ViewAnimationTransition transition);
std::shared_ptr<ui::ViewController> popViewControllerWithTransition(ui::NavigationController& navigation,
                                                                    ui::ViewAnimationTransition transition);

}  // namespace platform::toolkit
