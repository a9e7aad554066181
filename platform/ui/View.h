#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Make.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/UITypes.h"

namespace platform::graphics {
class DrawingContext;
}

namespace platform::ui {

// Animation curves of view animations.
enum class AnimationCurve : int { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

// Whole-view transitions of a view animation; curl up 3, curl down 4.
enum class ViewAnimationTransition : int { None = 0, FlipFromLeft = 1, FlipFromRight = 2, CurlUp = 3, CurlDown = 4 };

// A view animation that has been committed: what tests and the inspector see.
struct AnimationInfo {
    std::uint64_t id = 0;
    std::string name;  // the animation's name given at begin, if any
    double duration = 0;
    double delay = 0;
    double beginTime = 0;  // monotonic seconds when it started moving
    AnimationCurve curve = AnimationCurve::EaseInOut;
    std::vector<std::string> properties;  // "frame", "alpha", "backgroundColor" with the view's class
    bool hasDelegate = false;
    ViewAnimationTransition transition = ViewAnimationTransition::None;
    std::string transitionView;  // class name of the view the transition runs on
    bool finished = false;
};

// A rectangular area of the screen with ordered subviews, drawn back to front
// (the last subview is topmost). A view owns its subviews; its superview is a
// weak link. Everything here runs on the main thread.
class View : public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    // Runs once a shared pointer owns the view (make<T>): a view adds the
    // subviews its constructor made here, since until then none could
    // reach it as its superview.
    virtual void didInit() {}

    // For people and tests reading a view tree.
    virtual std::string className() const { return "View"; }

    // Geometry. The frame is in the superview's coordinates; the bounds'
    // origin is where the view's own coordinates start (a scrolled content
    // offset). setFrame is overridable; View::setFrame stays callable.
    Rect frame() const { return _frame; }
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return {_boundsOrigin, _frame.size}; }
    void setBounds(const Rect& bounds);
    Point center() const { return {_frame.midX(), _frame.midY()}; }
    void setCenter(Point center);

    // Appearance.
    float alpha() const { return _alpha; }
    void setAlpha(float alpha);
    bool isHidden() const { return _hidden; }
    virtual void setHidden(bool hidden);
    // None means no background is drawn (as clear).
    const std::optional<Color>& backgroundColor() const { return _backgroundColor; }
    virtual void setBackgroundColor(std::optional<Color> color);
    bool clipsToBounds() const { return _clipsToBounds; }
    void setClipsToBounds(bool clips);
    bool isUserInteractionEnabled() const { return _userInteraction; }
    void setUserInteractionEnabled(bool enabled) { _userInteraction = enabled; }
    void setMultipleTouchEnabled(bool enabled) { _multipleTouch = enabled; }
    int tag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    unsigned autoresizingMask() const { return _autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { _autoresizingMask = mask; }
    void setAutoresizesSubviews(bool on) { _autoresizesSubviews = on; }

    // Hierarchy. Adding a view takes it out of its previous superview first.
    std::shared_ptr<View> superview() const;
    const std::vector<std::shared_ptr<View>>& subviews() const { return _subviews; }
    virtual void addSubview(std::shared_ptr<View> view);
    void insertSubviewAtIndex(std::shared_ptr<View> view, int index);
    void insertSubviewBelowSubview(std::shared_ptr<View> view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    bool isDescendantOfView(const View* view) const;
    // This view or the first descendant (depth first) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);
    // The window this view is in, none when it is in no window.
    std::shared_ptr<Window> window() const;
    // Hooks after the view moved.
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}

    // Layout: layoutSubviews runs before the view is drawn, once per request,
    // from the run loop's turn or when the renderer asks.
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size size);
    void sizeToFit();

    // Drawing: drawRect draws the view's own content into the current context
    // (graphics::DrawingContext::current()), in the view's coordinates.
    void setNeedsDisplay();
    virtual void drawRect(const Rect& rect);

    // Hit testing: the deepest visible, interactive subview containing the
    // point (in this view's coordinates); hidden views, views with alpha
    // below 0.01 and views with interaction off are skipped.
    virtual std::shared_ptr<View> hitTestWithEvent(Point point, const Event* event);
    virtual bool pointInsideWithEvent(Point point, const Event* event);

    // Touches reach the hit-test view; the default hands them to the superview.
    virtual void touchesBeganWithEvent(const TouchSet& touches, const Event& event);
    virtual void touchesMovedWithEvent(const TouchSet& touches, const Event& event);
    virtual void touchesEndedWithEvent(const TouchSet& touches, const Event& event);
    virtual void touchesCancelledWithEvent(const TouchSet& touches, const Event& event);
    // Every phase of a touch that began on this view or inside it comes here
    // first, from the touch's view outwards, until a view takes the touch
    // over by answering true to a move: the view that had it gets a cancel,
    // and the one that took it gets a began and the rest of the touch (a
    // scroll view starting a drag). The default only watches.
    virtual bool watchTouch(const TouchRef& touch);
    // Motions reach the key window; the default hands them to the superview.
    virtual void motionBeganWithEvent(MotionType motion, const Event& event);
    virtual void motionEndedWithEvent(MotionType motion, const Event& event);

    // Coordinates between views (none: the screen).
    Point convertPointToView(Point point, const View* view) const;
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    // The frame in screen coordinates.
    Rect screenFrame() const { return convertRectToView(bounds(), nullptr); }

    Layer& layer() { return *_layer; }
    const Layer& layer() const { return *_layer; }

    // Values on screen now: the model values, or the running animation's
    // in-between values.
    Rect presentationFrame() const;
    float presentationAlpha() const;
    std::optional<Color> presentationBackgroundColor() const;

    // The controller whose root view this is.
    std::shared_ptr<ViewController> viewController() const;

    // Text this view shows, for the inspector (labels, buttons, cells).
    virtual std::string visibleText() const { return {}; }

    // Order among siblings and sublayers; raised by adding and bringing to front.
    std::uint64_t zOrder() const { return _zOrder; }

    // --- View animations -------------------------------------------------
    // Property changes between begin and commit take their model value at
    // once; what is drawn moves from the old value to the new one over the
    // duration. The did-stop action runs when the animation ends, on the
    // run loop's clock, unless a delegate was set and is gone by then.
    static void beginAnimations(const std::string& name = {});
    static void setAnimationDuration(double seconds);
    static void setAnimationCurve(AnimationCurve curve);
    static void setAnimationDelegate(WeakRef<const void> delegate);
    static void setAnimationDidStopAction(std::function<void()> action);
    static void setAnimationTransitionForView(ViewAnimationTransition transition, View& view, bool cache = true);
    static void commitAnimations();
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    // Block form: the changes run at once inside an animation of the duration;
    // completion gets true when the animation ran to its end.
    static void animateWithDuration(double seconds, const std::function<void()>& changes,
                                    std::function<void(bool)> completion = {});
    // Animations committed and not yet over.
    static std::vector<AnimationInfo> runningAnimations();
    // The animations committed since the last reset, for tests: the latest
    // few hundred at least.
    static std::vector<AnimationInfo> committedAnimations();
    // Ends every running animation now: presentation takes model values and
    // did-stop actions run.
    static void finishAllAnimations();

protected:
    // Hooks for subclasses that need to know when their bounds change size.
    virtual void boundsSizeChanged(Size oldSize);

private:
    friend class Layer;
    friend class ViewController;
    // The controller whose root view this is sets and clears itself.
    void _setViewController(ViewController* vc);
    void _clearViewController();
    // The next place on top of the z order (layers raised with their view).
    std::uint64_t _nextZ();
    // The view or one of its superviews moved between windows.
    virtual void _windowChanged(Window* oldWindow, Window* newWindow);
    void setFrameInternal(const Rect& frame, bool animatable);
    void resizeSubviews(Size oldSize);
    void notifyWindowChange(Window* oldWindow, Window* newWindow);
    std::shared_ptr<Window> findWindow() const;

    Rect _frame;
    Point _boundsOrigin;
    float _alpha = 1;
    bool _hidden = false;
    std::optional<Color> _backgroundColor;
    bool _clipsToBounds = false;
    bool _userInteraction = true;
    bool _multipleTouch = false;
    int _tag = 0;
    unsigned _autoresizingMask = 0;
    bool _autoresizesSubviews = true;
    bool _needsLayout = true;
    std::weak_ptr<View> _superview;
    std::vector<std::shared_ptr<View>> _subviews;
    std::shared_ptr<Layer> _layer;
    // Set and cleared by the controller, which outlives the link.
    ViewController* _viewController = nullptr;
    std::uint64_t _zOrder = 0;
};

using ViewRef = std::shared_ptr<View>;

// Makes a view or a controller of type T with `args`, then runs its didInit().
using base::make;

// Marks the screen as changed so that a window host redraws; running
// animations and turning spinners count as changes too.
void setScreenNeedsDisplay();
bool screenNeedsDisplay();
void clearScreenNeedsDisplay();

}  // namespace platform::ui
