/*
 * Scrolls by moving the origin of the view's bounds, which is the content offset; changes pass
 * through applyOffset, which tells the subclass and then the delegate. A touch is first only
 * watched; once it has moved far enough it is claimed, and the touch handlers turn it into
 * beginDrag, dragTo and endDrag. The release then stops at once, settles on a page or decelerates.
 * Animated scrolls and deceleration run on a repeating timer kept in _motion, and a new drag or a
 * newly set offset stops that timer first.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/RunLoop.h"
#include "platform/ui/Internal.h"

namespace platform::ui {

namespace {
// Both the timer's interval and the time step of one deceleration tick, so the two must stay the
// same value.
constexpr double kFrame = 1.0 / 60;
constexpr float kDragThreshold = 10;
// Also the time a paged view takes to settle after a release.
constexpr double kAnimatedScrollDuration = 0.3;
// Share of the speed kept per second of deceleration.
constexpr double kDecelerationPerSecond = 0.05;
// Positions of a touch kept for its speed at release.
constexpr std::size_t kTouchSamples = 8;

using Sample = std::pair<double, Point>;

// Speed over the last moves (a twentieth of a second or so).
Point velocityOf(const std::vector<Sample>& samples) {
    // Walks back from the newest sample to the first one at least 15 ms older, since a shorter gap
    // would blow up small jitters. With y 100, 95 and 90 at 0, 10 and 20 ms, the middle sample is
    // skipped and the result is -10 / 0.02 = -500 points per second. Without a sample old enough
    // the speed is zero.
    if (samples.empty()) return {0, 0};
    auto& last = samples.back();
    for (auto r = samples.rbegin() + 1; r != samples.rend(); ++r) {
        double dt = last.first - r->first;
        if (dt >= 0.015) return {float((last.second.x - r->second.x) / dt), float((last.second.y - r->second.y) / dt)};
    }
    return {0, 0};
}

void addSample(std::vector<Sample>& samples, const Touch& touch) {
    samples.push_back({touch.timestamp(), touch.screenLocation()});
    // Drops the oldest, so the samples stay in time order with the newest last, as velocityOf
    // expects.
    if (samples.size() > kTouchSamples) samples.erase(samples.begin());
}

// The header keeps the timer as a void pointer and so does not need the run loop's header. The
// cast holds as long as nothing but a base::Timer is stored in _motion.
std::shared_ptr<base::Timer> timerOf(const std::shared_ptr<void>& p) { return std::static_pointer_cast<base::Timer>(p); }
}  // namespace

ScrollView::ScrollView() : ScrollView(Rect{}) {}

// The content is larger than the bounds, so without clipping it would be drawn outside the view.
ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

ScrollView::~ScrollView() {
    if (_motion) timerOf(_motion)->invalidate();
}

// Changes the range but not the offset; an offset beyond the new maximum stays until a drag or a
// later motion clamps it.
void ScrollView::setContentSize(Size size) {
    _contentSize = size;
    setScreenNeedsDisplay();
}

Point ScrollView::maximumContentOffset() const {
    Rect b = bounds();
    // Content smaller than the bounds gives 0 and not a negative number. clamp relies on this,
    // because std::clamp needs its lower limit not to exceed the upper one.
    return {std::max(0.0f, _contentSize.width - b.width()), std::max(0.0f, _contentSize.height - b.height())};
}

Point ScrollView::clamp(Point p) const {
    Point m = maximumContentOffset();
    return {std::clamp(p.x, 0.0f, m.x), std::clamp(p.y, 0.0f, m.y)};
}

void ScrollView::applyOffset(Point p) {
    // An unchanged offset sends no notices, so a drag held against the edge does not keep
    // reporting scrolls.
    if (p == contentOffset()) return;
    Rect b = bounds();
    setBounds({p, b.size});
    // The subclass goes first, so the delegate finds it already updated for the new offset.
    contentOffsetChanged();
    if (auto d = _delegate.lock()) d->scrollViewDidScroll(*this);
}

// Does not clamp, so a caller may set an offset outside the content's range. A running motion is
// stopped first, or its next tick would overwrite the new offset.
void ScrollView::setContentOffset(Point offset) {
    stopMotion();
    applyOffset(offset);
}

void ScrollView::stopMotion() {
    if (_motion) timerOf(_motion)->invalidate();
    _motion.reset();
    _decelerating = false;
}

void ScrollView::setContentOffsetAnimated(Point offset, bool animated) {
    if (!animated) {
        // The direct way sends no notice of an ended animation; only the animated one does.
        setContentOffset(offset);
        return;
    }
    stopMotion();
    animateOffset(offset, AnimationCurve::EaseInOut, [](ScrollView& self) {
        if (auto d = self._delegate.lock()) d->scrollViewDidEndScrollingAnimation(self);
    });
}

void ScrollView::animateOffset(Point target, AnimationCurve curve, void (*arrived)(ScrollView&)) {
    Point from = contentOffset();
    double start = detail::now();
    // The view owns the timer and the timer owns this closure, so a strong reference here would
    // keep the view alive for as long as the motion runs.
    std::weak_ptr<View> weak = weak_from_this();
    _motion = base::Timer::schedule(kFrame, true, [weak, from, target, start, curve, arrived](base::Timer& timer) {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self) {
            timer.invalidate();
            return;
        }
        // The position comes from the time passed since the start and not from counting ticks, so
        // late ticks do not make the scroll longer. The cap at 1 keeps it from running past the
        // target.
        double t = std::min(1.0, (detail::now() - start) / kAnimatedScrollDuration);
        double k = detail::ease(curve, t);
        self->applyOffset({float(from.x + (target.x - from.x) * k), float(from.y + (target.y - from.y) * k)});
        if (t >= 1) {
            timer.invalidate();
            // Cleared before the callback, so that a new motion started from there is not thrown
            // away afterwards.
            self->_motion.reset();
            arrived(*self);
        }
    });
}

bool ScrollView::shouldBeginDrag(Point delta) const {
    // An axis counts only if the content is over half a point larger than the bounds there. With
    // content of 320 x 1000 in 320 x 480, a move of (30, 4) is no drag, (0, 10) is not yet one and
    // (0, 11) is.
    if (!_scrollEnabled) return false;
    Rect b = bounds();
    bool canX = _contentSize.width > b.width() + 0.5f;
    bool canY = _contentSize.height > b.height() + 0.5f;
    return (canX && std::fabs(delta.x) > kDragThreshold) || (canY && std::fabs(delta.y) > kDragThreshold);
}

// --- The drag ------------------------------------------------------------------------

ScrollView::TouchTrack* ScrollView::trackOf(const TouchRef& touch) {
    // The pointer returned goes into _tracks, so it must not be used after a track is added or
    // removed.
    for (auto& t : _tracks)
        if (t.touch.lock() == touch) return &t;
    return nullptr;
}

void ScrollView::forget(const TouchRef& touch) {
    // Also clears out tracks whose touch no longer exists. _dragging is left alone, so whoever
    // forgets the drag's touch must still call endDrag.
    std::erase_if(_tracks, [&](const TouchTrack& t) { return t.touch.expired() || t.touch.lock() == touch; });
    if (_dragTouch.lock() == touch) _dragTouch.reset();
}

bool ScrollView::isDragTouch(const TouchSet& touches) const {
    // watchTouch sets _dragTouch before beginDrag sets _dragging. In between, only the touch's
    // began event counts as the drag's.
    auto drag = _dragTouch.lock();
    if (!drag || std::find(touches.begin(), touches.end(), drag) == touches.end()) return false;
    // The cancel that the view which had the touch gets is not the drag's.
    return _dragging || drag->phase() == TouchPhase::Began;
}

bool ScrollView::watchTouch(const TouchRef& touch) {
    switch (touch->phase()) {
        case TouchPhase::Began:
            // Removes any older track of the same touch, so that a touch has one track at most.
            forget(touch);
            _tracks.push_back({touch, touch->screenLocation(), {}});
            addSample(_tracks.back().samples, *touch);
            return false;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: forget(touch); return false;
        case TouchPhase::Moved:
        case TouchPhase::Stationary: break;
    }
    auto* track = trackOf(touch);
    if (!track) {
        // It began before this view was around it: it starts here.
        _tracks.push_back({touch, touch->screenLocation(), {}});
        track = &_tracks.back();
    }
    // The distance is measured from where the touch began, so slow moves add up: steps of 3 points
    // reach 12 on the fourth and become a drag. Screen points are used because the content itself
    // moves while scrolling.
    Point at = touch->screenLocation();
    // One finger drags at a time.
    if (!_dragging && _scrollEnabled && shouldBeginDrag({at.x - track->start.x, at.y - track->start.y})) {
        _dragTouch = touch;
        return true;  // this move arrives again as the drag's first
    }
    addSample(track->samples, *touch);
    return false;
}

void ScrollView::touchesBeganWithEvent(const TouchSet& touches, const Event& event) {
    if (!isDragTouch(touches)) return View::touchesBeganWithEvent(touches, event);
    auto* track = trackOf(_dragTouch.lock());
    // Starts from where the finger first went down and not from where the drag was recognised, so
    // the content catches up with the points moved until then.
    beginDrag(track ? track->start : touches.front()->screenLocation());
}

void ScrollView::touchesMovedWithEvent(const TouchSet& touches, const Event& event) {
    if (!isDragTouch(touches)) return View::touchesMovedWithEvent(touches, event);
    auto touch = _dragTouch.lock();
    if (auto* track = trackOf(touch)) addSample(track->samples, *touch);
    dragTo(touch->screenLocation());
}

void ScrollView::touchesEndedWithEvent(const TouchSet& touches, const Event& event) {
    if (!isDragTouch(touches)) return View::touchesEndedWithEvent(touches, event);
    auto touch = _dragTouch.lock();
    Point velocity;
    if (auto* track = trackOf(touch)) {
        // The release counts as a sample too: a finger that rested before lifting gives a speed
        // near zero. The speed must be taken before forget removes the track.
        addSample(track->samples, *touch);
        velocity = velocityOf(track->samples);
    }
    forget(touch);
    endDrag(velocity);
}

void ScrollView::touchesCancelledWithEvent(const TouchSet& touches, const Event& event) {
    if (!isDragTouch(touches)) return View::touchesCancelledWithEvent(touches, event);
    forget(_dragTouch.lock());
    // A cancelled drag has no speed, so it never coasts, but a paged view still settles on the
    // nearest page.
    endDrag({0, 0});
}

void ScrollView::beginDrag(Point screenPoint) {
    // A finger put to a moving view catches it; the motion that is cut short sends no end notice.
    stopMotion();
    _dragging = true;
    _dragStartOffset = contentOffset();
    _dragStartTouch = screenPoint;
    if (auto d = _delegate.lock()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragTo(Point screenPoint) {
    if (!_dragging) return;
    Rect b = bounds();
    bool canX = _contentSize.width > b.width();
    bool canY = _contentSize.height > b.height();
    // Works from the offset at the start of the drag, with the offset moving against the finger:
    // from offset 100, a finger going from y 300 to 260 gives 140. Past the edge the surplus is
    // not stored but comes back from the finger's position.
    Point p = _dragStartOffset;
    if (canX) p.x -= screenPoint.x - _dragStartTouch.x;
    if (canY) p.y -= screenPoint.y - _dragStartTouch.y;
    applyOffset(clamp(p));
}

void ScrollView::endDrag(Point velocity) {
    if (!_dragging) return;
    // Cleared before the delegate is called, so isDragging is already false in its notices.
    _dragging = false;
    Rect b = bounds();
    if (_contentSize.width <= b.width()) velocity.x = 0;
    if (_contentSize.height <= b.height()) velocity.y = 0;
    auto d = _delegate.lock();
    if (_paging) {
        // The nearest page, one further in the direction of a quick release.
        auto page = [](float offset, float size, float v, float start) {
            // Speed here is that of the offset. With pages of 320, a drag from 320 to 400 is at
            // page 1.25 and returns to 320, but at a speed above 200 it goes on to 640. The last
            // clamp allows one page per drag, however far the finger went.
            if (size <= 0) return offset;
            float startPage = std::round(start / size);
            float current = offset / size;
            float target = std::round(current);
            if (v < -200) target = std::min(target, startPage - 1);
            if (v > 200) target = std::max(target, startPage + 1);
            target = std::clamp(target, startPage - 1, startPage + 1);
            return target * size;
        };
        // The speeds are negated because the offset moves against the finger. The outer clamp can
        // end between pages: content 800 wide in 320 stops at 480, not at 640.
        Point target = clamp({page(contentOffset().x, b.width(), -velocity.x, _dragStartOffset.x),
                              page(contentOffset().y, b.height(), -velocity.y, _dragStartOffset.y)});
        if (d) d->scrollViewDidEndDraggingWillDecelerate(*this, true);
        // Fetches the delegate again, since the notice just sent may have replaced it.
        if (auto dd = _delegate.lock()) dd->scrollViewWillBeginDecelerating(*this);
        _decelerating = true;
        animateOffset(target, AnimationCurve::EaseOut, [](ScrollView& self) {
            self._decelerating = false;
            if (auto d2 = self._delegate.lock()) d2->scrollViewDidEndDecelerating(self);
        });
        return;
    }
    float speed = std::hypot(velocity.x, velocity.y);
    if (speed < 50) {
        if (d) d->scrollViewDidEndDraggingWillDecelerate(*this, false);
        return;
    }
    if (d) d->scrollViewDidEndDraggingWillDecelerate(*this, true);
    if (auto dd = _delegate.lock()) dd->scrollViewWillBeginDecelerating(*this);
    startDeceleration(velocity);
}

void ScrollView::startDeceleration(Point velocity) {
    _decelerating = true;
    _velocity = velocity;
    std::weak_ptr<View> weak = weak_from_this();
    // The share of speed kept per tick, 0.05 to the power 1/60 or about 0.951. A release at 1000
    // points per second is down to 50 after one second and falls below the stopping speed of 20
    // after about 1.3 seconds.
    double keep = std::pow(kDecelerationPerSecond, kFrame);
    _motion = base::Timer::schedule(kFrame, true, [weak, keep](base::Timer& timer) {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self) {
            timer.invalidate();
            return;
        }
        Point v = self->_velocity;
        Point o = self->contentOffset();
        Point next = self->clamp({float(o.x - v.x * kFrame), float(o.y - v.y * kFrame)});
        self->applyOffset(next);
        self->_velocity = {float(v.x * keep), float(v.y * keep)};
        // At the edge the clamp gives back the same offset, which ends the motion early. While one
        // axis still moves, the other may rest at its edge.
        bool stuck = next == o;
        if (stuck || std::hypot(self->_velocity.x, self->_velocity.y) < 20) {
            timer.invalidate();
            self->_motion.reset();
            self->_decelerating = false;
            if (auto d = self->_delegate.lock()) d->scrollViewDidEndDecelerating(*self);
        }
    });
}

}  // namespace platform::ui
