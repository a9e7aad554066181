/*
 * Checks text measuring and drawing through the provider that TextMetrics::current() returns, with
 * real fonts except where a test installs the fixed metrics. Sizes come from measureText and line
 * contents from firstLines. Drawing goes into a small DrawingContext whose image is read back,
 * either reduced to the bounds of its ink or compared pixel by pixel with another picture.
 * Expectations are mostly relations between measurements, so they need few exact font widths. The
 * provider and its layout cache are shared by the whole process, so a test that swaps the provider
 * must put the default back before it ends.
 */
#include "platform/graphics/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unistd.h>
#include <thread>

#include "platform/graphics/DrawingContext.h"

using namespace platform::graphics;

namespace {

// Columns and rows of the picture that hold any ink.
struct Ink {
    // The minimums start far above, and the maximums just below, the coordinates of these small
    // pictures, so the first inked pixel sets all four. With no such pixel maxX stays -1, which is
    // what any() tests.
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
    bool any() const { return maxX >= 0; }
};

// Only pixels with alpha above 64 of 255 count, so faint antialiased edges do not widen the box.
// The bounds are inclusive: a single pixel at (7, 3) gives minX = maxX = 7. Without ink the
// starting values come back, so callers check any() before they trust the bounds.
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

// Must stay much wider than the widths used below; the wrapping test asserts that it is over 200
// points in one line before it lays it out at 120.
const char* kLong = "The quick brown fox jumps over the lazy dog and keeps running far away";

}  // namespace

TEST(Font, NamesMapToTheBundledFamilies) {
    struct Case {
        const char* name;
        Font::Family family;
        bool bold;
    };
    // A name that matches no family, or is empty, falls back to the regular sans family instead of
    // failing.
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
        // The font keeps the name it was asked for, even when another family stands in for it.
        EXPECT_EQ(f.name(), c.name);
        EXPECT_EQ(f.family(), c.family);
        EXPECT_EQ(f.isBold(), c.bold);
        EXPECT_EQ(f.pointSize(), 13);
    }
    EXPECT_TRUE(Font::boldSystemFont(16).isBold());
    EXPECT_FALSE(Font::systemFont(12).isBold());
    EXPECT_EQ(Font().pointSize(), kStandardLabelFontSize);
    // A size of 0 selects the standard label size, the same one a default-constructed Font has.
    EXPECT_EQ(Font::systemFont(0).pointSize(), kStandardLabelFontSize);
}

// Compares sizes with each other rather than with fixed numbers. The broken UTF-8 literal is
// written in two pieces because c and d are hexadecimal digits and would otherwise be read as part
// of the \xfe escape.
TEST(TextMetrics, MeasuringGrowsWithTextSizeAndWeight) {
    Font f = Font::systemFont(14);
    Size shortText = measureText("Vorl", f);
    Size longer = measureText("Vorl images", f);
    EXPECT_GT(shortText.width, 0);
    EXPECT_GT(longer.width, shortText.width);
    EXPECT_EQ(longer.height, shortText.height);
    // The height depends on the font and not on the letters: one line is the exact line height
    // rounded up to a whole point.
    EXPECT_EQ(shortText.height, std::ceil(f.lineHeight()));
    EXPECT_GT(measureText("Vorl images", Font::boldSystemFont(14)).width, longer.width);
    EXPECT_GT(measureText("Vorl", Font::systemFont(28)).height, shortText.height);
    // Empty text has no height either; it does not count as one blank line.
    EXPECT_EQ(measureText("", f), (Size{0, 0}));
    // Whole points, the same every time and from any thread.
    EXPECT_EQ(longer.width, std::ceil(longer.width));
    // Written by the other thread and read only after join(), so the variable itself needs no
    // lock.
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
    // Fatal, because the table below proves nothing unless the text is really too wide for 120
    // points.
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
        // The height tells how many lines were kept. One point of tolerance absorbs the rounding
        // up, since line is exact and the measured height is whole.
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
    // The line limit counts lines begun by a line feed as well: three paragraphs limited to 2
    // measure two lines.
    EXPECT_NEAR(measureText("a\nb\nc", f, 0, 2, LineBreakMode::WordWrap).height, 2 * line, 1);
}

TEST(TextMetrics, DrawsInsideItsRectangleWithAlignment) {
    Font f = Font::boldSystemFont(16);
    Size s = measureText("Vorl", f);
    struct Case {
        TextAlignment alignment;
        float expectMid;
    };
    // Covers x 10 to 210 and y 5 to 35 in a 220 by 40 picture, so a margin remains on every side
    // where stray ink would show up.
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
        // The middle of the ink is only near the middle of the measured box, because glyphs have
        // unequal blank space at their sides and the bounds are whole pixels; hence the tolerance
        // of 3.
        EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, c.expectMid, 3);
        EXPECT_GE(ink.minY, 5);
        EXPECT_LT(ink.maxY, 5 + s.height);
        // The ink is the text colour.
        Pixel strongest;
        // Edge pixels are only partly covered, so the colour is judged at the pixel with the
        // highest alpha, which must be fully opaque red.
        for (int y = ink.minY; y <= ink.maxY; ++y)
            for (int x = ink.minX; x <= ink.maxX; ++x)
                if (img->pixelAt(x, y).a > strongest.a) strongest = img->pixelAt(x, y);
        EXPECT_EQ(strongest, (Pixel{255, 0, 0, 255}));
    }
    // Long text in a short one-line rectangle: truncated inside it.
    DrawingContext ctx(300, 60);
    // With a line limit of 0 the rectangle's height decides how many lines are drawn. Ink may lie
    // in columns 20 to 119 and rows 10 to 49.
    drawText(ctx, kLong, {20, 10, 100, 40}, {f, Color::black(), TextAlignment::Left, LineBreakMode::TailTruncation, 0});
    Ink ink = inkOf(*ctx.makeImage());
    EXPECT_GE(ink.minX, 20);
    EXPECT_LT(ink.maxX, 120);
    EXPECT_GE(ink.minY, 10);
    EXPECT_LT(ink.maxY, 50);
}

TEST(TextMetrics, AWordLongerThanTheLineBreaksBetweenItsCharacters) {
    Font f = Font::systemFont(16);
    float line = f.lineHeight();
    auto& metrics = TextMetrics::current();
    // A word of 64,000 characters, as a server once sent in an alert.
    const std::string word(64000, 'w');
    // Averaged over ten letters because measuring rounds up to whole points: the error is then
    // below a tenth of a point a letter instead of up to a whole one.
    float perChar = measureText("wwwwwwwwww", f).width / 10;
    Size s = measureText(word, f, 260, 0, LineBreakMode::WordWrap);
    EXPECT_LE(s.width, 260);
    double lines = s.height / line;
    // Whole letters per line, then lines rounded up. If a letter were 12 points wide, 260 points
    // would hold 21 and the word would need 3048 lines. The 5 % tolerance covers the error in
    // perChar, which can shift the count per line.
    double expected = std::ceil(64000 / std::floor(260 / perChar));
    EXPECT_NEAR(lines, expected, expected * 0.05);
    // Every line but the last is full; the first holds as many as fit.
    std::string first = metrics.firstLines(word, f, 260, 1);
    EXPECT_EQ(first, std::string(first.size(), 'w')) << "no break character shows up in the text";
    // Together with the next check this shows the first line is as full as it can be: it fits, and
    // one more letter would not.
    EXPECT_LE(measureText(first, f).width, 260);
    EXPECT_GT(measureText(first + "w", f).width, 260);

    struct Case {
        const char* name;
        std::string text;
        std::string firstLine;  // at 100 points
    } cases[] = {
        // Words that fit a line still move to the next one whole.
        {"short words", "aaaa bbbbbbbb cc", "aaaa "},
        // A long word after a short one fills the rest of the line.
        {"short then long", "ab " + std::string(40, 'x'), "ab xxxxxxxxx"},
        // An accent stays on its letter.
        {"marks", [] {
             // Each round adds three bytes, the letter e and a two-byte combining accent, so the
             // word is 180 bytes but only 60 visible letters. How many fit is left open; the loop
             // below checks where the line ends instead.
             std::string t;
             for (int i = 0; i < 60; ++i) t += "e\xCC\x81";
             return t;
         }(), ""},
        // A zero-width space of the text itself is kept.
        {"own break point", "abc\xE2\x80\x8B" + std::string(40, 'y'), "abc\xE2\x80\x8Byyyyyyyyy"},
    };
    // The space at which a line breaks belongs to the line before it, so "aaaa " keeps its
    // trailing space. Cases that name a firstLine depend on the font's real widths at 16 points
    // and change if the font does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string got = metrics.firstLines(c.text, f, 100, 1);
        if (!c.firstLine.empty()) {
            EXPECT_EQ(got, c.firstLine);
        }
        // Compares byte for byte, so nothing may be inserted, dropped or replaced on the way
        // through the layout.
        EXPECT_EQ(c.text.compare(0, got.size(), got), 0) << "the first line is the start of the text";
        if (std::string(c.name) == "marks") {
            // Fatal, since the substr below would start before the beginning of a shorter string:
            // size() - 2 is unsigned and would wrap around.
            ASSERT_GE(got.size(), 3u);
            EXPECT_EQ(got.substr(got.size() - 2), "\xCC\x81") << "the line ends after a letter's accent";
        }
        EXPECT_EQ(metrics.firstLines(c.text, f, 100, 1000), c.text) << "fewer lines than asked: all of it";
    }
}

TEST(TextMetrics, ATextIsLaidOutOncePerFontWidthAndLimit) {
    auto& metrics = TextMetrics::current();
    Font f = Font::systemFont(15);
    // No other test here measures this text, so the first call is expected to add a layout rather
    // than find one.
    const std::string text = "A text measured and drawn again and again, " + std::to_string(::getpid());
    std::size_t before = metrics.cachedLayoutCount();
    Size once = measureText(text, f, 150, 0, LineBreakMode::WordWrap);
    std::size_t after = metrics.cachedLayoutCount();
    for (int i = 0; i < 50; ++i) EXPECT_EQ(measureText(text, f, 150, 0, LineBreakMode::WordWrap), once);
    // Drawing it wrapped to the same width in any alignment takes the same layout.
    DrawingContext ctx(200, 200);
    // The width of 150, the unlimited lines and the break mode match the measurement above; only
    // the alignment varies, and it must not lead to a new layout.
    for (auto a : {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right})
        drawText(ctx, text, {0, 0, 150, 200}, {f, Color::black(), a, LineBreakMode::WordWrap, 0});
    // Exact counts are compared only while the cache held fewer than 256 layouts. In a fuller
    // cache a new entry may push out an old one, and the count need not grow.
    if (before < 256) {
        EXPECT_EQ(after, before + 1);
        EXPECT_EQ(metrics.cachedLayoutCount(), after);
    }
    // Another width is another layout.
    measureText(text, f, 120, 0, LineBreakMode::WordWrap);
    if (after < 256) {
        EXPECT_EQ(metrics.cachedLayoutCount(), after + 1);
    }
}

TEST(TextMetrics, FixedMetricsCanBeInstalledForTests) {
    auto fixed = std::make_shared<FixedTextMetrics>(0.5f, 15.0f);
    // Applies to the whole process until the reset at the end. The checks in between are all
    // EXPECT: a failing ASSERT would leave the function early and the tests after it would run
    // with the fixed metrics.
    TextMetrics::setCurrent(fixed);
    Font arial = Font::withName("Arial", 10);  // 5 points a character
    EXPECT_EQ(measureText("abcd", arial), (Size{20, 15}));
    // The font asks the installed provider for its line height, so it follows the swap too.
    EXPECT_EQ(arial.lineHeight(), 15);
    // 50 points hold ten characters. "abcd efgh" is nine, or 45 points, as the space at the break
    // is not measured; two, two and one words make three lines of 15.
    EXPECT_EQ(measureText("abcd efgh ijkl mnop qrst", arial, 50, 0, LineBreakMode::WordWrap), (Size{45, 45}));
    EXPECT_EQ(measureText("abcd efgh ijkl mnop qrst", arial, 50, 2, LineBreakMode::WordWrap), (Size{45, 30}));
    // A single word of 14 characters is split into 10 and 4: the full first line is 50 points
    // wide, and two lines are 30 high.
    EXPECT_EQ(measureText("abcdefghijklmn", arial, 50, 2, LineBreakMode::WordWrap), (Size{50, 30}));
    EXPECT_EQ(fixed->firstLines("abcd efgh ijkl mnop qrst", arial, 50, 1), "abcd efgh ");
    EXPECT_EQ(fixed->firstLines("abcd efgh ijkl mnop qrst", arial, 50, 2), "abcd efgh ijkl mnop ");
    // The second line is the empty paragraph. The line feed between the two kept lines is
    // returned, but the one that ends the last kept line is not, unlike a space at a break.
    EXPECT_EQ(fixed->firstLines("abcd\n\nefgh", arial, 50, 2), "abcd\n");
    EXPECT_EQ(fixed->firstLines("abcd efgh", arial, 50, 3), "abcd efgh");
    DrawingContext ctx(100, 20);
    drawText(ctx, "ab", {0, 0, 100, 20}, {arial, Color::black(), TextAlignment::Left, LineBreakMode::Clip, 1});
    auto img = ctx.makeImage();
    // Each character is 5 points wide, so x = 2 lies within the box of the first one and x = 12
    // lies beyond the second, which ends at 10.
    EXPECT_EQ(img->pixelAt(2, 7).a, 255);
    EXPECT_EQ(img->pixelAt(12, 7).a, 0);
    TextMetrics::setCurrent(nullptr);
    EXPECT_NE(measureText("abcd", arial), (Size{20, 15}));
}

// A text far longer than its lines can show (an ad answer's million
// characters in a two-line banner) comes out as a shorter text with the same
// beginning: the same size, every line there, the same pixels. Truncated at
// the head or in the middle, it shows its end as a short text with the same
// beginning and end does: one of a few sentences, which nothing cuts short.
TEST(TextMetrics, AVeryLongTextShowsItsFirstLinesAsAShorterOneDoes) {
    for (const std::string words : {"Collect every card of the season, trade them with friends and win prizes. ",
                                     "One paragraph a line,\nand more of them.\n"}) {
        SCOPED_TRACE(words);
        std::string few, shorter, longer;
        while (few.size() < 100) few += words;
        while (shorter.size() < 20000) shorter += words;
        // Whole copies of words are appended each time, so all three texts begin and end alike and
        // differ only in length. With the first words few is 148 bytes, two copies of 74.
        longer = shorter;
        while (longer.size() < 1000000) longer += words;
        Font font = Font::withName("Arial", 13);
        float lh = TextMetrics::current().lineHeight(font);
        struct Case {
            const char* what;
            LineBreakMode mode;
            int lines;
            float width;
            bool showsTheEnd = false;
        };
        const Case cases[] = {
            {"banner label, as drawn", LineBreakMode::TailTruncation, 2, 270},
            {"banner label, its text rectangle", LineBreakMode::TailTruncation, 20, 270},
            {"one line", LineBreakMode::TailTruncation, 1, 200},
            {"one line, truncated at the head", LineBreakMode::HeadTruncation, 1, 200, true},
            {"one line, truncated in the middle", LineBreakMode::MiddleTruncation, 1, 200, true},
            {"banner label, truncated at the head", LineBreakMode::HeadTruncation, 2, 270, true},
            {"banner label, truncated in the middle", LineBreakMode::MiddleTruncation, 2, 270, true},
            {"word wrap", LineBreakMode::WordWrap, 3, 150},
            {"character wrap", LineBreakMode::CharacterWrap, 2, 150},
            {"clipped lines", LineBreakMode::Clip, 4, 120},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Modes that show the end are compared with the text of a few copies; the others need
            // only the same beginning.
            const std::string& alike = c.showsTheEnd ? few : shorter;
            Size small = measureText(alike, font, c.width, c.lines, c.mode);
            Size large = measureText(longer, font, c.width, c.lines, c.mode);
            EXPECT_EQ(large, small);
            // Every line asked for must be filled. The small amount taken off keeps a float
            // product a hair above a whole number, such as 300.00003, from being rounded up to
            // 301.
            EXPECT_EQ(large.height, std::ceil(c.lines * lh - 1e-3f));
            Rect rect(0, 0, c.width, std::ceil(c.lines * lh));
            DrawingContext a(int(c.width), int(rect.height())), b(int(c.width), int(rect.height()));
            TextStyle style{font, Color::black(), TextAlignment::Left, c.mode, c.lines};
            drawText(a, alike, rect, style);
            drawText(b, longer, rect, style);
            auto ia = a.makeImage(), ib = b.makeImage();
            // Two blank pictures would also be equal, so the comparison counts only once there is
            // ink.
            ASSERT_TRUE(inkOf(*ib).any());
            bool same = true;
            for (int y = 0; y < ia->pixelHeight() && same; ++y)
                for (int x = 0; x < ia->pixelWidth() && same; ++x) same = ia->pixelAt(x, y) == ib->pixelAt(x, y);
            EXPECT_TRUE(same);
        }
    }
}

// Truncated at the head or in the middle, a text far longer than its lines
// shows the end of the paragraph its last line is in, whatever ends the
// paragraph and however narrow its end: as a short text with the same
// beginning and the same paragraph's end does, exactly (size and pixels).
TEST(TextMetrics, ATruncatedVeryLongTextShowsTheEndOfItsParagraph) {
    const std::string head = "Collect every card of the season, ";
    std::string filler;
    while (filler.size() < 30000) filler += "trade them with friends and win prizes. ";
    // Three whole copies of the 40-byte phrase, so the short filler stops at the same place in the
    // phrase as the long one and the same words precede the paragraph's end. Changing the phrase
    // means changing this length.
    const std::string shortFiller = filler.substr(0, 120);
    std::string narrow;  // the narrowest letters of the font, a word of them
    // Having no spaces, it can only break between letters, and a line shows many more of these
    // than of ordinary words, so more of the paragraph's end has to be there.
    for (int i = 0; i < 200; ++i) narrow += i % 2 ? "i" : "l";
    // The separator comes before each paragraph, so the first one also closes the paragraph under
    // test. Numbering starts at 0 in both texts, which keeps their first later paragraphs
    // identical.
    auto paragraphs = [](const std::string& separator, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += separator + "A later paragraph, number " + std::to_string(i) + ".";
        return out;
    };
    struct Case {
        std::string what;
        std::string end;        // of the first paragraph
        std::string separator;  // between paragraphs
    } texts[] = {
        {"paragraphs ended by line feeds", "and these are its last words.", "\n"},
        {"paragraphs ended by carriage returns", "and these are its last words.", "\r"},
        {"paragraphs ended by carriage returns and line feeds", "and these are its last words.", "\r\n"},
        {"paragraphs ended by paragraph separators", "and these are its last words.", "\xE2\x80\xA9"},
        {"a paragraph ending in narrow letters", "and then " + narrow, "\n"},
    };
    struct Layout {
        LineBreakMode mode;
        int lines;
        float width;
    } layouts[] = {
        {LineBreakMode::HeadTruncation, 1, 200},
        {LineBreakMode::MiddleTruncation, 1, 200},
        {LineBreakMode::HeadTruncation, 2, 270},
        {LineBreakMode::MiddleTruncation, 2, 270},
    };
    Font font = Font::withName("Arial", 13);
    float lh = TextMetrics::current().lineHeight(font);
    for (const auto& t : texts) {
        SCOPED_TRACE(t.what);
        // The two texts share the head, the end and the first later paragraphs; they differ in how
        // much filler lies between and in how many paragraphs follow, 2000 against 2.
        const std::string longer = head + filler + t.end + paragraphs(t.separator, 2000);
        const std::string alike = head + shortFiller + t.end + paragraphs(t.separator, 2);
        for (const auto& l : layouts) {
            SCOPED_TRACE(std::to_string(int(l.mode)) + ", " + std::to_string(l.lines) + " lines");
            EXPECT_EQ(measureText(longer, font, l.width, l.lines, l.mode), measureText(alike, font, l.width, l.lines, l.mode));
            Rect rect(0, 0, l.width, std::ceil(l.lines * lh));
            DrawingContext a(int(l.width), int(rect.height())), b(int(l.width), int(rect.height()));
            TextStyle style{font, Color::black(), TextAlignment::Left, l.mode, l.lines};
            drawText(a, alike, rect, style);
            drawText(b, longer, rect, style);
            auto ia = a.makeImage(), ib = b.makeImage();
            ASSERT_TRUE(inkOf(*ib).any());
            // Counts every difference instead of stopping at the first, so a failure tells a
            // slight shift from an entirely different line.
            int differing = 0;
            for (int y = 0; y < ia->pixelHeight(); ++y)
                for (int x = 0; x < ia->pixelWidth(); ++x) differing += ia->pixelAt(x, y) != ib->pixelAt(x, y);
            EXPECT_EQ(differing, 0) << "pixels differ";
        }
    }
}
