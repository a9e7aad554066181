/*
 * Draws a progress bar as a rounded track with a gradient fill on top; setProgress stores the
 * clamped value and asks for a redraw, in which drawRect turns it into a width.
 */
#include "platform/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Draw.h"

namespace platform::ui {

ProgressView::ProgressView(ProgressViewStyle style)
    : View(Rect{0, 0, 150, style == ProgressViewStyle::Bar ? 11.0f : 9.0f}), _style(style) {
    setBackgroundColor(std::nullopt);
}

ProgressView::ProgressView(const Rect& frame) : View(frame), _style(ProgressViewStyle::Default) {
    setBackgroundColor(std::nullopt);
}

void ProgressView::setProgress(float progress) {
    _progress = std::clamp(progress, 0.0f, 1.0f);
    setNeedsDisplay();
}

Size ProgressView::sizeThatFits(Size size) {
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
        // One point inside the outline, and never narrower than it is high, so that its ends stay
        // round: at 150 by 9 points and a progress of 0.01 it is 7 wide, not 1.48.
        Rect fill{b.x() + 1, b.y() + 1, std::max(b.height() - 2, (b.width() - 2) * _progress), b.height() - 2};
        draw::roundedGradient(*ctx, fill, radius - 1, draw::hex(bar ? 0xd8d8d8 : 0x8fb6f5),
                              draw::hex(bar ? 0x9a9a9a : 0x2a65d8));
    }
}

}  // namespace platform::ui
