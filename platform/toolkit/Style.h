#pragma once
#include <memory>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"

namespace platform::toolkit {

// How a photo page draws its caption: text over a translucent band.
struct CaptionStyle {
    graphics::Font font = graphics::Font::systemFont(12);
    graphics::Color textColor = graphics::Color::white();
    graphics::Color backgroundColor = graphics::Color::fromWhite(0, 0.5f);
    float padding = 8;

    // What a page uses when it was given no style.
    static std::shared_ptr<const CaptionStyle> defaultStyle();
};
using CaptionStyleRef = std::shared_ptr<const CaptionStyle>;

}  // namespace platform::toolkit
