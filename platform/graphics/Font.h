#pragma once
#include <string>
#include <string_view>

namespace platform::graphics {

// The size of a label's font when nobody sets one.
inline constexpr float kStandardLabelFontSize = 17.0f;

// A font: a name as the system gave it, the bundled family drawn for it, a
// weight and a size in points. All families come from fixed font files (the
// sans family Liberation Sans, with DejaVu Sans where it has no glyph; DejaVu
// for the others), so text measures the same on every machine.
class Font {
public:
    enum class Family { Sans, Serif, Mono };

    // System font of the default size (kStandardLabelFontSize).
    Font();
    static Font systemFont(float size);
    static Font boldSystemFont(float size);
    // A font by name: sans names ("Arial", "Helvetica", ...) map to Liberation
    // Sans, serif names ("Times", "Georgia", ...) to DejaVu Serif, fixed-width
    // names ("Courier", "Menlo", ...) to DejaVu Sans Mono; a name ending in
    // "-Bold" or "Bold" is bold. Names we do not know draw as the sans family.
    static Font withName(std::string_view name, float size);

    const std::string& name() const { return _name; }
    Family family() const { return _family; }
    // The family names handed to the text layer, first choice first.
    const char* familyName() const;
    bool isBold() const { return _bold; }
    float pointSize() const { return _size; }

    Font withSize(float size) const;

    // Height of one line in points, from the current text metrics.
    float lineHeight() const;

    bool operator==(const Font& o) const {
        return _name == o._name && _family == o._family && _bold == o._bold && _size == o._size;
    }

private:
    Font(std::string name, Family family, bool bold, float size);
    std::string _name;
    Family _family = Family::Sans;
    bool _bold = false;
    float _size = kStandardLabelFontSize;
};

}  // namespace platform::graphics
