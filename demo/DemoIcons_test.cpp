/*
 * Checks the demo icons pixel by pixel: the files on disk against freshly drawn pictures, the
 * destination icons' tiles and glyphs, and the greyed arrows. Generated pictures are encoded and
 * then decoded again, so the checks see what the encoder leaves of a drawing. The tests share no
 * state, and only the comparison with the served files reads the disk, from the icons folder under
 * VORL_DEMO_DIR.
 */
#include "demo/DemoIcons.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

using platform::graphics::Image;
using platform::graphics::Pixel;

namespace {

std::shared_ptr<Image> drawn(const std::string& name) {
    auto bytes = demo::encodeIcon(name);
    return Image::decode(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
}

// Nearly opaque and nearly white: 240 in each colour at alpha 255 passes, while a single channel
// of 235 fails, as the limits are strict.
bool isWhite(Pixel p) { return p.a > 200 && p.r > 235 && p.g > 235 && p.b > 235; }

}  // namespace

// The icon server answers the files of demo/icons: they must be what the
// generator draws (make-media writes them anew after a change to it).
TEST(DemoIconsTest, TheServedFilesAreTheGeneratorsPictures) {
    // With an empty list the loop below would compare nothing and the test would still pass.
    ASSERT_FALSE(demo::iconNames().empty());
    for (const auto& name : demo::iconNames()) {
        SCOPED_TRACE(name);
        auto file = Image::fromFile(std::filesystem::path(VORL_DEMO_DIR) / "icons" / name);
        auto picture = drawn(name);
        ASSERT_TRUE(file) << "missing or unreadable: run demo/make-media";
        ASSERT_TRUE(picture);
        // Sizes must match before the pixel loop, which reads both pictures at the file's
        // coordinates.
        ASSERT_EQ(file->pixelWidth(), picture->pixelWidth());
        ASSERT_EQ(file->pixelHeight(), picture->pixelHeight());
        int differing = 0;
        for (int y = 0; y < file->pixelHeight(); ++y)
            for (int x = 0; x < file->pixelWidth(); ++x) {
                Pixel a = file->pixelAt(x, y), b = picture->pixelAt(x, y);
                // Adds 0 or 1, so a pixel counts once however many channels differ; a difference
                // of 2 passes, one of 3 counts.
                differing += std::abs(a.r - b.r) > 2 || std::abs(a.g - b.g) > 2 || std::abs(a.b - b.b) > 2 ||
                             std::abs(a.a - b.a) > 2;
            }
        EXPECT_EQ(differing, 0) << "the file is not what the generator draws: run demo/make-media";
    }
    EXPECT_FALSE(demo::drawIcon("dest_nothing.png"));
    EXPECT_TRUE(demo::encodeIcon("dest_nothing.png").empty());
}

// A destination icon is a white pictogram on a rounded tile of its kind's own
// colour; the GIF one keeps its transparent corners through the encoder.
TEST(DemoIconsTest, DestinationIconsAreGlyphsOnTilesOfTheirKindsColour) {
    std::set<std::uint32_t> grounds;
    int kinds = 0;
    for (const auto& name : demo::iconNames()) {
        if (!name.starts_with("dest_")) continue;
        SCOPED_TRACE(name);
        ++kinds;
        auto icon = drawn(name);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->pixelAt(0, 0).a, 0) << "rounded corners";
        int glyph = 0, ground = 0;
        // The square holds 20 x 20 = 400 pixels, each counted as one or the other, so the two
        // limits together accept 21 to 339 white ones.
        for (int y = 6; y < 26; ++y)
            for (int x = 6; x < 26; ++x) (isWhite(icon->pixelAt(x, y)) ? glyph : ground)++;
        EXPECT_GT(glyph, 20) << "no pictogram";
        EXPECT_GT(ground, 60) << "the pictogram hides the tile";
        // Sampled above the counted square. The channels are packed into one number, (18, 52, 86)
        // giving 0x123456, so tiles differing by one step in one channel count as two colours.
        Pixel rim = icon->pixelAt(16, 3);
        grounds.insert(std::uint32_t(rim.r) << 16 | std::uint32_t(rim.g) << 8 | rim.b);
    }
    EXPECT_EQ(kinds, 10);
    EXPECT_EQ(grounds.size(), 10u) << "two kinds share a colour";
}

TEST(DemoIconsTest, DisabledArrowsAreTheEnabledOnesGreyed) {
    for (std::string side : {"backward", "forward"}) {
        SCOPED_TRACE(side);
        auto enabled = drawn(side + ".png");
        auto disabled = drawn(side + "_disabled.png");
        ASSERT_TRUE(enabled && disabled);
        ASSERT_EQ(enabled->pixelWidth(), disabled->pixelWidth());
        int shown = 0;
        for (int y = 0; y < enabled->pixelHeight(); ++y)
            for (int x = 0; x < enabled->pixelWidth(); ++x) {
                Pixel e = enabled->pixelAt(x, y), d = disabled->pixelAt(x, y);
                // Checked before the skip below, so transparent pixels are covered too: an enabled
                // alpha of 255 gives 178.5, and 177 to 180 pass.
                EXPECT_NEAR(d.a, e.a * 0.7, 2) << x << "," << y;
                if (d.a < 16) continue;
                ++shown;
                EXPECT_LE(std::abs(d.r - d.g) + std::abs(d.g - d.b), 2) << "not grey at " << x << "," << y;
                EXPECT_LT(d.r, 235) << "as bright as the enabled arrow at " << x << "," << y;
            }
        EXPECT_GT(shown, 150);
    }
    // The two arrows point opposite ways: one is the other mirrored.
    auto back = drawn("backward.png"), forward = drawn("forward.png");
    EXPECT_EQ(back->pixelAt(4, 15).a, 0);
    EXPECT_GT(forward->pixelAt(22, 15).a, 200);
    EXPECT_GT(back->pixelAt(8, 15).a, 200);
}
