/*
 * Checks the predefined colours, the component layout of grey and RGB colours, and the identity of
 * pattern colours. The expected values are written out separately from the makers, so a changed
 * component or a changed order shows up as a failure.
 */
#include "platform/graphics/Color.h"

#include <gtest/gtest.h>

#include "platform/graphics/Image.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rgba;

TEST(Color, PredefinedColoursInTheirFixedOrder) {
    struct Case {
        Color (*make)();
        std::vector<float> components;
    };
    const float third = 1.0f / 3.0f;
    const std::vector<Case> order = {
        {Color::black, {0, 1}},          {Color::darkGray, {third, 1}},   {Color::lightGray, {2 * third, 1}},
        {Color::white, {1, 1}},          {Color::gray, {0.5f, 1}},        {Color::red, {1, 0, 0, 1}},
        {Color::green, {0, 1, 0, 1}},    {Color::blue, {0, 0, 1, 1}},     {Color::cyan, {0, 1, 1, 1}},
        {Color::yellow, {1, 1, 0, 1}},   {Color::magenta, {1, 0, 1, 1}},  {Color::orange, {1, 0.5f, 0, 1}},
        {Color::purple, {0.5f, 0, 0.5f, 1}}, {Color::brown, {0.6f, 0.4f, 0.2f, 1}}, {Color::clear, {0, 0}},
    };
    // Stops here on a mismatch, since the loop below indexes the list by the predefined count.
    ASSERT_EQ(int(order.size()), Color::kPredefinedCount);
    for (int i = 0; i < Color::kPredefinedCount; ++i) {
        SCOPED_TRACE(i);
        auto c = Color::predefined(i);
        ASSERT_TRUE(c.has_value());
        // Exact comparison with the named maker proves the order, while the float comparison
        // further down allows for rounding in values such as 2 * third.
        EXPECT_EQ(*c, order[i].make());
        EXPECT_EQ(c->numberOfComponents(), int(order[i].components.size()));
        auto got = c->components();
        ASSERT_EQ(got.size(), order[i].components.size());
        for (size_t k = 0; k < got.size(); ++k) EXPECT_FLOAT_EQ(got[k], order[i].components[k]);
    }
    EXPECT_FALSE(Color::predefined(-1).has_value());
    // The last valid index is 14, so 15 is the first one past the end.
    EXPECT_FALSE(Color::predefined(15).has_value());
}

TEST(Color, TwoComponentColoursResolveToEqualRedGreenBlue) {
    Color grey = Color::fromWhite(0.2f, 0.7f);
    EXPECT_EQ(grey.numberOfComponents(), 2);
    EXPECT_EQ(grey.rgba(), (Rgba{0.2f, 0.2f, 0.2f, 0.7f}));
    EXPECT_FLOAT_EQ(grey.alpha(), 0.7f);

    Color rgb = Color::fromRGBA(0.25f, 0.2f, 0.2f, 1);
    EXPECT_EQ(rgb.components(), (std::vector<float>{0.25f, 0.2f, 0.2f, 1}));
    EXPECT_FLOAT_EQ(rgb.withAlpha(0.5f).rgba().alpha, 0.5f);
    // The new alpha must land in slot 1 for a grey; in slot 3 the two colours would differ.
    EXPECT_EQ(Color::white().withAlpha(0.5f), Color::fromWhite(1, 0.5f));
    // Same look, other space: not the same colour as stored.
    EXPECT_NE(Color::fromWhite(1, 1), Color::fromRGBA(1, 1, 1, 1));
}

TEST(Color, PatternColourKeepsItsImage) {
    auto tile = std::make_shared<Image>(4, 4);
    Color p = Color::fromPatternImage(tile);
    EXPECT_TRUE(p.isPattern());
    EXPECT_EQ(p.patternImage(), tile);
    EXPECT_EQ(p.numberOfComponents(), 0);
    EXPECT_TRUE(p.components().empty());
    EXPECT_EQ(p, Color::fromPatternImage(tile));
    // A second image of the same size is another object, so the colours differ.
    EXPECT_NE(p, Color::fromPatternImage(std::make_shared<Image>(4, 4)));
}
