/*
 * Checks how a label measures, places and shrinks its text, under fixed text metrics that let the
 * expected numbers be worked out by hand. The fixture installs those metrics before a test body
 * runs; the tests then set up a label and compare rectangles, sizes or fonts. A small subclass
 * shifts the base text rectangle within the bounds, which works only if the base method answers
 * the text's own height and not that of the bounds.
 */
#include "platform/ui/Label.h"

#include "platform/ui/test/UiTestSupport.h"

namespace platform::ui {
namespace {

using tests::UiTest;

// A label that places its text vertically by the base text rectangle.
class AlignedLabel : public Label {
public:
    using Label::Label;
    int alignment = 0;
    Rect textRectForBoundsLimitedToNumberOfLines(const Rect& b, int lines) override {
        Rect r = Label::textRectForBoundsLimitedToNumberOfLines(b, lines);
        switch (alignment) {
            case 0: return {b.x(), b.y(), r.width(), r.height()};
            case 1: return {b.x(), b.y() + (b.height() - r.height()) * 0.5f, r.width(), r.height()};
            case 2: return {b.x(), b.y() + b.height() - r.height(), r.width(), r.height()};
            default: return b;
        }
    }
};

class LabelTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        graphics::TextMetrics::setCurrent(std::make_shared<graphics::FixedTextMetrics>(0.5f, 15.0f));
    }
};

TEST_F(LabelTest, TheBaseTextRectangleGivesTheTextsOwnSize) {
    AlignedLabel label(Rect{0, 0, 100, 40});
    label.setText("Ad text");
    // The bounds are 40 high and the text 15, so the centre is at (40 - 15) * 0.5 = 12.5 and the
    // bottom at 40 - 15 = 25. Alignment 7 takes the default branch and gives the whole bounds.
    // Only y and height are compared.
    struct Case {
        int alignment;
        Rect expected;
    } cases[] = {{0, {0, 0, 0, 15}}, {1, {0, 12.5f, 0, 15}}, {2, {0, 25, 0, 15}}, {7, {0, 0, 100, 40}}};
    for (auto& c : cases) {
        label.alignment = c.alignment;
        Rect r = label.textRectForBoundsLimitedToNumberOfLines(label.bounds(), 20);
        EXPECT_FLOAT_EQ(r.y(), c.expected.y()) << c.alignment;
        EXPECT_FLOAT_EQ(r.height(), c.expected.height()) << c.alignment;
    }
}

TEST_F(LabelTest, SizeToFitMeasuresTheText) {
    Label label;
    label.setFont(Font::systemFont(10));
    label.setText("Building photo list ...");
    label.sizeToFit();
    // 23 characters of 5 points, one line of 15.
    EXPECT_FLOAT_EQ(label.frame().width(), 115);
    EXPECT_FLOAT_EQ(label.frame().height(), 15);

    Label wrapped(Rect{0, 0, 50, 100});
    wrapped.setFont(Font::systemFont(10));
    wrapped.setNumberOfLines(2);
    wrapped.setLineBreakMode(LineBreakMode::TailTruncation);
    wrapped.setText("one two three four five six");
    // The text has 27 characters of 5 points, 135 in all, so a width of 50 needs at least three
    // lines; the limit of two gives 2 * 15 = 30.
    Size s = wrapped.sizeThatFits({50, 100});
    EXPECT_FLOAT_EQ(s.height, 30) << "at most two lines";
}

TEST_F(LabelTest, StartsAsAPlainOneLineLabel) {
    Label label;
    EXPECT_EQ(label.font().pointSize(), graphics::kStandardLabelFontSize);
    EXPECT_EQ(label.numberOfLines(), 1);
    EXPECT_EQ(label.lineBreakMode(), LineBreakMode::TailTruncation);
    EXPECT_EQ(int(LineBreakMode::TailTruncation), 4);
    EXPECT_EQ(label.backgroundColor(), Color::white());
    EXPECT_FALSE(label.isUserInteractionEnabled());
}


TEST_F(LabelTest, AOneLineLabelThatAdjustsShrinksItsTextToTheWidth) {
    // Fixed metrics: each character is half the font size wide.
    struct Case {
        const char* name;
        std::string text;
        float width;
        int lines;
        bool adjusts;
        float minimum;
        // Ten characters at size s are 5s wide: a width of 80 gives 16 and 75 gives 15. A width of
        // 20 would give 4, which the minimum raises to 8.
        float drawnSize;
    } cases[] = {
        {"fits as it is", "0123456789", 100, 1, true, 8, 20},
        {"shrunk until it fits", "0123456789", 80, 1, true, 8, 16},
        {"half points", "0123456789", 75, 1, true, 8, 15},
        {"never below the minimum", "0123456789", 20, 1, true, 8, 8},
        {"not asked to adjust", "0123456789", 80, 1, false, 8, 20},
        {"wrapping labels keep their size", "0123456789", 80, 2, true, 8, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Label label(Rect{0, 0, c.width, 30});
        label.setFont(Font::systemFont(20));
        label.setText(c.text);
        label.setNumberOfLines(c.lines);
        label.setAdjustsFontSizeToFitWidth(c.adjusts);
        label.setMinimumFontSize(c.minimum);
        auto font = label.fontForWidth(c.width);
        EXPECT_EQ(font.pointSize(), c.drawnSize);
        EXPECT_EQ(font.isBold(), label.font().isBold());
        // At the minimum size the text may still be too wide (8 * 5 = 40 in a width of 20), so the
        // fit is checked only above it.
        if (c.adjusts && c.drawnSize > c.minimum && c.lines == 1) {
            EXPECT_LE(graphics::measureText(c.text, font).width, c.width);
        }
    }
}

}  // namespace
}  // namespace platform::ui
