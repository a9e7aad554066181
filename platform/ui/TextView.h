/*
 * Holds a text with its font, color and alignment, and draws them as one wrapped block. The values
 * have defaults, so a new view can be given a text and shown without further setup.
 */
#pragma once
#include <string>

#include "platform/graphics/Font.h"
#include "platform/ui/View.h"

namespace platform::ui {

// A block of text wrapped to the view's width from its top; editable flag
// kept (there is no keyboard).
class TextView : public View {
public:
    TextView();
    explicit TextView(const Rect& frame);
    std::string className() const override { return "TextView"; }

    const std::string& text() const { return _text; }
    void setText(std::string text);
    const graphics::Font& font() const { return _font; }
    void setFont(const graphics::Font& font);
    const Color& textColor() const { return _textColor; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return _alignment; }
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return _editable; }
    // Only stores the flag; drawing does not depend on it, so no redraw is requested.
    void setEditable(bool editable) { _editable = editable; }

    void drawRect(const Rect& rect) override;
    // Returns the whole text, including lines that do not fit within the bounds.
    std::string visibleText() const override { return _text; }

private:
    std::string _text;
    graphics::Font _font = graphics::Font::systemFont(17);
    Color _textColor = Color::black();
    TextAlignment _alignment = TextAlignment::Left;
    bool _editable = true;
};

}  // namespace platform::ui
