#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

class ScrollView;

// Optional notices of a scroll view.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool /*decelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

// A view whose content (subviews, in content coordinates) is larger than its
// bounds and moves under a finger: the bounds' origin is the content offset.
// The view watches the touches that begin inside it; one that moves more
// than a few points becomes its drag (the view that had it gets a cancel); a
// release with speed decelerates on the run loop's clock; with paging it
// settles on a multiple of the bounds.
class ScrollView : public View {
public:
    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;
    std::string className() const override { return "ScrollView"; }

    Size contentSize() const { return _contentSize; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    // Animated: moves there over 0.3 s, then scrollViewDidEndScrollingAnimation.
    void setContentOffsetAnimated(Point offset, bool animated);
    // The largest offset the content allows (never negative).
    Point maximumContentOffset() const;

    bool isScrollEnabled() const { return _scrollEnabled; }
    void setScrollEnabled(bool enabled) { _scrollEnabled = enabled; }
    void setPagingEnabled(bool paging) { _paging = paging; }
    bool isDragging() const { return _dragging; }
    bool isDecelerating() const { return _decelerating; }

    void setDelegate(WeakRef<ScrollViewDelegate> delegate) { _delegate = std::move(delegate); }

    // Whether a touch that began inside this view and moved by `delta`
    // turns into a drag.
    virtual bool shouldBeginDrag(Point delta) const;

    // The drag: a touch taken over arrives here from its began to its end.
    // Other touches climb to the superview as on any view.
    bool watchTouch(const TouchRef& touch) override;
    void touchesBeganWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesMovedWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesEndedWithEvent(const TouchSet& touches, const Event& event) override;
    void touchesCancelledWithEvent(const TouchSet& touches, const Event& event) override;

protected:
    // Called after every change of the offset.
    virtual void contentOffsetChanged() {}
    // Whether the touches hold the one this view drags with: a subclass that
    // handles touches itself hands those to ScrollView's handlers.
    bool isDragTouch(const TouchSet& touches) const;

private:
    // A touch inside the view: where it began on the screen and its latest
    // positions with their times, for the speed at release.
    struct TouchTrack {
        std::weak_ptr<Touch> touch;
        Point start;
        std::vector<std::pair<double, Point>> samples;
    };
    TouchTrack* trackOf(const TouchRef& touch);
    void forget(const TouchRef& touch);
    Point clamp(Point p) const;
    void applyOffset(Point p);
    // Moves the offset to `target` in the animated-scroll time; `arrived`
    // runs once it is there.
    void animateOffset(Point target, AnimationCurve curve, void (*arrived)(ScrollView&));
    void startDeceleration(Point velocity);
    void stopMotion();
    void beginDrag(Point screenPoint);
    void dragTo(Point screenPoint);
    // The release, with the finger's speed in points per second.
    void endDrag(Point velocity);
    Size _contentSize;
    bool _scrollEnabled = true;
    bool _paging = false;
    bool _dragging = false;
    bool _decelerating = false;
    Point _dragStartOffset;
    Point _dragStartTouch;
    Point _velocity;
    std::vector<TouchTrack> _tracks;
    std::weak_ptr<Touch> _dragTouch;
    std::shared_ptr<void> _motion;  // the running deceleration or animation
    WeakRef<ScrollViewDelegate> _delegate;
};

}  // namespace platform::ui
