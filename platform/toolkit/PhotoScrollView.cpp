/*
 * Pages horizontally through views from a data source and lets the centre page be pinched larger.
 * Frames derive from the centre index, the drag offset and the zoom scale: code changes these,
 * then calls layoutPages, or updatePages when the set of live pages may differ. Touches gather in
 * one list, which separates a one-finger drag from a two-finger pinch. A released drag picks its
 * target page, then an animated settle takes the offset to zero and reports rest to the delegate.
 * A generation counter ties a settle to its completion, so one that was overtaken stays silent.
 */
#include "platform/toolkit/PhotoScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/BindWeak.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ResetRegistry.h"
#include "platform/system/DeviceInfo.h"

namespace platform::toolkit {

namespace {
constexpr float kDragThreshold = 10;     // points before a touch counts as a drag
constexpr float kFlickVelocity = 300;    // points per second
constexpr double kSettleDuration = 0.3;  // seconds to come to rest
constexpr float kMaxZoom = 4;

// One handler serves all scrollers in the process. It starts out empty, which counts as yes, and
// the registered reset empties it again.
std::function<bool(int)>& followsHook() {
    static auto* hook = base::withReset(new std::function<bool(int)>(), base::ResetLayer::Toolkit,
                                        "photo scroller rotation", [](std::function<bool(int)>& h) { h = nullptr; });
    return *hook;
}
}  // namespace

void PhotoScrollView::setFollowsDeviceOrientation(std::function<bool(int)> answer) {
    followsHook() = std::move(answer);
}

PhotoScrollView::PhotoScrollView(const graphics::Rect& frame) : ui::View(frame) {
    setBackgroundColor(graphics::Color::black());
    setClipsToBounds(true);
    setMultipleTouchEnabled(true);
    system::DeviceInfo::beginGeneratingOrientationNotifications();
    // The callback captures a bare this, so the destructor has to remove the observer; it also
    // balances the begin call above.
    base::NotificationCenter::defaultCenter().addObserver(
        this, system::kDeviceOrientationDidChangeNotification,
        [this](const base::Notification&) { deviceOrientationDidChange(system::DeviceInfo::orientation()); });
}

PhotoScrollView::~PhotoScrollView() {
    base::NotificationCenter::defaultCenter().removeObserver(this);
    system::DeviceInfo::endGeneratingOrientationNotifications();
}

// Values 1 to 4 are cast straight to interface orientations; others are dropped, though the
// handler has been asked by then. The first notice goes out while _orientation still holds the old
// value, the second after the pages have their new frames. A repeat of the current orientation is
// silent.
void PhotoScrollView::deviceOrientationDidChange(int deviceOrientation) {
    auto& hook = followsHook();
    if (hook && !hook(deviceOrientation)) return;
    if (deviceOrientation < 1 || deviceOrientation > 4) return;
    auto orientation = static_cast<ui::InterfaceOrientation>(deviceOrientation);
    if (orientation == _orientation) return;
    if (auto d = delegate()) d->scrollViewWillRotateToOrientation(*this, orientation);
    _orientation = orientation;
    _zoomScale = 1;
    layoutPages();
    if (auto d = delegate()) d->scrollViewDidRotate(*this);
}

void PhotoScrollView::setCenterPageIndex(int index) {
    // The count is asked afresh: the data source may have a new collection.
    auto ds = dataSource();
    // A negative count is taken as 0, which keeps the bounds of the clamp in order: with no pages
    // both are -1. With 210 pages a request for 500 gives 209.
    _pageCount = ds ? std::max(0, ds->numberOfPagesInScrollView(*this)) : 0;
    int clamped = std::clamp(index, -1, _pageCount - 1);
    bool changed = clamped != _centerPageIndex;
    if (changed) {
        _centerPageIndex = clamped;
        _zoomScale = 1;
        _offset = 0;
    }
    // Runs even when the centre stays, since a new count may add or remove a neighbour.
    updatePages();
    if (changed)
        if (auto d = delegate()) d->scrollViewDidMoveToPageAtIndex(*this, _centerPageIndex);
}

std::shared_ptr<ui::View> PhotoScrollView::centerPage() const {
    auto it = _pages.find(_centerPageIndex);
    return it == _pages.end() ? nullptr : it->second;
}

std::shared_ptr<ui::View> PhotoScrollView::dequeueReusablePage() {
    if (_recycled.empty()) return nullptr;
    auto page = _recycled.back();
    _recycled.pop_back();
    return page;
}

// Keeps the centre where the new count allows: 209 becomes 2 with three pages and -1 with none,
// and a later reload that finds pages starts at 0. The delegate gets no move notice from here,
// even if the centre changed.
void PhotoScrollView::reloadData() {
    for (auto& [index, page] : _pages) {
        page->removeFromSuperview();
        _recycled.push_back(page);
    }
    _pages.clear();
    auto ds = dataSource();
    _pageCount = ds ? std::max(0, ds->numberOfPagesInScrollView(*this)) : 0;
    if (_centerPageIndex >= _pageCount) _centerPageIndex = _pageCount - 1;
    if (_centerPageIndex < 0 && _pageCount > 0) _centerPageIndex = 0;
    _zoomScale = 1;
    _offset = 0;
    updatePages();
}

void PhotoScrollView::updatePages() {
    // Pages that are no longer the centre or a neighbour leave first, so
    // the data source can reuse them for the new ones.
    for (auto it = _pages.begin(); it != _pages.end();) {
        int i = it->first;
        bool keep = _centerPageIndex >= 0 && i >= _centerPageIndex - 1 && i <= _centerPageIndex + 1 && i < _pageCount;
        if (!keep) {
            it->second->removeFromSuperview();
            _recycled.push_back(it->second);
            it = _pages.erase(it);
        } else {
            ++it;
        }
    }
    // The recycle list holds no more than a screenful.
    while (_recycled.size() > 3) _recycled.erase(_recycled.begin());
    auto ds = dataSource();
    if (ds && _centerPageIndex >= 0) {
        // The centre comes first, so it has first claim on a recycled page. A null answer leaves a
        // gap, and the next update asks for that index again.
        for (int i : {_centerPageIndex, _centerPageIndex - 1, _centerPageIndex + 1}) {
            if (i < 0 || i >= _pageCount || _pages.count(i)) continue;
            auto page = ds->scrollViewPageAtIndex(*this, i);
            if (!page) continue;
            // The data source may return a recycled view without dequeuing it. Taking it off the
            // list keeps one view from serving two indexes.
            std::erase(_recycled, page);
            _pages[i] = page;
            addSubview(page);
        }
    }
    layoutPages();
}

// With width 320 and spacing 20 the step is 340, so at offset -200 the next page starts at x =
// 140. Zoom grows the centre page about its midpoint: at scale 2 and rest, 320 by 480 becomes 640
// by 960 at (-160, -240).
graphics::Rect PhotoScrollView::frameForPage(int index) const {
    auto b = bounds();
    float step = b.width() + _pageSpacing;
    graphics::Rect r(b.x() + (index - _centerPageIndex) * step + _offset, b.y(), b.width(), b.height());
    if (index == _centerPageIndex && _zoomScale != 1) {
        float w = r.width() * _zoomScale, h = r.height() * _zoomScale;
        r = graphics::Rect(r.midX() - w / 2, r.midY() - h / 2, w, h);
    }
    return r;
}

void PhotoScrollView::layoutPages() {
    for (auto& [index, page] : _pages) page->setFrame(frameForPage(index));
}

void PhotoScrollView::layoutSubviews() { layoutPages(); }

void PhotoScrollView::setScrollEnabled(bool enabled) {
    _scrollEnabled = enabled;
    // A pinch in progress carries on; just a drag is dropped.
    if (!enabled && _dragging) cancelTouches();
}

void PhotoScrollView::cancelTouches() {
    _touches.clear();
    // Read before the flags are cleared, so a pinch under way still gets its end notice, sent once
    // the state is back at rest.
    bool wasZooming = _zooming;
    _dragging = false;
    _zooming = false;
    _moved = false;
    _offset = 0;
    layoutPages();
    if (wasZooming)
        if (auto d = delegate()) d->scrollViewDidEndZooming(*this);
}

float PhotoScrollView::touchDistance(const ui::TouchSet& touches) const {
    if (touches.size() < 2) return 0;
    auto a = touches[0]->locationInView(this), b = touches[1]->locationInView(this);
    return std::hypot(a.x - b.x, a.y - b.y);
}

void PhotoScrollView::beginZoom(const ui::TouchSet& touches) {
    if (_centerPageIndex < 0 || !centerPage()) return;
    auto d = delegate();
    // No delegate and no answer both count as consent.
    bool allowed = d ? d->scrollViewShouldZoom(*this).value_or(true) : true;
    if (!allowed) return;
    if (_dragging) {
        _dragging = false;
        _offset = 0;
        layoutPages();
    }
    _zooming = true;
    // Later moves divide by this distance, so two fingers on one spot must not make it zero.
    _zoomStartDistance = std::max(1.0f, touchDistance(touches));
    _zoomStartScale = _zoomScale;
    if (d) d->scrollViewDidBeginZooming(*this);
}

void PhotoScrollView::touchesBeganWithEvent(const ui::TouchSet& touches, const ui::Event&) {
    for (auto& t : touches)
        if (std::find(_touches.begin(), _touches.end(), t) == _touches.end()) _touches.push_back(t);
    if (_touches.size() >= 2) {
        if (!_zooming) beginZoom(_touches);
        return;
    }
    _start = _touches.front()->locationInView(this);
    _lastPoint = _start;
    _startTime = _lastTime = _touches.front()->timestamp();
    _moved = false;
    _velocity = 0;
}

void PhotoScrollView::touchesMovedWithEvent(const ui::TouchSet&, const ui::Event&) {
    if (_touches.empty()) return;
    if (_zooming) {
        if (_touches.size() >= 2) {
            // Measured from the start of the pinch, not from the last move: fingers going from 40
            // to 120 points apart triple the starting scale. A pinch that starts at 3 and doubles
            // would give 6 and is held at 4.
            float scale = _zoomStartScale * touchDistance(_touches) / _zoomStartDistance;
            _zoomScale = std::clamp(scale, 1.0f, kMaxZoom);
            layoutPages();
        }
        return;
    }
    if (_touches.size() >= 2) return;  // two fingers that may not zoom do not page either
    auto& touch = _touches.front();
    auto p = touch->locationInView(this);
    float dx = p.x - _start.x;
    double t = touch->timestamp();
    // Events with equal timestamps keep the earlier speed, which avoids a division by zero.
    if (t > _lastTime) _velocity = static_cast<float>((p.x - _lastPoint.x) / (t - _lastTime));
    _lastPoint = p;
    _lastTime = t;
    // Noted ahead of the return below, so a finger that travels over a disabled or zoomed scroller
    // does not count as a tap.
    if (std::fabs(dx) > kDragThreshold || std::fabs(p.y - _start.y) > kDragThreshold) _moved = true;
    if (!_scrollEnabled || _zoomScale > 1) return;
    if (!_dragging && std::fabs(dx) > kDragThreshold) {
        _dragging = true;
        ++_settleGeneration;  // a new drag takes over from a settle in progress; a tap does not
        if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
    }
    if (_dragging) {
        bool atStart = _centerPageIndex <= 0 && dx > 0;
        bool atEnd = _centerPageIndex >= _pageCount - 1 && dx < 0;
        // On the first page a pull of 90 points to the right shows as 30.
        _offset = (atStart || atEnd) ? dx / 3 : dx;  // resistance past the ends
        layoutPages();
    }
}

void PhotoScrollView::touchesEndedWithEvent(const ui::TouchSet& touches, const ui::Event&) {
    std::vector<ui::TouchRef> ended(touches.begin(), touches.end());
    auto endedTouch = [&](const ui::TouchRef& t) { return std::find(ended.begin(), ended.end(), t) != ended.end(); };
    // Taken before the list is trimmed, because the tap below needs the touch that just ended. It
    // is null after a cancel or a finished pinch, so the late end of a leftover finger does
    // nothing.
    auto first = _touches.empty() ? nullptr : _touches.front();
    std::erase_if(_touches, endedTouch);
    if (_zooming) {
        if (_touches.size() < 2) {
            _zooming = false;
            _touches.clear();
            if (auto d = delegate()) d->scrollViewDidEndZooming(*this);
        }
        return;
    }
    if (!_touches.empty()) return;
    if (_dragging) {
        _dragging = false;
        bool flicked = std::fabs(_velocity) >= kFlickVelocity;
        int target = _centerPageIndex;
        float half = bounds().width() / 2;
        bool forward = _offset < 0;
        bool far = std::fabs(_offset) > half;
        // A flick must go the way the pages are displaced; pulling left and snapping back right
        // does not turn the page. At width 320 a slow drag needs more than 160 points, while
        // offset -40 at -800 points per second is enough.
        bool flickedThisWay = flicked && ((_velocity < 0) == forward) && std::fabs(_offset) > kDragThreshold;
        if (far || flickedThisWay) target += forward ? 1 : -1;
        // Holds a flick past the last page on that page; without pages both bounds are -1.
        target = std::clamp(target, _pageCount > 0 ? 0 : -1, _pageCount - 1);
        if (target != _centerPageIndex) {
            // Keep the pages where the finger left them, relative to the new centre.
            float step = bounds().width() + _pageSpacing;
            // From page 5 to 6 at offset -200 with step 340 this gives 140, where page 6 already
            // stood as a neighbour, so nothing jumps before the settle.
            _offset += (target - _centerPageIndex) * step;
            _centerPageIndex = target;
            _zoomScale = 1;
            updatePages();
            if (auto d = delegate()) d->scrollViewDidMoveToPageAtIndex(*this, _centerPageIndex);
        }
        settle();
        return;
    }
    if (!_moved && first && first->tapCount() <= 1)
        if (auto d = delegate()) d->scrollViewTapped(*this, *first);
}

void PhotoScrollView::touchesCancelledWithEvent(const ui::TouchSet&, const ui::Event&) { cancelTouches(); }

void PhotoScrollView::settle() {
    // The completion carries this number. A new drag or a later settle raises the counter, and the
    // older completion then no longer matches and reports nothing.
    std::uint64_t generation = ++_settleGeneration;
    // Zeroed ahead of the animation, so its block lays the pages out at their resting frames.
    _offset = 0;
    // Every released drag ends at rest, slow or flicked, turned or not: the
    // delegate hears of it, since its drag notice may have cancelled work.
    ui::View::animateWithDuration(
        kSettleDuration, [this] { layoutPages(); },
        [ended = base::bindWeak(this, &PhotoScrollView::settleDidEnd, generation)](bool) { ended(); });
}

void PhotoScrollView::settleDidEnd(std::uint64_t generation) {
    if (_settleGeneration != generation) return;
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

}  // namespace platform::toolkit
