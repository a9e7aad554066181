#pragma once
// Drawing helpers shared by the layer's views; not for other layers.
#include <string>

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Text.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/UITypes.h"

namespace platform::ui::draw {

using graphics::DrawingContext;

// 0xRRGGBB.
Color hex(unsigned rgb, float alpha = 1);
Color mix(const Color& a, const Color& b, float t);

void verticalGradient(DrawingContext& ctx, const Rect& r, const Color& top, const Color& bottom);
void roundedGradient(DrawingContext& ctx, const Rect& r, float radius, const Color& top, const Color& bottom);
void fillRounded(DrawingContext& ctx, const Rect& r, float radius, const Color& color);
void strokeRounded(DrawingContext& ctx, const Rect& r, float radius, const Color& color, float width = 1);
// Text vertically centred in the rectangle.
void text(DrawingContext& ctx, const std::string& s, const Rect& r, const graphics::Font& font, const Color& color,
          TextAlignment alignment = TextAlignment::Center, int lines = 1);
// A system item's icon or word, centred in the rectangle.
void systemIcon(DrawingContext& ctx, BarButtonSystemItem item, const Rect& r, const Color& color);
// The image fitted into the rectangle keeping its proportions, centred.
void imageFitted(DrawingContext& ctx, const Image& image, const Rect& r);

}  // namespace platform::ui::draw
