#include "platform/ui/Label.h"

#include <algorithm>

#include "platform/graphics/DrawingContext.h"

namespace platform::ui {

Label::Label() : Label(Rect{}) {}

Label::Label(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::white());
    setUserInteractionEnabled(false);
}

void Label::setText(std::string text) {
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

Color Label::currentTextColor() const {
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
    Size s = graphics::measureText(_text, _font, rect.width(), _lines, _lineBreak);
    float h = std::min(s.height, rect.height());
    graphics::TextStyle style;
    style.font = _font;
    style.color = currentTextColor();
    style.alignment = _alignment;
    style.lineBreakMode = _lineBreak;
    style.numberOfLines = _lines;
    graphics::drawText(*ctx, _text, {rect.x(), rect.y() + (rect.height() - h) / 2, rect.width(), h}, style);
}

void Label::drawRect(const Rect&) { drawTextInRect(bounds()); }

Size Label::sizeThatFits(Size size) {
    if (_text.empty()) return {0, 0};
    float maxWidth = size.width > 0 ? size.width : 0;
    // A one-line label measures its whole text.
    if (_lines == 1) maxWidth = 0;
    return graphics::measureText(_text, _font, maxWidth, _lines, _lineBreak);
}

}  // namespace platform::ui
