/*
 * Turns a requested font name into one of three drawable families, a weight and a usable size. The
 * name is reduced to plain letters and matched against known prefixes, while the spelling the
 * caller gave is kept as the font's name. The public ways to make a font pass the size through one
 * fallback, so zero or negative sizes become the standard label size. Line height is not stored
 * but asked of the current text metrics.
 */
#include "platform/graphics/Font.h"

#include <cctype>

#include "platform/graphics/Text.h"

namespace platform::graphics {

namespace {

// Spaces, digits and punctuation are dropped so that spellings compare equal: "Times New Roman"
// becomes "timesnewroman".
std::string normalised(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '-') break;  // "Helvetica-Bold", "Arial-BoldMT": the family is before the dash
        if (std::isalpha(static_cast<unsigned char>(c))) out += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool startsWithAny(const std::string& s, std::initializer_list<const char*> prefixes) {
    for (const char* p : prefixes)
        if (s.rfind(p, 0) == 0) return true;
    return false;
}

// NaN also fails the comparison and so gets the default size.
float sizeOr(float size) { return size > 0 ? size : kStandardLabelFontSize; }

}  // namespace

Font::Font() : Font("System", Family::Sans, false, kStandardLabelFontSize) {}

Font::Font(std::string name, Family family, bool bold, float size)
    : _name(std::move(name)), _family(family), _bold(bold), _size(size) {}

Font Font::systemFont(float size) { return Font("System", Family::Sans, false, sizeOr(size)); }

Font Font::boldSystemFont(float size) { return Font("System-Bold", Family::Sans, true, sizeOr(size)); }

Font Font::withName(std::string_view name, float size) {
    std::string family = normalised(name);
    std::string lower;
    for (char c : name) lower += char(std::tolower(static_cast<unsigned char>(c)));
    // Searched in the whole lowercased name, because normalised() has already cut "-Bold" off the
    // family.
    bool bold = lower.find("bold") != std::string::npos;
    Family f = Family::Sans;
    if (startsWithAny(family, {"dejavusansmono", "courier", "menlo", "monaco", "mono", "consolas", "lucidaconsole"}))
        f = Family::Mono;
    else if (startsWithAny(family, {"dejavuserif", "times", "georgia", "palatino", "serif", "baskerville", "didot",
                                    "cochin", "garamond", "bodoni"}))
        f = Family::Serif;
    return Font(std::string(name), f, bold, sizeOr(size));
}

const char* Font::familyName() const {
    switch (_family) {
        case Family::Sans: return "Liberation Sans,DejaVu Sans";
        case Family::Serif: return "DejaVu Serif";
        case Family::Mono: return "DejaVu Sans Mono";
    }
    return "Liberation Sans,DejaVu Sans";
}

Font Font::withSize(float size) const { return Font(_name, _family, _bold, sizeOr(size)); }

float Font::lineHeight() const { return TextMetrics::current().lineHeight(*this); }

}  // namespace platform::graphics
