/*
 * Draws a block of wrapped text on a white background. Each setter stores its value and asks for a
 * redraw, and drawRect gathers the stored values into one text style, so no wrapped lines are kept
 * between draws.
 */
#include "platform/ui/TextView.h"

#include <algorithm>

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Draw.h"

namespace platform::ui {

TextView::TextView() : TextView(Rect{}) {}

TextView::TextView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::white());
    // Text taller than the view is cut off at its edge.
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
    // Leaves a margin of 8 on every side: a view 320 wide wraps its text at 304.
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
