#pragma once
#include <memory>

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

// A label of the store's views: no background of its own, in the given font.
inline std::shared_ptr<platform::ui::Label> VDRClearLabel(const platform::graphics::Rect& frame,
                                                          const platform::graphics::Font& font) {
    auto label = std::make_shared<platform::ui::Label>(frame);
    label->setBackgroundColor(std::nullopt);
    label->setFont(font);
    return label;
}
