/*
 * Turns the colour texts of an ad answer into colours and keeps the latest pair for whoever draws
 * the ad. handleColorCollection takes the map apart, parseColor cleans and checks each text, and
 * both results then replace the stored pair under the mutex. The getters copy one colour each
 * under that same mutex, so two getter calls in a row may see two different answers.
 */
#include "ads/serving/ZT_ColorManager.h"

#include "platform/base/ProcessWide.h"
#include "platform/base/Strings.h"

using platform::graphics::Color;

namespace {
// Knows capital letters only, so callers must upper-case first, as parseColor does.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// A pair read from its start up to the first character that is not a
// hexadecimal digit; 0 when it starts with one that is not.
int pairValue(char hi, char lo) {
    // "88" gives 8 * 16 + 8 = 136, while "F@" gives 15 because only the first digit counts.
    int h = hexDigit(hi);
    if (h < 0) return 0;
    int l = hexDigit(lo);
    return l < 0 ? h : h * 16 + l;
}
}  // namespace

std::shared_ptr<ZT_ColorManager> ZT_ColorManager::current() {
    return platform::base::processWide<ZT_ColorManager>(platform::base::ResetLayer::Subsystem, "ad colours", [] {
        return std::shared_ptr<ZT_ColorManager>(new ZT_ColorManager());
    });
}

std::optional<Color> ZT_ColorManager::parseColor(const std::optional<std::string>& text) {
    std::string s = platform::base::toUpper(platform::base::trimWhitespace(text.value_or("")));
    // Also catches nil, which became an empty text above, so s[0] exists below. "#12345" passes
    // here with six characters and fails the second check with five.
    if (s.size() < 6) return std::nullopt;
    if (s[0] == '#') s.erase(0, 1);
    if (s.size() != 6) return std::nullopt;
    return Color::fromRGBA(pairValue(s[0], s[1]) / 255.0f, pairValue(s[2], s[3]) / 255.0f,
                           pairValue(s[4], s[5]) / 255.0f, 1.0f);
}

void ZT_ColorManager::handleColorCollection(const std::optional<ZT_Map>& colors) {
    std::optional<Color> text, background;
    if (colors) {
        ZT_Value map = ZT_Value::map(*colors);
        // Only texts can name a colour; anything else sent there counts as missing.
        auto entry = [&](const char* key) -> std::optional<std::string> {
            ZT_Value v = map[key];
            if (v.isText()) return v.asText();
            return std::nullopt;
        };
        text = parseColor(entry("bd"));
        background = parseColor(entry("bg"));
    }
    std::lock_guard lock(_mutex);
    _textColor = text;
    _backgroundColor = background;
}

std::optional<Color> ZT_ColorManager::textColor() const {
    std::lock_guard lock(_mutex);
    return _textColor;
}

std::optional<Color> ZT_ColorManager::backgroundColor() const {
    std::lock_guard lock(_mutex);
    return _backgroundColor;
}
