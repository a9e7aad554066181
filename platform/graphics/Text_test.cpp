#include "platform/graphics/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "platform/graphics/DrawingContext.h"

using namespace platform::graphics;

namespace {

// Columns and rows of the picture that hold any ink.
struct Ink {
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
    bool any() const { return maxX >= 0; }
};

Ink inkOf(const Image& img) {
    Ink ink;
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x)
            if (img.pixelAt(x, y).a > 64) {
                ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
            }
    return ink;
}

const char* kLong = "The quick brown fox jumps over the lazy dog and keeps running far away";

}  // namespace

TEST(Font, NamesMapToTheBundledFamilies) {
    struct Case {
        const char* name;
        Font::Family family;
        bool bold;
    };
    const Case cases[] = {
        {"Arial", Font::Family::Sans, false},        {"Helvetica", Font::Family::Sans, false},
        {"Helvetica-Bold", Font::Family::Sans, true}, {"Arial-BoldMT", Font::Family::Sans, true},
        {"Times New Roman", Font::Family::Serif, false}, {"Georgia", Font::Family::Serif, false},
        {"Courier", Font::Family::Mono, false},      {"Courier-Bold", Font::Family::Mono, true},
        {"NoSuchFont", Font::Family::Sans, false},   {"", Font::Family::Sans, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Font f = Font::withName(c.name, 13);
        EXPECT_EQ(f.name(), c.name);
        EXPECT_EQ(f.family(), c.family);
        EXPECT_EQ(f.isBold(), c.bold);
        EXPECT_EQ(f.pointSize(), 13);
    }
    EXPECT_TRUE(Font::boldSystemFont(16).isBold());
    EXPECT_FALSE(Font::systemFont(12).isBold());
    EXPECT_EQ(Font().pointSize(), kStandardLabelFontSize);
    EXPECT_EQ(Font::systemFont(0).pointSize(), kStandardLabelFontSize);
}

TEST(TextMetrics, MeasuringGrowsWithTextSizeAndWeight) {
    Font f = Font::systemFont(14);
    Size shortText = measureText("Vorl", f);
    Size longer = measureText("Vorl images", f);
    EXPECT_GT(shortText.width, 0);
    EXPECT_GT(longer.width, shortText.width);
    EXPECT_EQ(longer.height, shortText.height);
    EXPECT_EQ(shortText.height, std::ceil(f.lineHeight()));
    EXPECT_GT(measureText("Vorl images", Font::boldSystemFont(14)).width, longer.width);
    EXPECT_GT(measureText("Vorl", Font::systemFont(28)).height, shortText.height);
    EXPECT_EQ(measureText("", f), (Size{0, 0}));
    // Whole points, the same every time and from any thread.
    EXPECT_EQ(longer.width, std::ceil(longer.width));
    Size fromThread;
    std::thread([&] { fromThread = measureText("Vorl images", f); }).join();
    EXPECT_EQ(fromThread, longer);
    // Broken UTF-8 measures instead of failing.
    EXPECT_GT(measureText(std::string("ab\xff\xfe" "cd"), f).width, 0);
}

TEST(TextMetrics, LineLimitsWrappingAndTruncation) {
    Font f = Font::systemFont(14);
    float line = f.lineHeight();
    Size natural = measureText(kLong, f);
    ASSERT_GT(natural.width, 200);

    struct Case {
        const char* name;
        int lines;
        LineBreakMode mode;
        int expectLines;  // -1: more than 2
    };
    const Case cases[] = {
        {"one line, truncated", 1, LineBreakMode::TailTruncation, 1},
        {"one line, clipped", 1, LineBreakMode::Clip, 1},
        {"two lines, truncated", 2, LineBreakMode::TailTruncation, 2},
        {"two lines, word wrap", 2, LineBreakMode::WordWrap, 2},
        {"unlimited", 0, LineBreakMode::WordWrap, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Size s = measureText(kLong, f, 120, c.lines, c.mode);
        EXPECT_LE(s.width, 120);
        if (c.expectLines > 0)
            EXPECT_NEAR(s.height, c.expectLines * line, 1);
        else
            EXPECT_GT(s.height, 2 * line + 1);
    }
    // Text that fits is not changed by a limit.
    EXPECT_EQ(measureText("Vorl", f, 300, 3, LineBreakMode::TailTruncation), measureText("Vorl", f));
    // A new line starts a new line even without a width.
    EXPECT_NEAR(measureText("a\nb\nc", f, 0, 0, LineBreakMode::WordWrap).height, 3 * line, 1);
    EXPECT_NEAR(measureText("a\nb\nc", f, 0, 2, LineBreakMode::WordWrap).height, 2 * line, 1);
}

TEST(TextMetrics, DrawsInsideItsRectangleWithAlignment) {
    Font f = Font::boldSystemFont(16);
    Size s = measureText("Vorl", f);
    struct Case {
        TextAlignment alignment;
        float expectMid;
    };
    const Rect rect(10, 5, 200, 30);
    const Case cases[] = {
        {TextAlignment::Left, rect.minX() + s.width / 2},
        {TextAlignment::Center, rect.midX()},
        {TextAlignment::Right, rect.maxX() - s.width / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.alignment));
        DrawingContext ctx(220, 40);
        drawText(ctx, "Vorl", rect, {f, Color::red(), c.alignment, LineBreakMode::TailTruncation, 1});
        auto img = ctx.makeImage();
        Ink ink = inkOf(*img);
        ASSERT_TRUE(ink.any());
        EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, c.expectMid, 3);
        EXPECT_GE(ink.minY, 5);
        EXPECT_LT(ink.maxY, 5 + s.height);
        // The ink is the text colour.
        Pixel strongest;
        for (int y = ink.minY; y <= ink.maxY; ++y)
            for (int x = ink.minX; x <= ink.maxX; ++x)
                if (img->pixelAt(x, y).a > strongest.a) strongest = img->pixelAt(x, y);
        EXPECT_EQ(strongest, (Pixel{255, 0, 0, 255}));
    }
    // Long text in a short one-line rectangle: truncated inside it.
    DrawingContext ctx(300, 60);
    drawText(ctx, kLong, {20, 10, 100, 40}, {f, Color::black(), TextAlignment::Left, LineBreakMode::TailTruncation, 0});
    Ink ink = inkOf(*ctx.makeImage());
    EXPECT_GE(ink.minX, 20);
    EXPECT_LT(ink.maxX, 120);
    EXPECT_GE(ink.minY, 10);
    EXPECT_LT(ink.maxY, 50);
}

TEST(TextMetrics, FixedMetricsCanBeInstalledForTests) {
    auto fixed = std::make_shared<FixedTextMetrics>(0.5f, 15.0f);
    TextMetrics::setCurrent(fixed);
    Font arial = Font::withName("Arial", 10);  // 5 points a character
    EXPECT_EQ(measureText("abcd", arial), (Size{20, 15}));
    EXPECT_EQ(arial.lineHeight(), 15);
    EXPECT_EQ(measureText("abcd efgh ijkl mnop qrst", arial, 50, 0, LineBreakMode::WordWrap), (Size{45, 45}));
    EXPECT_EQ(measureText("abcd efgh ijkl mnop qrst", arial, 50, 2, LineBreakMode::WordWrap), (Size{45, 30}));
    EXPECT_EQ(measureText("abcdefghijklmn", arial, 50, 2, LineBreakMode::WordWrap), (Size{50, 30}));
    DrawingContext ctx(100, 20);
    drawText(ctx, "ab", {0, 0, 100, 20}, {arial, Color::black(), TextAlignment::Left, LineBreakMode::Clip, 1});
    auto img = ctx.makeImage();
    EXPECT_EQ(img->pixelAt(2, 7).a, 255);
    EXPECT_EQ(img->pixelAt(12, 7).a, 0);
    TextMetrics::setCurrent(nullptr);
    EXPECT_NE(measureText("abcd", arial), (Size{20, 15}));
}
