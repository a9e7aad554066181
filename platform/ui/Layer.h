#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UITypes.h"

namespace platform::ui {

// Transition types and subtypes, as texts.
inline constexpr const char* kTransitionFade = "fade";
inline constexpr const char* kTransitionMoveIn = "moveIn";
inline constexpr const char* kTransitionPush = "push";
inline constexpr const char* kTransitionReveal = "reveal";
inline constexpr const char* kTransitionFromRight = "fromRight";
inline constexpr const char* kTransitionFromLeft = "fromLeft";
inline constexpr const char* kTransitionFromTop = "fromTop";
inline constexpr const char* kTransitionFromBottom = "fromBottom";

// Timing function names.
inline constexpr const char* kTimingLinear = "linear";
inline constexpr const char* kTimingEaseIn = "easeIn";
inline constexpr const char* kTimingEaseOut = "easeOut";
inline constexpr const char* kTimingEaseInEaseOut = "easeInEaseOut";
inline constexpr const char* kTimingDefault = "default";

// A layer transition: the layer's content changes from what it showed when
// the transition was added to what it shows now, over `duration` seconds.
struct Transition {
    std::string type = kTransitionFade;
    std::string subtype;  // empty: none
    double duration = 0.25;
    std::string timingFunction = kTimingDefault;
};

// What a layer animation looks like once added: the transition and when it
// started, on the run loop's clock.
struct LayerAnimation {
    Transition transition;
    std::string key;
    double beginTime = 0;  // monotonic seconds
    bool isRunningAt(double now) const { return now < beginTime + transition.duration; }
};

// The drawing surface behind a view, and free-standing sublayers on it (a
// rounded, translucent square behind a spinner). A view's own layer mirrors
// nothing of the view's frame or colour; it adds a corner radius, sublayers
// and transitions.
class Layer : public std::enable_shared_from_this<Layer> {
public:
    Layer() = default;
    virtual ~Layer() = default;

    // Only for sublayers; a view's layer uses its view's frame.
    Rect frame() const { return _frame; }
    void setFrame(const Rect& frame);
    std::optional<Color> backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(std::optional<Color> color);
    float cornerRadius() const { return _cornerRadius; }
    void setCornerRadius(float radius);
    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden);
    float opacity() const { return _opacity; }

    // Sublayers lie above the view's content and above subviews added before
    // them, below subviews added after them.
    void addSublayer(std::shared_ptr<Layer> layer);
    void removeFromSuperlayer();
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return _sublayers; }

    // Transitions; adding one captures what the layer shows at that moment.
    void addAnimation(const Transition& transition, const std::string& key = {});
    void removeAllAnimations();
    void removeAnimationForKey(const std::string& key);
    // The animations added and not removed: those running, and those that
    // ended until the next one is added.
    const std::vector<LayerAnimation>& animations() const { return _animations; }
    // Those still running now.
    std::vector<LayerAnimation> runningAnimations() const;
    // The animations added to this layer, also removed ones, for tests: the
    // latest few dozen at least.
    const std::vector<LayerAnimation>& addedAnimations() const { return _added; }

    // The view this layer belongs to, if any.
    View* view() const { return _view; }

    // Order among the view's subviews (see addSublayer).
    std::uint64_t zOrder() const { return _zOrder; }

    // A picture of the content when the running transition began; the
    // renderer blends it away.
    std::shared_ptr<const graphics::Image> transitionSnapshot() const { return _snapshot; }

private:
    friend class View;
    Rect _frame;
    std::optional<Color> _backgroundColor;
    float _cornerRadius = 0;
    bool _hidden = false;
    float _opacity = 1;
    std::vector<std::shared_ptr<Layer>> _sublayers;
    Layer* _superlayer = nullptr;
    View* _view = nullptr;
    std::uint64_t _zOrder = 0;
    std::vector<LayerAnimation> _animations;
    std::vector<LayerAnimation> _added;
    std::shared_ptr<const graphics::Image> _snapshot;
};

}  // namespace platform::ui
