#pragma once
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace platform::graphics {

class Image;

// Resolved colour, components 0..1, not premultiplied.
struct Rgba {
    float red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const Rgba&) const = default;
};

// A colour as the system sees it: either grey + alpha (two components), red,
// green, blue + alpha (four components), or a tiled pattern of an image.
// Components are kept exactly as given (no clamping) so that what a caller put
// in is what it reads back.
class Color {
public:
    enum class Space { White, RGB, Pattern };

    // Clear: white 0, alpha 0.
    Color() = default;

    static Color fromWhite(float white, float alpha = 1.0f);
    static Color fromRGBA(float red, float green, float blue, float alpha = 1.0f);
    // Fills with this colour tile the image from the origin of the space drawn in.
    static Color fromPatternImage(std::shared_ptr<const Image> image);

    // The predefined colours. Black, the greys, white and clear have two
    // components; the others four.
    static Color black();
    static Color darkGray();
    static Color lightGray();
    static Color white();
    static Color gray();
    static Color red();
    static Color green();
    static Color blue();
    static Color cyan();
    static Color yellow();
    static Color magenta();
    static Color orange();
    static Color purple();
    static Color brown();
    static Color clear();

    // The predefined colours in their fixed order: black, dark grey, light
    // grey, white, grey, red, green, blue, cyan, yellow, magenta, orange,
    // purple, brown, clear. Index outside 0..14 gives none.
    static constexpr int kPredefinedCount = 15;
    static std::optional<Color> predefined(int index);

    Space space() const { return _space; }
    bool isPattern() const { return _space == Space::Pattern; }
    const std::shared_ptr<const Image>& patternImage() const { return _pattern; }

    // 2 for White, 4 for RGB, 0 for a pattern.
    int numberOfComponents() const;
    // The components as stored: {white, alpha} or {red, green, blue, alpha};
    // empty for a pattern.
    std::vector<float> components() const;

    // Red, green, blue, alpha; a grey gives red = green = blue = white. A
    // pattern resolves to opaque mid grey (drawing uses the image itself).
    Rgba rgba() const;
    float alpha() const;

    // Same colour with another alpha (keeps the space; a pattern keeps its image).
    Color withAlpha(float alpha) const;

    bool operator==(const Color& other) const;

private:
    Space _space = Space::White;
    std::array<float, 4> _c{0, 0, 0, 0};
    std::shared_ptr<const Image> _pattern;
};

}  // namespace platform::graphics
