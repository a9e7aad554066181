#include "platform/ui/ActivityIndicatorView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/base/ProcessWide.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {
float sideOf(ActivityIndicatorViewStyle s) { return s == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20; }
}  // namespace

namespace {
// The spinners that animate now. Shared and never reset: each spinner adds
// and removes itself over its own life, and a reset would forget spinners
// that outlive it. Main thread only, as views are.
std::vector<const ActivityIndicatorView*>& animating() {
    return base::sharedNeverReset<std::vector<const ActivityIndicatorView*>>(
        [] { return new std::vector<const ActivityIndicatorView*>(); });
}

void forget(const ActivityIndicatorView* spinner) {
    auto& all = animating();
    all.erase(std::remove(all.begin(), all.end(), spinner), all.end());
}

// A spinner shows only inside a window with neither itself nor an ancestor
// hidden; anywhere else its turning changes nothing on screen.
bool shows(const View& spinner) {
    if (spinner.isHidden()) return false;
    for (auto v = spinner.superview(); v; v = v->superview()) {
        if (v->isHidden()) return false;
        if (dynamic_cast<const Window*>(v.get())) return true;
    }
    return false;
}
}  // namespace

namespace detail {
bool anySpinnerTurning() {
    const auto& all = animating();
    return std::any_of(all.begin(), all.end(), [](const ActivityIndicatorView* s) { return shows(*s); });
}
}  // namespace detail

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : ActivityIndicatorView(style, Rect{0, 0, sideOf(style), sideOf(style)}) {}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style, const Rect& frame)
    : View(frame), _style(style) {
    setBackgroundColor(std::nullopt);
    setUserInteractionEnabled(false);
    View::setHidden(true);
}

void ActivityIndicatorView::setStyle(ActivityIndicatorViewStyle style) {
    _style = style;
    setNeedsDisplay();
}

ActivityIndicatorView::~ActivityIndicatorView() {
    if (_animating) forget(this);
}

void ActivityIndicatorView::startAnimating() {
    if (_animating) return;
    _animating = true;
    animating().push_back(this);
    _startTime = detail::now();
    View::setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    if (!_animating) return;
    _animating = false;
    forget(this);
    if (_hidesWhenStopped) View::setHidden(true);
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    _hidesWhenStopped = hides;
    if (!_animating) View::setHidden(hides);
}

Size ActivityIndicatorView::sizeThatFits(Size) { return {sideOf(_style), sideOf(_style)}; }

void ActivityIndicatorView::drawRect(const Rect&) {
    auto* ctx = graphics::DrawingContext::current();
    if (!ctx) return;
    Rect b = bounds();
    float r = std::min(b.width(), b.height()) / 2;
    // Twelve spokes; the bright one turns once a second while animating.
    int lead = _animating ? int(std::fmod(detail::now() - _startTime, 1.0) * 12) : 0;
    Color base = _style == ActivityIndicatorViewStyle::Gray ? draw::hex(0x7f7f7f) : Color::white();
    ctx->saveState();
    ctx->setLineWidth(std::max(2.0f, r / 5));
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6 - M_PI / 2;
        int age = (lead - i + 12) % 12;
        ctx->setStrokeColor(base.withAlpha(1.0f - age * 0.07f));
        Point from{float(b.midX() + r * 0.45 * std::cos(a)), float(b.midY() + r * 0.45 * std::sin(a))};
        Point to{float(b.midX() + r * 0.9 * std::cos(a)), float(b.midY() + r * 0.9 * std::sin(a))};
        ctx->strokeLine(from, to);
    }
    ctx->restoreState();
}

}  // namespace platform::ui
