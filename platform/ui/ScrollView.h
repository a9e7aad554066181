#pragma once
#include <cstdint>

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
// A touch that moves more than a few points becomes a drag of the scroll view
// (the view that had it gets a cancel); a release with speed decelerates on
// the run loop's clock; with paging it settles on a multiple of the bounds.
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
    bool isPagingEnabled() const { return _paging; }
    void setPagingEnabled(bool paging) { _paging = paging; }
    bool isDragging() const { return _dragging; }
    bool isDecelerating() const { return _decelerating; }

    void setDelegate(WeakRef<ScrollViewDelegate> delegate) { _delegate = std::move(delegate); }
    std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return _delegate.lock(); }

    // Whether a touch that began inside this view and moved by `delta`
    // turns into a drag.
    virtual bool shouldBeginDrag(Point delta) const;

    // A drag taken over from a touch (the application's dispatcher calls
    // these once the finger moved far enough): start, each move, the release
    // with the finger's speed in points per second.
    void _beginDrag(Point screenPoint);
    void _dragTo(Point screenPoint);
    void _endDrag(Point velocity);

protected:
    // Called after every change of the offset.
    virtual void contentOffsetChanged() {}

private:
    Point clamp(Point p) const;
    void applyOffset(Point p);
    void startDeceleration(Point velocity);
    void stopMotion();
    Size _contentSize;
    bool _scrollEnabled = true;
    bool _paging = false;
    bool _dragging = false;
    bool _decelerating = false;
    Point _dragStartOffset;
    Point _dragStartTouch;
    Point _lastTouch;
    double _lastTouchTime = 0;
    Point _velocity;
    std::shared_ptr<void> _motion;  // the running deceleration or animation
    WeakRef<ScrollViewDelegate> _delegate;
};

}  // namespace platform::ui
