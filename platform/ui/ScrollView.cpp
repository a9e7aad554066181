#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/RunLoop.h"
#include "platform/ui/Internal.h"

namespace platform::ui {

namespace {
constexpr double kFrame = 1.0 / 60;
constexpr float kDragThreshold = 10;
constexpr double kAnimatedScrollDuration = 0.3;
// Share of the speed kept per second of deceleration.
constexpr double kDecelerationPerSecond = 0.05;

std::shared_ptr<base::Timer> timerOf(const std::shared_ptr<void>& p) { return std::static_pointer_cast<base::Timer>(p); }
}  // namespace

ScrollView::ScrollView() : ScrollView(Rect{}) {}

ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

ScrollView::~ScrollView() {
    if (_motion) timerOf(_motion)->invalidate();
}

void ScrollView::setContentSize(Size size) {
    _contentSize = size;
    setScreenNeedsDisplay();
}

Point ScrollView::maximumContentOffset() const {
    Rect b = bounds();
    return {std::max(0.0f, _contentSize.width - b.width()), std::max(0.0f, _contentSize.height - b.height())};
}

Point ScrollView::clamp(Point p) const {
    Point m = maximumContentOffset();
    return {std::clamp(p.x, 0.0f, m.x), std::clamp(p.y, 0.0f, m.y)};
}

void ScrollView::applyOffset(Point p) {
    if (p == contentOffset()) return;
    Rect b = bounds();
    setBounds({p, b.size});
    contentOffsetChanged();
    if (auto d = _delegate.lock()) d->scrollViewDidScroll(*this);
}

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
        setContentOffset(offset);
        return;
    }
    stopMotion();
    Point from = contentOffset();
    double start = detail::now();
    std::weak_ptr<View> weak = weak_from_this();
    _motion = base::Timer::schedule(kFrame, true, [weak, from, offset, start](base::Timer& timer) {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self) {
            timer.invalidate();
            return;
        }
        double t = std::min(1.0, (detail::now() - start) / kAnimatedScrollDuration);
        double k = detail::ease(AnimationCurve::EaseInOut, t);
        self->applyOffset({float(from.x + (offset.x - from.x) * k), float(from.y + (offset.y - from.y) * k)});
        if (t >= 1) {
            timer.invalidate();
            self->_motion.reset();
            if (auto d = self->_delegate.lock()) d->scrollViewDidEndScrollingAnimation(*self);
        }
    });
}

bool ScrollView::shouldBeginDrag(Point delta) const {
    if (!_scrollEnabled) return false;
    Rect b = bounds();
    bool canX = _contentSize.width > b.width() + 0.5f;
    bool canY = _contentSize.height > b.height() + 0.5f;
    return (canX && std::fabs(delta.x) > kDragThreshold) || (canY && std::fabs(delta.y) > kDragThreshold);
}

void ScrollView::_beginDrag(Point screenPoint) {
    stopMotion();
    _dragging = true;
    _dragStartOffset = contentOffset();
    _dragStartTouch = screenPoint;
    if (auto d = _delegate.lock()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::_dragTo(Point screenPoint) {
    if (!_dragging) return;
    Rect b = bounds();
    bool canX = _contentSize.width > b.width();
    bool canY = _contentSize.height > b.height();
    Point p = _dragStartOffset;
    if (canX) p.x -= screenPoint.x - _dragStartTouch.x;
    if (canY) p.y -= screenPoint.y - _dragStartTouch.y;
    applyOffset(clamp(p));
}

void ScrollView::_endDrag(Point velocity) {
    if (!_dragging) return;
    _dragging = false;
    Rect b = bounds();
    if (_contentSize.width <= b.width()) velocity.x = 0;
    if (_contentSize.height <= b.height()) velocity.y = 0;
    auto d = _delegate.lock();
    if (_paging) {
        // The nearest page, one further in the direction of a quick release.
        auto page = [](float offset, float size, float v, float start) {
            if (size <= 0) return offset;
            float startPage = std::round(start / size);
            float current = offset / size;
            float target = std::round(current);
            if (v < -200) target = std::min(target, startPage - 1);
            if (v > 200) target = std::max(target, startPage + 1);
            target = std::clamp(target, startPage - 1, startPage + 1);
            return target * size;
        };
        Point target = clamp({page(contentOffset().x, b.width(), -velocity.x, _dragStartOffset.x),
                              page(contentOffset().y, b.height(), -velocity.y, _dragStartOffset.y)});
        if (d) d->scrollViewDidEndDraggingWillDecelerate(*this, true);
        if (auto dd = _delegate.lock()) dd->scrollViewWillBeginDecelerating(*this);
        _decelerating = true;
        Point from = contentOffset();
        double start = detail::now();
        std::weak_ptr<View> weak = weak_from_this();
        _motion = base::Timer::schedule(kFrame, true, [weak, from, target, start](base::Timer& timer) {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (!self) {
                timer.invalidate();
                return;
            }
            double t = std::min(1.0, (detail::now() - start) / kAnimatedScrollDuration);
            double k = detail::ease(AnimationCurve::EaseOut, t);
            self->applyOffset({float(from.x + (target.x - from.x) * k), float(from.y + (target.y - from.y) * k)});
            if (t >= 1) {
                timer.invalidate();
                self->_motion.reset();
                self->_decelerating = false;
                if (auto d2 = self->_delegate.lock()) d2->scrollViewDidEndDecelerating(*self);
            }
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
