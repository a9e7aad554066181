/*
 * Draws a text in a rectangle, centred vertically, and measures it for layout. The setters store a
 * value and ask for a redraw; drawRect passes the bounds to drawTextInRect, which picks the font
 * through fontForWidth and the colour through currentTextColor. Shrinking the font affects drawing
 * alone: sizeThatFits and textRectForBoundsLimitedToNumberOfLines measure with the font as set.
 */
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/DrawingContext.h"

namespace platform::ui {

Label::Label() : Label(Rect{}) {}

Label::Label(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::white());
    setUserInteractionEnabled(false);
}

void Label::setText(std::string text) {
    // Setting the same text again costs no redraw.
    if (text == _text) return;
    _text = std::move(text);
    setNeedsDisplay();
}
void Label::setFont(const Font& font) {
    _font = font;
    setNeedsDisplay();
}
void Label::setTextColor(const Color& color) {
    _textColor = color;
    setNeedsDisplay();
}
void Label::setHighlightedTextColor(std::optional<Color> color) {
    _highlightedTextColor = std::move(color);
    setNeedsDisplay();
}
void Label::setHighlighted(bool highlighted) {
    _highlighted = highlighted;
    setNeedsDisplay();
}
void Label::setEnabled(bool enabled) {
    _enabled = enabled;
    setNeedsDisplay();
}
void Label::setTextAlignment(TextAlignment alignment) {
    _alignment = alignment;
    setNeedsDisplay();
}
void Label::setNumberOfLines(int lines) {
    _lines = std::max(0, lines);
    setNeedsDisplay();
}
void Label::setLineBreakMode(LineBreakMode mode) {
    _lineBreak = mode;
    setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
    _adjustsFontSize = adjusts;
    setNeedsDisplay();
}
void Label::setMinimumFontSize(float size) {
    _minimumFontSize = std::max(0.0f, size);
    setNeedsDisplay();
}

// Shrinks only a non-empty, one-line text that is too wide for a positive width; otherwise the
// font comes back as set.
Font Label::fontForWidth(float width) const {
    if (!_adjustsFontSize || _lines != 1 || _text.empty() || width <= 0) return _font;
    float wide = graphics::measureText(_text, _font, 0, 1, LineBreakMode::Clip).width;
    if (wide <= width) return _font;
    // Half points, from the proportional guess down until the line fits.
    float floorSize = std::min(_minimumFontSize > 0 ? _minimumFontSize : 1.0f, _font.pointSize());
    // The guess is rounded down to a half point. A 17-point text 200 wide in a width of 150 gives
    // 12.75, so the search starts at 12.5.
    float size = std::max(floorSize, std::floor(_font.pointSize() * width / wide * 2) / 2);
    // Width need not shrink exactly with the size, so the guess is measured again. The loop ends
    // at floorSize even if the text is still too wide.
    while (size > floorSize &&
           graphics::measureText(_text, _font.withSize(size), 0, 1, LineBreakMode::Clip).width > width)
        size = std::max(floorSize, size - 0.5f);
    return _font.withSize(size);
}

Color Label::currentTextColor() const {
    // Disabled wins over highlighted, and fades the colour in proportion: an alpha of 0.5 becomes
    // 0.225.
    if (!_enabled) return _textColor.withAlpha(_textColor.alpha() * 0.45f);
    if (_highlighted && _highlightedTextColor) return *_highlightedTextColor;
    return _textColor;
}

Rect Label::textRectForBoundsLimitedToNumberOfLines(const Rect& bounds, int numberOfLines) {
    if (_text.empty()) return {bounds.origin, {0, 0}};
    Size s = graphics::measureText(_text, _font, bounds.width(), numberOfLines, _lineBreak);
    return {bounds.origin, {std::min(s.width, bounds.width()), std::min(s.height, bounds.height())}};
}

void Label::drawTextInRect(const Rect& rect) {
    auto* ctx = graphics::DrawingContext::current();
    if (!ctx || _text.empty()) return;
    Font font = fontForWidth(rect.width());
    Size s = graphics::measureText(_text, font, rect.width(), _lines, _lineBreak);
    // Limiting the height keeps the offset below from going negative. A text 20 high in a
    // rectangle of 44 starts 12 down; one taller than the rectangle starts at its top.
    float h = std::min(s.height, rect.height());
    graphics::TextStyle style;
    style.font = font;
    style.color = currentTextColor();
    style.alignment = _alignment;
    style.lineBreakMode = _lineBreak;
    style.numberOfLines = _lines;
    graphics::drawText(*ctx, _text, {rect.x(), rect.y() + (rect.height() - h) / 2, rect.width(), h}, style);
}

void Label::drawRect(const Rect&) { drawTextInRect(bounds()); }

Size Label::sizeThatFits(Size size) {
    if (_text.empty()) return {0, 0};
    // No width given is passed on as 0, the same value used below to measure a line without a
    // limit.
    float maxWidth = size.width > 0 ? size.width : 0;
    // A one-line label measures its whole text.
    if (_lines == 1) maxWidth = 0;
    return graphics::measureText(_text, _font, maxWidth, _lines, _lineBreak);
}

}  // namespace platform::ui
