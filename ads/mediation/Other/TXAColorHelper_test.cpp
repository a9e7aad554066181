#include "ads/mediation/Other/TXAColorHelper.h"

#include <gtest/gtest.h>

namespace {

using platform::graphics::Color;

TEST(TXAColorHelper, ReadsSixHexDigitsWithOrWithoutOneHashAndRefusesOtherLengths) {
    struct Row {
        const char* text;
        std::optional<Color> color;
    };
    const Color white = Color::fromRGBA(1, 1, 1, 1);
    const std::vector<Row> rows = {
        {"#ffffff", white},
        {"FFFFFF", white},
        {" \t#FfFfFf\n ", white},
        {"#000000", Color::fromRGBA(0, 0, 0, 1)},
        {"#FF0000", Color::fromRGBA(1, 0, 0, 1)},
        {"#00ff00", Color::fromRGBA(0, 1, 0, 1)},
        {"102040", Color::fromRGBA(16 / 255.0f, 32 / 255.0f, 64 / 255.0f, 1)},
        // A pair that does not begin with a hex digit reads as 0; one that
        // does reads its leading digit.
        {"#GG80F", std::nullopt},
        {"GGFF00", Color::fromRGBA(0, 1, 0, 1)},
        {"#8G0000", Color::fromRGBA(8 / 255.0f, 0, 0, 1)},
        // The length test comes before the "#" is dropped.
        {"#FFF", std::nullopt},
        {"FFFFF", std::nullopt},
        {"#FFFFF", std::nullopt},
        {"", std::nullopt},
        {"##FFFFFF", std::nullopt},
        {"FFFFFFF", std::nullopt},
        {"green", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(TXAColorHelper::colorForHex(row.text), row.color);
    }
}

}  // namespace
