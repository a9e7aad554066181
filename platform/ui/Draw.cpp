/*
 * Shared drawing routines for colors, gradients, rounded shapes, text, icons and images. Each
 * works on the context it is given and computes its geometry from the rectangle passed in. Those
 * that clip, and the icon routine, save and restore the context state; the plain rounded fill and
 * stroke leave their color and line width set for whatever is drawn next.
 */
#include "platform/ui/Draw.h"

#include <algorithm>
#include <cmath>

namespace platform::ui::draw {

Color hex(unsigned rgb, float alpha) {
    // Shifts out one byte per channel and scales it to 0 to 1: 0x3366CC gives 51, 102 and 204, so
    // 0.2, 0.4 and 0.8. Bits above the lowest 24 are ignored; opacity comes from `alpha` alone.
    return Color::fromRGBA(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha);
}

// Moves each channel, alpha included, from a to b: 0 gives a, 1 gives b, and red 0.2 to 0.6 at
// 0.25 gives 0.3. `t` is not clamped here, so keep it within 0 to 1.
Color mix(const Color& a, const Color& b, float t) {
    auto x = a.rgba(), y = b.rgba();
    return Color::fromRGBA(x.red + (y.red - x.red) * t, x.green + (y.green - x.green) * t,
                           x.blue + (y.blue - x.blue) * t, x.alpha + (y.alpha - x.alpha) * t);
}

void verticalGradient(DrawingContext& ctx, const Rect& r, const Color& top, const Color& bottom) {
    ctx.saveState();
    // The gradient's two points fix only its vertical run; the clip keeps the color within the
    // sides. Restoring the state afterwards lifts the clip again.
    ctx.clipToRect(r);
    ctx.drawLinearGradient({{0, top}, {1, bottom}}, {r.x(), r.y()}, {r.x(), r.maxY()});
    ctx.restoreState();
}

void roundedGradient(DrawingContext& ctx, const Rect& r, float radius, const Color& top, const Color& bottom) {
    ctx.saveState();
    // Starts a fresh path, so that an earlier one left in the context cannot become part of the
    // clip.
    ctx.beginPath();
    ctx.addRoundedRect(r, radius);
    ctx.clipToPath();
    ctx.drawLinearGradient({{0, top}, {1, bottom}}, {r.x(), r.y()}, {r.x(), r.maxY()});
    ctx.restoreState();
}

void fillRounded(DrawingContext& ctx, const Rect& r, float radius, const Color& color) {
    ctx.setFillColor(color);
    ctx.fillRoundedRect(r, radius);
}

void strokeRounded(DrawingContext& ctx, const Rect& r, float radius, const Color& color, float width) {
    ctx.setStrokeColor(color);
    ctx.setLineWidth(width);
    ctx.beginPath();
    // A stroke lies half on each side of its path. Moving the path in by half the width keeps it
    // inside the rectangle: for width 1 and edges 0 and 20 the path runs at 0.5 and 19.5.
    ctx.addRoundedRect(r.insetBy(width / 2, width / 2), radius);
    ctx.strokePath();
}

void text(DrawingContext& ctx, const std::string& s, const Rect& r, const graphics::Font& font, const Color& color,
          TextAlignment alignment, int lines) {
    if (s.empty() || r.isEmpty()) return;
    // Measured with the same width, line limit and truncation as the drawing below; otherwise the
    // centring would be off. Text 20 high in a rectangle 44 high starts 12 below its top.
    Size size = graphics::measureText(s, font, r.width(), lines, LineBreakMode::TailTruncation);
    // Text taller than the rectangle is cut to its height, so the offset never goes negative and
    // the text starts at the top.
    float h = std::min(size.height, r.height());
    graphics::TextStyle style;
    style.font = font;
    style.color = color;
    style.alignment = alignment;
    style.numberOfLines = lines;
    style.lineBreakMode = LineBreakMode::TailTruncation;
    graphics::drawText(ctx, s, {r.x(), r.y() + (r.height() - h) / 2, r.width(), h}, style);
}

// Icons are drawn at a fixed size around the middle of the rectangle and do not scale with it.
// Fill and stroke colors are both set because some icons use both; an item without a case draws
// nothing.
void systemIcon(DrawingContext& ctx, BarButtonSystemItem item, const Rect& r, const Color& color) {
    float cx = r.midX(), cy = r.midY();
    ctx.saveState();
    ctx.setFillColor(color);
    ctx.setStrokeColor(color);
    ctx.setLineWidth(2.5f);
    switch (item) {
        case BarButtonSystemItem::Play:
            ctx.beginPath();
            ctx.moveTo({cx - 6, cy - 8});
            ctx.addLineTo({cx + 8, cy});
            ctx.addLineTo({cx - 6, cy + 8});
            ctx.closePath();
            ctx.fillPath();
            break;
        case BarButtonSystemItem::Pause:
            ctx.fillRect({cx - 7, cy - 8, 5, 16});
            ctx.fillRect({cx + 2, cy - 8, 5, 16});
            break;
        case BarButtonSystemItem::Stop:
            ctx.strokeLine({cx - 7, cy - 7}, {cx + 7, cy + 7});
            ctx.strokeLine({cx + 7, cy - 7}, {cx - 7, cy + 7});
            break;
        case BarButtonSystemItem::Refresh: {
            // An open ring with an arrow head at its end.
            ctx.beginPath();
            for (int i = 0; i <= 20; ++i) {
                // The angle starts 0.3 radians past the top and sweeps 2π - 0.9 in 20 steps,
                // ending 0.6 short of the top. The gap of 0.9 leaves room for the arrow head.
                double a = -M_PI / 2 + 0.3 + i * (2 * M_PI - 0.9) / 20;
                Point p{float(cx + 7 * std::cos(a)), float(cy + 7 * std::sin(a))};
                if (i == 0)
                    ctx.moveTo(p);
                else
                    ctx.addLineTo(p);
            }
            ctx.strokePath();
            ctx.beginPath();
            ctx.moveTo({cx - 1, cy - 12});
            ctx.addLineTo({cx + 4, cy - 7});
            ctx.addLineTo({cx - 1, cy - 2});
            ctx.closePath();
            ctx.fillPath();
            break;
        }
        case BarButtonSystemItem::Action:
            ctx.setLineWidth(2);
            // The path is stroked without being closed, which leaves the box open at its upper
            // right, where the arrow comes out.
            ctx.beginPath();
            ctx.moveTo({cx - 3, cy - 6});
            ctx.addLineTo({cx - 8, cy - 6});
            ctx.addLineTo({cx - 8, cy + 8});
            ctx.addLineTo({cx + 8, cy + 8});
            ctx.addLineTo({cx + 8, cy + 2});
            ctx.strokePath();
            ctx.strokeLine({cx - 2, cy + 3}, {cx + 7, cy - 6});
            ctx.beginPath();
            ctx.moveTo({cx + 1, cy - 9});
            ctx.addLineTo({cx + 9, cy - 9});
            ctx.addLineTo({cx + 9, cy - 1});
            ctx.closePath();
            ctx.fillPath();
            break;
        case BarButtonSystemItem::Add:
            ctx.fillRect({cx - 8, cy - 1.5f, 16, 3});
            ctx.fillRect({cx - 1.5f, cy - 8, 3, 16});
            break;
        default: break;
    }
    ctx.restoreState();
}

void imageFitted(DrawingContext& ctx, const Image& image, const Rect& r) {
    Size s = image.size();
    if (s.width <= 0 || s.height <= 0 || r.isEmpty()) return;
    // The cap of 1 means a small image is never enlarged. An image of 100 by 50 in a square of 40
    // gets 0.4 and is drawn 40 by 20, with 10 free above and below.
    float k = std::min({1.0f, r.width() / s.width, r.height() / s.height});
    float w = s.width * k, h = s.height * k;
    ctx.drawImage(image, {r.midX() - w / 2, r.midY() - h / 2, w, h});
}

}  // namespace platform::ui::draw
