#pragma once
#include <optional>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/Text.h"
#include "platform/ui/View.h"

namespace platform::ui {

using graphics::Font;

// A text, drawn vertically centred in the label's bounds. Starts with a white
// background, black text, the system font of the standard label size, left
// aligned, one line, tail truncation; interaction off.
class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);
    std::string className() const override { return "Label"; }

    const std::string& text() const { return _text; }
    void setText(std::string text);
    const Font& font() const { return _font; }
    void setFont(const Font& font);
    const Color& textColor() const { return _textColor; }
    void setTextColor(const Color& color);
    void setHighlightedTextColor(std::optional<Color> color);
    bool isHighlighted() const { return _highlighted; }
    void setHighlighted(bool highlighted);
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled);
    TextAlignment textAlignment() const { return _alignment; }
    void setTextAlignment(TextAlignment alignment);
    // 0: as many lines as fit.
    int numberOfLines() const { return _lines; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return _lineBreak; }
    void setLineBreakMode(LineBreakMode mode);
    // A one-line label may draw its text smaller, down to the minimum font
    // size, so that it fits the width; off by default.
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    void setMinimumFontSize(float size);
    // The font the text is drawn with in a width: the label's font, or a
    // smaller one when the label adjusts its size to fit.
    Font fontForWidth(float width) const;

    // Where the text goes inside `bounds` with at most `numberOfLines` lines:
    // the bounds' origin and the text's measured size, no larger than the bounds.
    virtual Rect textRectForBoundsLimitedToNumberOfLines(const Rect& bounds, int numberOfLines);
    // Draws the text in `rect`, vertically centred there.
    virtual void drawTextInRect(const Rect& rect);

    Size sizeThatFits(Size size) override;
    void drawRect(const Rect& rect) override;
    std::string visibleText() const override { return _text; }

    // The colour the text is drawn in now (highlighted, disabled or normal).
    Color currentTextColor() const;

private:
    std::string _text;
    Font _font;
    Color _textColor = Color::black();
    std::optional<Color> _highlightedTextColor;
    bool _highlighted = false;
    bool _enabled = true;
    TextAlignment _alignment = TextAlignment::Left;
    int _lines = 1;
    LineBreakMode _lineBreak = LineBreakMode::TailTruncation;
    bool _adjustsFontSize = false;
    float _minimumFontSize = 0;
};

}  // namespace platform::ui
