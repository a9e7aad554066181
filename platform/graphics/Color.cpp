/*
 * Builds colours in three spaces that share one array of four floats, and reads them back by
 * space. Grey keeps its alpha in slot 1, while RGB and patterns keep it in slot 3, so code that
 * touches alpha has to look at the space first. The named colours go through the same makers, and
 * predefined() reaches them by index.
 */
#include "platform/graphics/Color.h"

namespace platform::graphics {

Color Color::fromWhite(float white, float alpha) {
    Color c;
    c._space = Space::White;
    // The unused slots are set to 0 because equality compares all four.
    c._c = {white, alpha, 0, 0};
    return c;
}

Color Color::fromRGBA(float red, float green, float blue, float alpha) {
    Color c;
    c._space = Space::RGB;
    c._c = {red, green, blue, alpha};
    return c;
}

Color Color::fromPatternImage(std::shared_ptr<const Image> image) {
    Color c;
    c._space = Space::Pattern;
    c._c = {0.5f, 0.5f, 0.5f, 1.0f};
    c._pattern = std::move(image);
    return c;
}

Color Color::black() { return fromWhite(0.0f, 1.0f); }
Color Color::darkGray() { return fromWhite(1.0f / 3.0f, 1.0f); }
Color Color::lightGray() { return fromWhite(2.0f / 3.0f, 1.0f); }
Color Color::white() { return fromWhite(1.0f, 1.0f); }
Color Color::gray() { return fromWhite(0.5f, 1.0f); }
Color Color::red() { return fromRGBA(1, 0, 0, 1); }
Color Color::green() { return fromRGBA(0, 1, 0, 1); }
Color Color::blue() { return fromRGBA(0, 0, 1, 1); }
Color Color::cyan() { return fromRGBA(0, 1, 1, 1); }
Color Color::yellow() { return fromRGBA(1, 1, 0, 1); }
Color Color::magenta() { return fromRGBA(1, 0, 1, 1); }
Color Color::orange() { return fromRGBA(1, 0.5f, 0, 1); }
Color Color::purple() { return fromRGBA(0.5f, 0, 0.5f, 1); }
Color Color::brown() { return fromRGBA(0.6f, 0.4f, 0.2f, 1); }
Color Color::clear() { return fromWhite(0.0f, 0.0f); }

std::optional<Color> Color::predefined(int index) {
    using Maker = Color (*)();
    // Too many makers here would not compile, but too few would leave null entries that pass the
    // range check below and crash when called.
    static constexpr Maker kOrder[kPredefinedCount] = {
        black, darkGray, lightGray, white, gray, red, green, blue, cyan, yellow, magenta, orange, purple, brown, clear,
    };
    if (index < 0 || index >= kPredefinedCount) return std::nullopt;
    return kOrder[index]();
}

int Color::numberOfComponents() const {
    switch (_space) {
        case Space::White: return 2;
        case Space::RGB: return 4;
        case Space::Pattern: return 0;
    }
    return 0;
}

std::vector<float> Color::components() const {
    return std::vector<float>(_c.begin(), _c.begin() + numberOfComponents());
}

Rgba Color::rgba() const {
    if (_space == Space::White) return {_c[0], _c[0], _c[0], _c[1]};
    return {_c[0], _c[1], _c[2], _c[3]};
}

float Color::alpha() const { return _space == Space::White ? _c[1] : _c[3]; }

Color Color::withAlpha(float alpha) const {
    // Works on a copy, so the colour it is called on keeps its alpha.
    Color c = *this;
    if (_space == Space::White)
        c._c[1] = alpha;
    else
        c._c[3] = alpha;
    return c;
}

bool Color::operator==(const Color& o) const {
    // Components must match exactly, and patterns match only when they share the same image
    // object, not merely equal pixels.
    return _space == o._space && _c == o._c && _pattern == o._pattern;
}

}  // namespace platform::graphics
