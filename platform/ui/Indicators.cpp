/*
 * Draws three plain views: a spinner, a progress bar and a block of wrapped text. Setters that
 * affect the look store their value and call setNeedsDisplay; the drawing happens later in
 * drawRect, which returns early when there is no current DrawingContext. The spinner also keeps
 * detail::gSpinning, a count of the indicators now animating, so starting, stopping and destroying
 * one must stay in balance. Its turning is not stored anywhere: drawRect works the position out
 * from the time since startAnimating.
 */
#include <algorithm>
#include <cmath>

#include "platform/base/RunLoop.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Text.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Internal.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TextView.h"

namespace platform::ui {

// --- ActivityIndicatorView -------------------------------------------------------------

namespace {
// Side of the square in points, used both for the initial frame and for sizeThatFits, so the two
// agree for a given style.
float sideOf(ActivityIndicatorViewStyle s) { return s == ActivityIndicatorViewStyle::WhiteLarge ? 37 : 20; }
}  // namespace

namespace detail {
// Turning spinners keep the screen changing.
int gSpinning = 0;
}  // namespace detail

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : ActivityIndicatorView(style, Rect{0, 0, sideOf(style), sideOf(style)}) {}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style, const Rect& frame)
    : View(frame), _style(style) {
    setBackgroundColor(std::nullopt);
    setUserInteractionEnabled(false);
    // A new spinner stays out of sight until startAnimating, or setHidesWhenStopped(false), shows
    // it.
    View::setHidden(true);
}

// The frame keeps its old size here; sizeThatFits answers with the new style's side from now on.
void ActivityIndicatorView::setStyle(ActivityIndicatorViewStyle style) {
    _style = style;
    setNeedsDisplay();
}

ActivityIndicatorView::~ActivityIndicatorView() {
    // A spinner destroyed while turning still holds its place in the count, so it is given back
    // here.
    if (_animating) detail::gSpinning--;
}

void ActivityIndicatorView::startAnimating() {
    // A second start must not count the spinner twice, nor restart its turn from the top.
    if (_animating) return;
    _animating = true;
    detail::gSpinning++;
    _startTime = detail::now();
    View::setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    // Without this guard a stop with no matching start would take another spinner's place out of
    // the count.
    if (!_animating) return;
    _animating = false;
    detail::gSpinning--;
    if (_hidesWhenStopped) View::setHidden(true);
    // If the spinner stays visible, the bright spoke has to go back to the top, since drawRect
    // uses spoke 0 when not animating.
    setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    _hidesWhenStopped = hides;
    // A stopped spinner follows the new setting at once; a turning one is left visible and the
    // setting takes effect in stopAnimating.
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
        // Spokes are 30 degrees apart, and the quarter turn taken off puts spoke 0 at the top.
        double a = i * M_PI / 6 - M_PI / 2;
        // How many places the spoke lies behind the bright one; adding 12 keeps the remainder from
        // going negative. With lead 2, spoke 11 gives (2 - 11 + 12) % 12 = 3, so its alpha is 1 -
        // 0.21 = 0.79; the faintest, age 11, gets 0.23.
        int age = (lead - i + 12) % 12;
        ctx->setStrokeColor(base.withAlpha(1.0f - age * 0.07f));
        Point from{float(b.midX() + r * 0.45 * std::cos(a)), float(b.midY() + r * 0.45 * std::sin(a))};
        Point to{float(b.midX() + r * 0.9 * std::cos(a)), float(b.midY() + r * 0.9 * std::sin(a))};
        ctx->strokeLine(from, to);
    }
    ctx->restoreState();
}

// --- ProgressView ---------------------------------------------------------------------------

ProgressView::ProgressView(ProgressViewStyle style)
    : View(Rect{0, 0, 150, style == ProgressViewStyle::Bar ? 11.0f : 9.0f}), _style(style) {
    setBackgroundColor(std::nullopt);
}

ProgressView::ProgressView(const Rect& frame) : View(frame), _style(ProgressViewStyle::Default) {
    setBackgroundColor(std::nullopt);
}

void ProgressView::setProgressViewStyle(ProgressViewStyle style) {
    _style = style;
    setNeedsDisplay();
}

void ProgressView::setProgress(float progress) {
    _progress = std::clamp(progress, 0.0f, 1.0f);
    setNeedsDisplay();
}

Size ProgressView::sizeThatFits(Size size) {
    // Takes the width offered, or 150 when none is given; the height depends on the style alone.
    return {size.width > 0 ? size.width : 150, _style == ProgressViewStyle::Bar ? 11.0f : 9.0f};
}

void ProgressView::drawRect(const Rect&) {
    auto* ctx = graphics::DrawingContext::current();
    if (!ctx) return;
    Rect b = bounds();
    float radius = b.height() / 2;
    bool bar = _style == ProgressViewStyle::Bar;
    draw::fillRounded(*ctx, b, radius, bar ? draw::hex(0x3c3c3c) : Color::white());
    draw::strokeRounded(*ctx, b, radius, draw::hex(bar ? 0x202020 : 0x7a7a7a));
    if (_progress > 0) {
        // The fill sits one point inside the outline and is never narrower than it is high, so its
        // round ends keep their shape. In a 150 by 9 bar, progress 0.5 gives 148 * 0.5 = 74 wide,
        // while 0.01 gives 1.48 and is raised to 7.
        Rect fill{b.x() + 1, b.y() + 1, std::max(b.height() - 2, (b.width() - 2) * _progress), b.height() - 2};
        draw::roundedGradient(*ctx, fill, radius - 1, draw::hex(bar ? 0xd8d8d8 : 0x8fb6f5),
                              draw::hex(bar ? 0x9a9a9a : 0x2a65d8));
    }
}

// --- TextView ---------------------------------------------------------------------------------

TextView::TextView() : TextView(Rect{}) {}

TextView::TextView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::white());
    setClipsToBounds(true);
}

void TextView::setText(std::string text) {
    _text = std::move(text);
    setNeedsDisplay();
}
void TextView::setFont(const graphics::Font& font) {
    _font = font;
    setNeedsDisplay();
}
void TextView::setTextColor(const Color& color) {
    _textColor = color;
    setNeedsDisplay();
}
void TextView::setTextAlignment(TextAlignment alignment) {
    _alignment = alignment;
    setNeedsDisplay();
}

void TextView::drawRect(const Rect&) {
    auto* ctx = graphics::DrawingContext::current();
    if (!ctx || _text.empty()) return;
    // The text keeps a margin of 8 points on each side; clipping to bounds cuts what is too long
    // to fit.
    Rect b = bounds().insetBy(8, 8);
    graphics::TextStyle style;
    style.font = _font;
    style.color = _textColor;
    style.alignment = _alignment;
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::WordWrap;
    graphics::drawText(*ctx, _text, b, style);
}

}  // namespace platform::ui
