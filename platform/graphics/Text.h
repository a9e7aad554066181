#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

namespace platform::graphics {

class DrawingContext;

// Values as the system's code writes them.
enum class TextAlignment : int { Left = 0, Center = 1, Right = 2 };
enum class LineBreakMode : int {
    WordWrap = 0,
    CharacterWrap = 1,
    Clip = 2,
    HeadTruncation = 3,
    TailTruncation = 4,
    MiddleTruncation = 5,
};

struct TextStyle {
    Font font;
    Color color = Color::black();
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode lineBreakMode = LineBreakMode::TailTruncation;
    int numberOfLines = 1;  // 0: as many as fit
};

// The one source of text sizes: layout (size to fit, text rectangles) and
// drawing both ask it, so what is measured is what is drawn.
//
// Wrapping: with numberOfLines other than 1 text wraps at word boundaries (a
// word longer than the width breaks between its characters, in time linear in
// its length). Only the first numberOfLines
// lines (and in draw() only the lines that fit the rectangle's height) are
// kept; the truncation modes put an ellipsis on the last kept line when text
// is left out; WordWrap, CharacterWrap and Clip just cut.
//
// measure() gives whole points (rounded up); lineHeight() is exact, so n
// lines measure n * lineHeight rounded up. Thread-safe.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;

    // Size of the text laid out no wider than maxWidth (0: unlimited, one
    // line per paragraph) with the given line limit and break mode.
    virtual Size measure(std::string_view text, const Font& font, float maxWidth, int numberOfLines,
                         LineBreakMode mode) = 0;
    virtual float lineHeight(const Font& font) = 0;
    // Draws from the rectangle's top; each line aligned within its width; no
    // pixel outside the rectangle.
    virtual void draw(DrawingContext& ctx, std::string_view text, Rect rect, const TextStyle& style) = 0;

    // The text of the first numberOfLines lines of the text wrapped at word
    // boundaries to maxWidth; all of it when it has no more lines.
    virtual std::string firstLines(std::string_view text, const Font& font, float maxWidth, int numberOfLines) = 0;
    // Layouts kept for reuse (a text is laid out once per font, width and
    // line limit while it stays in the cache).
    virtual std::size_t cachedLayoutCount() { return 0; }

    // Size of a single line without any limit.
    Size sizeOfLine(std::string_view text, const Font& font) {
        return measure(text, font, 0, 1, LineBreakMode::Clip);
    }

    // The provider in use: Pango with the fixed font files unless a test
    // installed another.
    static TextMetrics& current();
    // Installs a provider for the whole process; none puts the default back.
    static void setCurrent(std::shared_ptr<TextMetrics> metrics);
};

// Metrics a test can compute by hand: every character (UTF-8 code point) is
// advance × font size wide, every line lineHeight high whatever the font.
// Breaks at spaces like the default; draws each non-space character as a
// filled box in the text colour.
class FixedTextMetrics : public TextMetrics {
public:
    explicit FixedTextMetrics(float advance = 0.5f, float lineHeight = 15.0f)
        : _advance(advance), _lineHeight(lineHeight) {}
    Size measure(std::string_view text, const Font& font, float maxWidth, int numberOfLines,
                 LineBreakMode mode) override;
    float lineHeight(const Font&) override { return _lineHeight; }
    std::string firstLines(std::string_view text, const Font& font, float maxWidth, int numberOfLines) override;
    void draw(DrawingContext& ctx, std::string_view text, Rect rect, const TextStyle& style) override;

private:
    float _advance;
    float _lineHeight;
};

// Shorthands for the current provider.
inline Size measureText(std::string_view text, const Font& font, float maxWidth = 0, int numberOfLines = 1,
                        LineBreakMode mode = LineBreakMode::TailTruncation) {
    return TextMetrics::current().measure(text, font, maxWidth, numberOfLines, mode);
}
inline void drawText(DrawingContext& ctx, std::string_view text, Rect rect, const TextStyle& style) {
    TextMetrics::current().draw(ctx, text, rect, style);
}

}  // namespace platform::graphics
