#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ads/serving/ZT_Value.h"
#include "platform/graphics/Color.h"

// The banner colours the ad server may send with an answer ("color": "bd"
// text, "bg" background, six hexadecimal digits RRGGBB, maybe after "#").
class ZT_ColorManager {
public:
    static std::shared_ptr<ZT_ColorManager> current();

    // "#FF8800", "ff8800" with blanks around; none for any other form.
    static std::optional<platform::graphics::Color> parseColor(const std::optional<std::string>& text);
    // Replaces both colours from an answer's colour map; nil clears both.
    void handleColorCollection(const std::optional<ZT_Map>& colors);

    std::optional<platform::graphics::Color> textColor() const;
    std::optional<platform::graphics::Color> backgroundColor() const;

private:
    ZT_ColorManager() = default;
    mutable std::mutex _mutex;
    std::optional<platform::graphics::Color> _textColor;
    std::optional<platform::graphics::Color> _backgroundColor;
};
