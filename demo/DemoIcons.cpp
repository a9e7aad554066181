/*
 * Draws the small icons by file name and turns them into the bytes of an image file. encodeIcon
 * asks drawIcon for the picture and picks GIF or PNG by the end of the name. drawIcon looks the
 * name up in a table that pairs a colour with a glyph function: a hit gets a 32 by 32 tile with
 * the glyph on top, and other listed names get a 30 by 30 arrow or tray, greyed for the disabled
 * ones. The glyph functions share one signature so that the table can point to them, and each sets
 * the colours it needs, because colours and line widths stay on the context from one call to the
 * next.
 */
#include "demo/DemoIcons.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Text.h"

namespace demo {

using namespace platform::graphics;

namespace {

// The value is 0xRRGGBB: 0x2060d0 gives 32, 96 and 208, each divided by 255.
Color rgb(std::uint32_t v, float alpha = 1) {
    return Color::fromRGBA(float((v >> 16) & 255) / 255, float((v >> 8) & 255) / 255, float(v & 255) / 255, alpha);
}

// Multiplies each channel by k and stops at 1. With 0xf09020 and 1.25, red would be 1.18 and
// becomes 1, while green is 0.71. There is no lower bound, so k must not be negative.
Color scaled(std::uint32_t v, float k) {
    auto part = [&](int shift) { return std::min(1.0f, float((v >> shift) & 255) / 255 * k); };
    return Color::fromRGBA(part(16), part(8), part(0));
}

const Color kGlyph = Color::white();

// Adds an arc of the circle to the path; angles in degrees, clockwise from
// the right (the y axis points down).
void arc(DrawingContext& c, Point centre, float radius, float from, float to) {
    // One segment for every five degrees but at least eight: 90 degrees take 18, and 30 degrees
    // take 8 rather than 6.
    int steps = std::max(8, int(std::abs(to - from) / 5));
    for (int i = 0; i <= steps; ++i) {
        float a = float((from + (to - from) * float(i) / float(steps)) * M_PI / 180);
        Point p{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
        // The first point starts a new subpath, so nothing joins the arc to what was in the path
        // before. The caller begins and paints the path.
        if (i == 0)
            c.moveTo(p);
        else
            c.addLineTo(p);
    }
}

// Fills with whatever fill colour is set at the time, so callers set it first.
void polygon(DrawingContext& c, std::initializer_list<Point> points) {
    c.beginPath();
    bool first = true;
    for (Point p : points) {
        if (first)
            c.moveTo(p);
        else
            c.addLineTo(p);
        first = false;
    }
    c.closePath();
    c.fillPath();
}

// The glyph colour and the width stay set on the context afterwards.
void strokeArc(DrawingContext& c, Point centre, float radius, float from, float to, float width) {
    c.setStrokeColor(kGlyph);
    c.setLineWidth(width);
    c.beginPath();
    arc(c, centre, radius, from, to);
    c.strokePath();
}

// A destination icon's ground: a rounded tile of the kind's colour, lighter
// at the top, with a thin darker rim.
void tile(DrawingContext& c, std::uint32_t colour) {
    // The gradient needs the clip to get its round corners. The clip is dropped again before the
    // rim is drawn, or it would cut into the rim's outer edge.
    c.saveState();
    c.beginPath();
    c.addRoundedRect({1, 1, 30, 30}, 7);
    c.clipToPath();
    c.drawLinearGradient({{0, scaled(colour, 1.25f)}, {1, scaled(colour, 0.8f)}}, {0, 1}, {0, 31});
    c.restoreState();
    c.setStrokeColor(Color::fromWhite(0, 0.3f));
    c.setLineWidth(1);
    c.beginPath();
    // Half a unit further in than the tile, with the radius smaller by the same half, so the line
    // of width 1 covers 1 to 2 and stays within the tile's edge.
    c.addRoundedRect({1.5f, 1.5f, 29, 29}, 6.5f);
    c.strokePath();
}

void centredText(DrawingContext& c, const std::string& text, float size, Rect area) {
    Font font = Font::boldSystemFont(size);
    Size s = measureText(text, font);
    // The text's box is placed by its measured height: in an area with its middle at 16, a height
    // of 18 starts at 7. The alignment centres it from side to side.
    drawText(c, text, {area.x(), area.midY() - s.height / 2, area.width(), s.height},
             TextStyle{font, kGlyph, TextAlignment::Center, LineBreakMode::Clip, 1});
}

void globe(DrawingContext& c, std::uint32_t) {
    c.setStrokeColor(kGlyph);
    c.setLineWidth(1.8f);
    c.strokeEllipseInRect({7, 7, 18, 18});
    c.strokeEllipseInRect({12, 7, 8, 18});
    c.strokeLine({7, 16}, {25, 16});
    // The two parallels are drawn from 7 to 25, but at those heights the circle reaches only from
    // about 8.2 to 23.8, so the clip trims their ends. Restoring also brings back the wider line.
    c.saveState();
    c.beginPath();
    c.addEllipseInRect({7, 7, 18, 18});
    c.clipToPath();
    c.setLineWidth(1.4f);
    c.strokeLine({7, 11.5f}, {25, 11.5f});
    c.strokeLine({7, 20.5f}, {25, 20.5f});
    c.restoreState();
}

void film(DrawingContext& c, std::uint32_t colour) {
    c.setFillColor(kGlyph);
    c.fillRoundedRect({5, 8, 22, 16}, 2);
    // The holes and the triangle are painted in the kind's plain colour, not cut out, so the
    // shaded tile does not show through them.
    c.setFillColor(rgb(colour));
    // Five holes along each edge, at x 7, 11, 15, 19 and 23.
    for (float x = 7; x < 26; x += 4) {
        c.fillRect({x, 9.5f, 2, 2});
        c.fillRect({x, 20.5f, 2, 2});
    }
    polygon(c, {{13, 12.5f}, {20.5f, 16}, {13, 19.5f}});
}

void speaker(DrawingContext& c, std::uint32_t) {
    c.setFillColor(kGlyph);
    polygon(c, {{6, 13}, {10, 13}, {15, 8}, {15, 24}, {10, 19}, {6, 19}});
    // Both waves are centred on the middle of the cone's wide side and open to the right, as angle
    // 0 points that way.
    strokeArc(c, {15, 16}, 4.5f, -45, 45, 1.8f);
    strokeArc(c, {15, 16}, 8.5f, -50, 50, 1.8f);
}

void phone(DrawingContext& c, std::uint32_t) {
    // A handset: the grip's arc, the ear and mouth pieces at its ends.
    strokeArc(c, {16, 19}, 9, 200, 340, 4.5f);
    c.setFillColor(kGlyph);
    // The arc ends near (7.5, 15.9) and (24.5, 15.9), inside these two pieces, which hide its cut
    // ends.
    c.fillRoundedRect({4.5f, 15, 7.5f, 6}, 2);
    c.fillRoundedRect({20, 15, 7.5f, 6}, 2);
}

void bag(DrawingContext& c, std::uint32_t colour) {
    // A shopping bag: a thin handle over a body that widens to the bottom.
    strokeArc(c, {16, 14.5f}, 4.5f, 180, 360, 1.6f);
    c.setFillColor(kGlyph);
    polygon(c, {{8.5f, 13}, {23.5f, 13}, {25.5f, 26}, {6.5f, 26}});
    c.setFillColor(rgb(colour));
    // The dots are centred on (11.5, 14.5) and (20.5, 14.5), exactly where the handle's arc ends,
    // so the handle seems to pass through the body. They must come after the body, which covers
    // those ends.
    c.fillEllipseInRect({10.4f, 13.4f, 2.2f, 2.2f});
    c.fillEllipseInRect({19.4f, 13.4f, 2.2f, 2.2f});
}

void note(DrawingContext& c, std::uint32_t) {
    c.setFillColor(kGlyph);
    c.fillEllipseInRect({8, 19, 7, 5});
    c.fillEllipseInRect({18, 17, 7, 5});
    // Each stem's right edge meets that of its note head, at 15 and at 25, and the slanted beam
    // joins their tops.
    c.fillRect({13.3f, 9, 1.7f, 12.5f});
    c.fillRect({23.3f, 7, 1.7f, 12.5f});
    polygon(c, {{13.3f, 9}, {25, 7}, {25, 10.5f}, {13.3f, 12.5f}});
}

void bubble(DrawingContext& c, std::uint32_t colour) {
    c.setFillColor(kGlyph);
    c.fillRoundedRect({5, 7, 22, 15}, 6);
    // The tail starts inside the body, so no gap shows between them.
    polygon(c, {{10, 20}, {8.5f, 26}, {16, 21}});
    c.setFillColor(rgb(colour));
    for (float x : {11.0f, 16.0f, 21.0f}) c.fillEllipseInRect({x - 1.6f, 12.9f, 3.2f, 3.2f});
}

void feed(DrawingContext& c, std::uint32_t) {
    c.setFillColor(kGlyph);
    c.fillEllipseInRect({7, 20.5f, 5, 5});
    // From 270 to 360 degrees is the quarter from straight up to the right, as y points down.
    strokeArc(c, {9, 23}, 8, 270, 360, 2.8f);
    strokeArc(c, {9, 23}, 14, 270, 360, 2.8f);
}

void coin(DrawingContext& c, std::uint32_t) {
    c.setStrokeColor(kGlyph);
    c.setLineWidth(2);
    c.strokeEllipseInRect({6.5f, 6.5f, 19, 19});
    centredText(c, "$", 14, {6, 6, 20, 20});
}

void question(DrawingContext& c, std::uint32_t) { centredText(c, "?", 20, {1, 1, 30, 30}); }

// The in-app browser's arrows: white with a shadow, for the light toolbar.
void arrow(DrawingContext& c, bool forward) {
    // The backward arrow is the forward one mirrored in the 30 wide picture: the tip at 25 goes to
    // 5.
    auto x = [&](float v) { return forward ? v : 30 - v; };
    // The shadow goes first, one unit lower, and the white arrow then covers all but its lower
    // edge.
    for (float dy : {1.0f, 0.0f}) {
        c.setFillColor(dy > 0 ? Color::fromWhite(0, 0.5f) : kGlyph);
        polygon(c, {{x(25), 15 + dy},
                    {x(15.5f), 6 + dy},
                    {x(15.5f), 11 + dy},
                    {x(5), 11 + dy},
                    {x(5), 19 + dy},
                    {x(15.5f), 19 + dy},
                    {x(15.5f), 24 + dy}});
    }
}

// The downloads tab: an arrow down into a tray.
void downloads(DrawingContext& c) {
    c.setFillColor(kGlyph);
    // The shaft ends at 13 and the head begins at 12; the overlap keeps a seam from showing.
    c.fillRect({13, 3, 4, 10});
    polygon(c, {{7.5f, 12}, {22.5f, 12}, {15, 20}});
    c.setStrokeColor(kGlyph);
    c.setLineWidth(2.5f);
    c.beginPath();
    // The path is left open, so the tray has no line across its top.
    c.moveTo({4.5f, 17});
    c.addLineTo({4.5f, 25});
    c.addLineTo({25.5f, 25});
    c.addLineTo({25.5f, 17});
    c.strokePath();
}

// What a disabled button shows: the same picture in greys, paler and fainter.
std::shared_ptr<Image> greyed(const Image& image) {
    auto out = std::make_shared<Image>(image.pixelWidth(), image.pixelHeight(), image.scale());
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x) {
            Pixel p = image.pixelAt(x, y);
            float light = 0.3f * float(p.r) + 0.59f * float(p.g) + 0.11f * float(p.b);
            // Squeezes the brightness into a narrow band: black gives 105 and white 194, so the
            // result fits a byte for every input.
            auto grey = std::uint8_t(std::lround(150 + (light - 128) * 0.35f));
            // Transparent pixels stay transparent, and an alpha of 200 becomes 140.
            out->setPixel(x, y, {grey, grey, grey, std::uint8_t(std::lround(float(p.a) * 0.7f))});
        }
    return out;
}

// What sets one kind's icon apart: the tile's colour as 0xRRGGBB, and the function that draws over
// the tile and is given that same colour.
struct Destination {
    std::uint32_t colour;
    void (*glyph)(DrawingContext&, std::uint32_t);
};

// One colour per destination kind, so a banner shows which kind it leads to.
const std::map<std::string, Destination>& destinations() {
    // The map is ordered by name, which also settles the order in which iconNames lists these
    // files.
    static const std::map<std::string, Destination> table = {
        {"dest_website.png", {0x2060d0, globe}},  {"dest_appstore.png", {0x20a040, bag}},
        {"dest_video.png", {0xd03030, film}},     {"dest_audio.png", {0xd08020, speaker}},
        {"dest_call.png", {0x30b0b0, phone}},     {"dest_itunes.png", {0xa030c0, note}},
        {"dest_twitter.png", {0x40a0f0, bubble}}, {"dest_rss.png", {0xf09020, feed}},
        {"dest_inapp.png", {0x806040, coin}},     {"dest_unknown.gif", {0x808080, question}},
    };
    return table;
}

// GIF with a palette of at most four colours, index 0 transparent. The data
// is LZW with a clear code before every second pixel, so no code outgrows
// three bits and no table is needed: small pictures only.
std::vector<std::uint8_t> encodeGif(const Image& image, const std::vector<Pixel>& palette) {
    // The palette must not have more than four entries: the table below writes four, and an index
    // above 3 would collide with the clear and end codes. Each side must fit 16 bits.
    const int w = image.pixelWidth(), h = image.pixelHeight();
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](int v) {
        // Low byte first, as GIF has it: 320 is written as 64, 1.
        out.push_back(std::uint8_t(v & 255));
        out.push_back(std::uint8_t(v >> 8));
    };
    u16(w);
    u16(h);
    out.insert(out.end(), {0x91, 0, 0});  // a global table of four colours
    for (int i = 0; i < 4; ++i) {
        // A shorter palette is filled up, since the header has promised four colours.
        Pixel p = i < int(palette.size()) ? palette[std::size_t(i)] : Pixel{};
        out.insert(out.end(), {p.r, p.g, p.b});
    }
    out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, 0, 0});  // colour 0 is transparent
    out.push_back(0x2C);
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    out.push_back(0);
    out.push_back(2);  // the least code size: two bits of colour

    std::vector<std::uint8_t> data;
    std::uint32_t bits = 0;
    int count = 0;
    // Packs three-bit codes from the low end and moves out each full byte. Codes 4, 2, 1 make 4 +
    // 16 + 64 = 84 in nine bits: the byte 84 goes out and one bit waits for the next code.
    auto code = [&](std::uint32_t c) {
        bits |= c << count;
        count += 3;
        while (count >= 8) {
            data.push_back(std::uint8_t(bits & 255));
            bits >>= 8;
            count -= 8;
        }
    };
    constexpr std::uint32_t kClear = 4, kEnd = 5;
    int run = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The count runs on across rows, so a clear comes before pixels 0, 2, 4 and so on.
            // That is three codes for two pixels: a 32 by 32 icon takes 1537 codes with the end
            // code, or 577 bytes.
            if (run++ % 2 == 0) code(kClear);
            Pixel p = image.pixelAt(x, y);
            std::uint32_t index = 0;
            // GIF has no partial transparency, so a pixel less than about half opaque keeps index
            // 0 and the rest become fully opaque.
            if (p.a >= 128) {
                long best = -1;
                // Takes the nearest colour by squared distance, starting at 1 because 0 means
                // transparent. On a tie the earlier entry stays.
                for (std::size_t i = 1; i < palette.size(); ++i) {
                    long dr = long(p.r) - palette[i].r, dg = long(p.g) - palette[i].g, db = long(p.b) - palette[i].b;
                    long d = dr * dr + dg * dg + db * db;
                    if (best < 0 || d < best) {
                        best = d;
                        index = std::uint32_t(i);
                    }
                }
            }
            code(index);
        }
    code(kEnd);
    // The last code may leave a partly filled byte; its unused high bits are zero.
    if (count > 0) data.push_back(std::uint8_t(bits & 255));
    // The data goes out in blocks of at most 255 bytes, each after its length in one byte: 577
    // bytes become 255, 255 and 67.
    for (std::size_t i = 0; i < data.size(); i += 255) {
        std::size_t n = std::min<std::size_t>(255, data.size() - i);
        out.push_back(std::uint8_t(n));
        out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + n));
    }
    // A block of length zero ends the picture's data, and the byte after it ends the file.
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

}  // namespace

// The destinations come first, then the toolbar pictures. drawIcon also uses this list to turn
// down unknown names, and a new name added here without a drawing of its own would come out as the
// backward arrow.
const std::vector<std::string>& iconNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, destination] : destinations()) n.push_back(name);
        for (const char* name : {"backward.png", "backward_disabled.png", "forward.png", "forward_disabled.png",
                                 "downloads.png"})
            n.push_back(name);
        return n;
    }();
    return names;
}

std::shared_ptr<Image> drawIcon(const std::string& fileName) {
    if (auto it = destinations().find(fileName); it != destinations().end()) {
        DrawingContext c(32, 32);
        tile(c, it->second.colour);
        it->second.glyph(c, it->second.colour);
        return c.makeImage();
    }
    bool disabled = fileName.ends_with("_disabled.png");
    // The ending "_disabled.png" has 13 characters, so "forward_disabled.png" is cut to "forward"
    // and becomes "forward.png".
    std::string base = disabled ? fileName.substr(0, fileName.size() - 13) + ".png" : fileName;
    // The full name is checked, not the shortened one, so "downloads_disabled.png" gives null
    // although "downloads.png" is listed.
    if (std::find(iconNames().begin(), iconNames().end(), fileName) == iconNames().end()) return nullptr;
    DrawingContext c(30, 30);
    if (base == "downloads.png")
        downloads(c);
    else
        arrow(c, base == "forward.png");
    auto image = c.makeImage();
    return disabled ? greyed(*image) : image;
}

std::vector<std::uint8_t> encodeIcon(const std::string& fileName) {
    auto image = drawIcon(fileName);
    if (!image) return {};
    if (!fileName.ends_with(".gif")) return image->encodePNG();
    // Slot 0 is the transparent one, followed by mid grey, white and dark grey. That suits the one
    // listed GIF, whose tile is 0x808080 with a white glyph; a coloured icon would lose its colour
    // here.
    return encodeGif(*image, {{}, {0x80, 0x80, 0x80, 255}, {0xff, 0xff, 0xff, 255}, {0x50, 0x50, 0x50, 255}});
}

}  // namespace demo
