#pragma once
// Shared by the layer's own sources; not for other layers.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/UITypes.h"
#include "platform/ui/View.h"

namespace platform::ui::detail {

double now();  // monotonic seconds

enum class Property { Frame, Alpha, Background };

// The view animation engine: records property changes made inside an open
// animation and answers presentation values.
struct AnimationEngine {
    static bool isOpen();
    // A property is about to change from `from` (its value on screen now).
    static void propertyChanging(View& view, Property property, const Rect& fromFrame, float fromAlpha,
                                 const std::optional<Color>& fromColor);
    // A property changed outside any animation: a running animation of it stops.
    static void propertySetDirectly(View& view, Property property);
    static std::optional<Rect> presentationFrame(const View& view);
    static std::optional<float> presentationAlpha(const View& view);
    static std::optional<std::optional<Color>> presentationBackground(const View& view);
    static void viewGone(const View* view);
    static bool anyRunning();
    static void reset();
};

// Whether a spinner turns where it shows (in a window, nothing above it
// hidden), which keeps the screen changing.
bool anySpinnerTurning();

// The run loop dropped its posted work (a reset): the next layout request
// wakes it again.
void forgetLayoutWakeup();

// Property changes inside its scope are not animated, even inside an open
// view animation (a container placing the views it swaps in).
struct NoAnimations {
    bool was;
    NoAnimations() : was(View::areAnimationsEnabled()) { View::setAnimationsEnabled(false); }
    ~NoAnimations() { View::setAnimationsEnabled(was); }
    NoAnimations(const NoAnimations&) = delete;
    NoAnimations& operator=(const NoAnimations&) = delete;
};

// Eased progress 0..1 for a curve.
double ease(AnimationCurve curve, double t);
double easeNamed(const std::string& timing, double t);

// Visits every live view tree root: visible windows back to front, then the
// alert window.
std::vector<std::shared_ptr<Window>> screenWindows();

// The frame of a view on screen using presentation values.
Rect presentationScreenFrame(const View& view);

}  // namespace platform::ui::detail
