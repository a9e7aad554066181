#include "ads/mediation/Other/TXAColorHelper.h"


#include "platform/base/Text.h"

namespace {

// The text as UTF-16 code units, the units its length is counted in; none
// for text that is not UTF-8.
std::optional<std::u16string> utf16(const std::string& text) {
    if (!platform::base::isValidUtf8(text)) return std::nullopt;
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += 1 + extra;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

int hexDigit(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The leading hexadecimal digits of a pair (upper case by now).
unsigned pairValue(char16_t a, char16_t b) {
    int high = hexDigit(a);
    if (high < 0) return 0;
    int low = hexDigit(b);
    return low < 0 ? static_cast<unsigned>(high) : static_cast<unsigned>(high * 16 + low);
}

}  // namespace

std::optional<platform::graphics::Color> TXAColorHelper::colorForHex(const std::string& text) {
    auto units = utf16(platform::base::toUpper(platform::base::trimWhitespace(text)));
    if (!units || units->size() <= 5) return std::nullopt;
    std::u16string s = *units;
    if (s[0] == u'#') s.erase(0, 1);
    if (s.size() != 6) return std::nullopt;
    auto component = [&](int i) { return static_cast<float>(pairValue(s[i], s[i + 1])) / 255.0f; };
    return platform::graphics::Color::fromRGBA(component(0), component(2), component(4), 1.0f);
}
