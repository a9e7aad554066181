#include "platform/graphics/DrawingContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace platform::graphics;

namespace {

constexpr Pixel kClear{0, 0, 0, 0};
constexpr Pixel kBlack{0, 0, 0, 255};
constexpr Pixel kWhite{255, 255, 255, 255};
constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};

::testing::AssertionResult pixelNear(const Image& img, int x, int y, Pixel want, int tolerance = 2) {
    Pixel p = img.pixelAt(x, y);
    if (std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
        std::abs(p.b - want.b) <= tolerance && std::abs(p.a - want.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << int(p.r) << "," << int(p.g)
                                         << "," << int(p.b) << "," << int(p.a) << " not " << int(want.r) << ","
                                         << int(want.g) << "," << int(want.b) << "," << int(want.a);
}

// The rounded-corner copy as the content store's image code builds it: a
// unit-radius tangent-arc path under a scale of the corner sizes.
std::shared_ptr<Image> roundCorners(const Image& image, int cw, int ch) {
    int w = int(image.size().width), h = int(image.size().height);
    DrawingContext ctx(w, h);
    ctx.beginPath();
    Rect r(0, 0, image.size().width, image.size().height);
    if (cw == 0 || ch == 0) {
        ctx.addRect(r);
    } else {
        ctx.saveState();
        ctx.translate(r.minX(), r.minY());
        ctx.scaleBy(float(cw), float(ch));
        float fw = r.width() / cw, fh = r.height() / ch;
        ctx.moveTo({fw, fh / 2});
        ctx.addArcToPoint({fw, fh}, {fw / 2, fh}, 1);
        ctx.addArcToPoint({0, fh}, {0, fh / 2}, 1);
        ctx.addArcToPoint({0, 0}, {fw / 2, 0}, 1);
        ctx.addArcToPoint({fw, 0}, {fw, fh / 2}, 1);
        ctx.closePath();
        ctx.restoreState();
    }
    ctx.closePath();
    ctx.clipToPath();
    ctx.drawImage(image, {0, 0, float(w), float(h)});
    return ctx.makeImage();
}

std::shared_ptr<Image> solid(int w, int h, Pixel p) {
    auto img = std::make_shared<Image>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img->setPixel(x, y, p);
    return img;
}

}  // namespace

TEST(DrawingContext, RectanglesAtScaleOneAndTwo) {
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        auto ctx = DrawingContext::forSize({20, 10}, scale);
        EXPECT_EQ(ctx->pixelWidth(), int(20 * scale));
        ctx->setFillColor(Color::red());
        ctx->fillRect({5, 2, 10, 4});
        auto img = ctx->makeImage();
        EXPECT_EQ(img->scale(), scale);
        EXPECT_EQ(img->size(), (Size{20, 10}));
        auto at = [&](float x, float y) { return img->pixelAt(int(x * scale), int(y * scale)); };
        EXPECT_EQ(at(5, 2), kRed);
        EXPECT_EQ(at(14.5f, 5.5f), kRed);
        EXPECT_EQ(at(4.5f, 2), kClear);
        EXPECT_EQ(at(15, 2), kClear);
        EXPECT_EQ(at(5, 6), kClear);
    }
}

TEST(DrawingContext, DrawsIntoAnImagesOwnPixelsAtItsScale) {
    Image target(40, 20, 2);
    target.setPixel(1, 1, {0, 0, 255, 255});
    {
        DrawingContext ctx(target);
        EXPECT_EQ(ctx.size(), (Size{20, 10}));
        ctx.setFillColor(Color::red());
        ctx.fillRect({5, 2, 10, 4});
    }
    EXPECT_EQ(target.pixelAt(10, 4), kRed) << "points map to the image's pixels by its scale";
    EXPECT_EQ(target.pixelAt(29, 11), kRed);
    EXPECT_EQ(target.pixelAt(30, 4), kClear);
    EXPECT_EQ(target.pixelAt(1, 1), kBlue) << "what the image held stays where nothing was drawn";
}

TEST(DrawingContext, CloseButtonShapes) {
    // Black disc in (1,1,18,18), then one stroked path of the ring in
    // (0,0,20,20) and the two diagonals, white, line width 2.
    DrawingContext ctx(20, 20);
    ctx.setRecording(true);
    ctx.setFillColor(Color::black());
    ctx.setStrokeColor(Color::white());
    ctx.setLineWidth(2);
    ctx.fillEllipseInRect({1, 1, 18, 18});
    ctx.beginPath();
    ctx.addEllipseInRect({0, 0, 20, 20});
    ctx.moveTo({5, 5});
    ctx.addLineTo({15, 15});
    ctx.moveTo({15, 5});
    ctx.addLineTo({5, 15});
    ctx.strokePath();
    auto img = ctx.makeImage();
    EXPECT_TRUE(pixelNear(*img, 10, 10, kWhite, 40));   // where the cross meets
    EXPECT_TRUE(pixelNear(*img, 7, 7, kWhite, 40));     // on a diagonal
    EXPECT_TRUE(pixelNear(*img, 10, 4, kBlack, 2));     // inside the disc, off the cross
    EXPECT_TRUE(pixelNear(*img, 4, 10, kBlack, 2));
    EXPECT_TRUE(pixelNear(*img, 10, 0, kWhite, 60));    // the ring at the top
    EXPECT_EQ(img->pixelAt(0, 0).a, 0);                 // outside the circle
    EXPECT_EQ(img->pixelAt(19, 19).a, 0);
    EXPECT_EQ(ctx.recorded()[3], "fillEllipseInRect 1 1 18 18");
    EXPECT_FALSE(ctx.hasPath());
}

TEST(DrawingContext, LinearGradientWithStopsAndNoExtension) {
    // The banner's gradient: (c+1)/2 at the top, c from the middle stop down.
    const Color c = Color::fromWhite(0.2f, 1);
    const float h = 100, middle = 0.2f;
    DrawingContext ctx(10, int(h));
    ctx.setRecording(true);
    ctx.clipToRect({0, 0, 10, h});
    ctx.drawLinearGradient({{0, Color::fromRGBA(0.6f, 0.6f, 0.6f, 1)}, {middle, c}, {1, c}}, {0, 0}, {0, h});
    auto img = ctx.makeImage();
    EXPECT_TRUE(pixelNear(*img, 5, 0, {152, 152, 152, 255}, 3));  // 0.6 at the top
    EXPECT_TRUE(pixelNear(*img, 5, 10, {102, 102, 102, 255}, 3));  // halfway to the middle stop
    for (int y : {21, 50, 99}) EXPECT_TRUE(pixelNear(*img, 5, y, {51, 51, 51, 255}, 1)) << y;
    EXPECT_EQ(ctx.recorded().back(), "drawLinearGradient stops=0:0.6,0.6,0.6,1;0.2:0.2,0.2,0.2,1;1:0.2,0.2,0.2,1 from 0 0 to 0 100");

    // Without extension the area outside the gradient's line stays untouched.
    DrawingContext band(4, 30);
    band.drawLinearGradient({{0, Color::red()}, {1, Color::blue()}}, {0, 10}, {0, 20});
    auto b = band.makeImage();
    EXPECT_EQ(b->pixelAt(1, 5), kClear);
    EXPECT_EQ(b->pixelAt(1, 25), kClear);
    EXPECT_TRUE(pixelNear(*b, 1, 10, kRed, 30));
    EXPECT_TRUE(pixelNear(*b, 1, 19, kBlue, 30));

    DrawingContext padded(4, 30);
    padded.drawLinearGradient({{0, Color::red()}, {1, Color::blue()}}, {0, 10}, {0, 20}, false, true);
    auto p = padded.makeImage();
    EXPECT_EQ(p->pixelAt(1, 5), kClear);
    EXPECT_EQ(p->pixelAt(1, 25), kBlue);
}

TEST(DrawingContext, RoundedCornersFromTangentArcs) {
    auto square = solid(32, 32, kRed);
    auto round = roundCorners(*square, 10, 10);
    ASSERT_EQ(round->pixelWidth(), 32);
    ASSERT_EQ(round->pixelHeight(), 32);
    // Corner pixels lie outside the quarter circles of radius 10.
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {1, 1}, {30, 2}}) {
        EXPECT_EQ(round->pixelAt(x, y).a, 0) << x << "," << y;
    }
    // Inside the arcs and along the straight edges the picture is untouched.
    for (auto [x, y] : {std::pair{16, 16}, {4, 4}, {27, 27}, {16, 0}, {0, 16}, {31, 16}, {16, 31}}) {
        EXPECT_EQ(round->pixelAt(x, y), kRed) << x << "," << y;
    }
    // Pixel (2,2) has its centre 10.6 from the arc's centre: outside; (3,3) is 9.2 away: inside.
    EXPECT_LT(round->pixelAt(2, 2).a, 128);
    EXPECT_GT(round->pixelAt(3, 3).a, 128);

    // Elliptic corners: 10 wide, 4 high.
    auto flat = roundCorners(*square, 10, 4);
    EXPECT_EQ(flat->pixelAt(0, 4), kRed);        // below the corner's height already straight
    EXPECT_EQ(flat->pixelAt(1, 0).a, 0);         // still inside the corner's width
    EXPECT_EQ(flat->pixelAt(12, 0), kRed);

    // Corner sizes 0: the copy equals the picture.
    auto same = roundCorners(*square, 0, 0);
    EXPECT_EQ(std::memcmp(same->data(), square->data(), 32 * 32 * 4), 0);
}

TEST(DrawingContext, StateSavesColoursTransformAndClipButNotThePath) {
    DrawingContext ctx(20, 20);
    ctx.setFillColor(Color::red());
    ctx.saveState();
    ctx.setFillColor(Color::blue());
    ctx.translate(10, 10);
    ctx.clipToRect({0, 0, 5, 5});
    ctx.beginPath();
    ctx.addRect({-10, -10, 5, 5});  // (0,0)-(5,5) in the outer space
    ctx.restoreState();
    EXPECT_TRUE(ctx.hasPath());
    ctx.fillPath();  // red, unclipped, where the path was built
    ctx.fillRect({10, 10, 2, 2});  // identity transform again
    ctx.restoreState();            // unbalanced: ignored
    auto img = ctx.makeImage();
    EXPECT_EQ(img->pixelAt(2, 2), kRed);
    EXPECT_EQ(img->pixelAt(11, 11), kRed);
    EXPECT_EQ(img->pixelAt(15, 15), kClear);
}

TEST(DrawingContext, AlphaLayersImagesAndPatterns) {
    // Alpha multiplies; a transparency layer composites its contents once.
    DrawingContext ctx(40, 10);
    ctx.setAlpha(0.5f);
    ctx.setFillColor(Color::white());
    ctx.fillRect({0, 0, 10, 10});
    ctx.setAlpha(1);
    ctx.beginTransparencyLayer();
    ctx.fillRect({10, 0, 10, 10});
    ctx.fillRect({10, 0, 10, 10});  // overlapping inside the layer
    ctx.endTransparencyLayer(0.5f);
    auto img = ctx.makeImage();
    EXPECT_NEAR(img->pixelAt(5, 5).a, 128, 1);
    EXPECT_NEAR(img->pixelAt(15, 5).a, 128, 1);

    // A 2x1 picture (red, blue) scaled into 20x10.
    Image two(2, 1);
    two.setPixel(0, 0, kRed);
    two.setPixel(1, 0, kBlue);
    DrawingContext pic(30, 10);
    pic.drawImage(two, {5, 0, 20, 10});
    auto p = pic.makeImage();
    EXPECT_EQ(p->pixelAt(6, 5), kRed);
    EXPECT_EQ(p->pixelAt(23, 5), kBlue);
    EXPECT_EQ(p->pixelAt(2, 5), kClear);
    EXPECT_EQ(p->pixelAt(27, 5), kClear);

    // A pattern colour tiles its picture from the user-space origin.
    auto tile = std::make_shared<Image>(2, 2);
    tile->setPixel(0, 0, kRed);
    tile->setPixel(1, 0, kBlue);
    tile->setPixel(0, 1, kBlue);
    tile->setPixel(1, 1, kRed);
    DrawingContext tiled(8, 8);
    tiled.setFillColor(Color::fromPatternImage(tile));
    tiled.fillRect({0, 0, 8, 8});
    auto t = tiled.makeImage();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(t->pixelAt(x, y), (x + y) % 2 ? kBlue : kRed) << x << "," << y;

    // A 2x picture tiles at its size in points.
    DrawingContext hi(8, 8);
    hi.drawTiledImage(*tile->withScale(2), {0, 0, 8, 8});
    auto h = hi.makeImage();
    EXPECT_EQ(h->pixelAt(1, 1), h->pixelAt(2, 2));
    EXPECT_EQ(h->pixelAt(1, 0), h->pixelAt(0, 1));
}

TEST(DrawingContext, CurrentContextIsScopedPerThread) {
    EXPECT_EQ(DrawingContext::current(), nullptr);
    DrawingContext outer(1, 1), inner(1, 1);
    {
        DrawingContext::CurrentScope a(outer);
        EXPECT_EQ(DrawingContext::current(), &outer);
        {
            DrawingContext::CurrentScope b(inner);
            EXPECT_EQ(DrawingContext::current(), &inner);
        }
        EXPECT_EQ(DrawingContext::current(), &outer);
    }
    EXPECT_EQ(DrawingContext::current(), nullptr);
}

// A picture drawn again at a scale the context keeps its scaled pixels for
// (a photo on a 2x screen) must come out byte for byte as its first draw, and
// a picture whose pixels changed must never come out as it was.
TEST(DrawingContext, PicturesDrawnAgainComeOutAsDrawnFirst) {
    auto picture = [](int w, int h, float shade) {
        DrawingContext ctx(w, h);
        ctx.drawLinearGradient({{0, Color::fromRGBA(0.1f, 0.3f, shade, 0.9f)}, {1, Color::fromRGBA(0.9f, 0.6f, 0.2f)}},
                               {0, 0}, {float(w), float(h)});
        ctx.setFillColor(Color::fromWhite(1, 0.4f));
        for (int i = 0; i < 12; ++i) ctx.fillEllipseInRect({float(i * 25 % w), float(i * 37 % h), 30, 30});
        // Hard one-pixel lines, where resampling twice would show.
        ctx.setFillColor(Color::fromRGBA(1, 0, 0, 1));
        for (int x = 3; x < w; x += 7) ctx.fillRect({float(x), 0, 1, float(h)});
        return ctx.makeImage();
    };
    struct Case {
        const char* name;
        float scale;    // of the target
        Point offset;   // in points
        float drawn;    // the picture's size in points over its size in pixels
        float alpha;
        bool rounded;   // clipped to a rounded rectangle
    };
    const Case cases[] = {
        {"2x", 2, {0, 0}, 1, 1, false},
        {"2x, one pixel in", 2, {0.5f, 3}, 1, 1, false},
        {"4x", 4, {2, 1}, 1, 1, false},
        {"1x, drawn twice its size", 1, {7, 9}, 2, 1, false},
        {"2x, drawn half its size", 2, {0, 0}, 0.25f, 1, false},
        {"2x, half transparent, rounded", 2, {1, 1}, 1, 0.5f, true},
        {"2x, off the pixel grid", 2, {0.3f, 0.15f}, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = picture(int(std::lround(320 / c.drawn)), int(std::lround(240 / c.drawn)), 0.6f);
        auto background = picture(int(380 * c.scale), int(300 * c.scale), 0.2f);
        auto draw = [&](const Image& img) {
            auto target = background->withScale(c.scale);
            DrawingContext on(*target);
            on.translate(c.offset.x, c.offset.y);
            on.setAlpha(c.alpha);
            Rect r{0, 0, img.pixelWidth() * c.drawn, img.pixelHeight() * c.drawn};
            if (c.rounded) {
                on.beginPath();
                on.addRoundedRect(r, 20);
                on.clipToPath();
            }
            on.drawImage(img, r);
            return std::vector<uint8_t>(target->data(), target->data() + target->stride() * target->pixelHeight());
        };
        const auto first = draw(*image);
        for (int again = 0; again < 3; ++again) EXPECT_TRUE(draw(*image) == first) << "draw " << again + 2;
        // Changed in place: as a fresh picture of the new pixels draws.
        std::memset(image->mutableData() + image->stride() * 40, 0xff, std::size_t(image->stride()) * 10);
        const auto changed = draw(Image(*image));
        EXPECT_FALSE(changed == first);
        EXPECT_TRUE(draw(*image) == changed);
    }
}
