/*
 * Checks the parser against a table of texts, then the shared manager through a run of answers.
 * The second test works on the process-wide object, so each step starts from the colours the step
 * before it left there.
 */
#include "ads/serving/ZT_ColorManager.h"

#include <gtest/gtest.h>

using platform::graphics::Rgba;

TEST(ZT_ColorManagerTest, ColourTexts) {
    // FF is 255 and gives 1.0; 88 is 8 * 16 + 8 = 136.
    const Rgba orange{1.0f, 136 / 255.0f, 0.0f, 1.0f};
    struct Case {
        std::optional<std::string> text;
        std::optional<Rgba> rgba;
    };
    const std::vector<Case> cases = {
        {"#ff8800", orange},
        {"FF8800", orange},
        {"  ff8800\n", orange},
        {"\t#FF8800\r\n", orange},
        {"000000", Rgba{0, 0, 0, 1}},
        {"#12345", std::nullopt},    // six characters, five digits
        {"1234567", std::nullopt},
        {"#1234567", std::nullopt},
        {"123", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {"ZZ8800", Rgba{0, 136 / 255.0f, 0, 1}},   // a pair that starts with no digit reads 0
        {"F@8800", Rgba{15 / 255.0f, 136 / 255.0f, 0, 1}},  // read up to the first non-digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(nil)"));
        auto color = ZT_ColorManager::parseColor(c.text);
        // Stops the test on a mismatch, so the expected value read below is there whenever a
        // colour is.
        ASSERT_EQ(color.has_value(), c.rgba.has_value());
        if (color) {
            EXPECT_EQ(color->rgba(), *c.rgba);
        }
    }
}

TEST(ZT_ColorManagerTest, EachAnswerReplacesBothColours) {
    auto colors = ZT_ColorManager::current();
    colors->handleColorCollection(ZT_Map{{"bd", ZT_Value::text("FFFFFF")}, {"bg", ZT_Value::text("#000080")}});
    ASSERT_TRUE(colors->textColor());
    ASSERT_TRUE(colors->backgroundColor());
    // The pair 80 is 8 * 16 + 0 = 128.
    EXPECT_EQ(colors->backgroundColor()->rgba(), (Rgba{0, 0, 128 / 255.0f, 1}));

    // The map has no "bd", so the white text colour of the previous answer must go rather than
    // linger.
    colors->handleColorCollection(ZT_Map{{"bg", ZT_Value::text("FF0000")}});
    EXPECT_FALSE(colors->textColor());
    EXPECT_EQ(colors->backgroundColor()->rgba(), (Rgba{1, 0, 0, 1}));

    // Values that are no texts count as missing.
    colors->handleColorCollection(ZT_Map{{"bd", ZT_Value::list({ZT_Value::text("FF0000")})}, {"bg", ZT_Value::integer(7)}});
    EXPECT_FALSE(colors->textColor());
    EXPECT_FALSE(colors->backgroundColor());

    // Sets a text colour first, so that the nil answer has something to clear.
    colors->handleColorCollection(ZT_Map{{"bd", ZT_Value::text("FFFFFF")}});
    colors->handleColorCollection(std::nullopt);
    EXPECT_FALSE(colors->textColor());
}
