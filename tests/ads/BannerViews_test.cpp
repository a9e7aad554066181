// The banner ad views on their own: layout, the background gradient, the
// close button, the label's alignment and the destination icons from the
// icon server.
#include <gtest/gtest.h>

#include "ads/serving/ZT_AdImageView.h"
#include "ads/serving/ZT_AdTextIconView.h"
#include "ads/serving/ZT_AdTextView.h"
#include "ads/serving/ZT_CloseButtonView.h"
#include "ads/serving/ZT_DestinationTypeView.h"
#include "ads/serving/ZT_Label.h"
#include "ads/serving/ZT_ResourcesManager.h"
#include "ads/serving/ZT_TransitionDescriptor.h"
#include "ads/serving/ZT_ZentrelViewController.h"
#include "ads/serving/ZT_ZentrelDelegateWrapper.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Renderer.h"
#include "tests/ads/AdViewsTestSupport.h"

using namespace tests;
using platform::graphics::Color;
using platform::graphics::Rect;

namespace {

// The colour stays empty until a test assigns it, and drawing asks for it through the override, so
// a test can change the background without building a new delegate.
struct ColouredDelegate : RecordingBannerDelegate {
    std::optional<Color> background;
    std::optional<Color> adBackgroundColor() override { return background; }
};

// The wrapper is built from the two members above it, so their order matters: members are
// initialised as declared. The fixture and the wrapper share one delegate, which is why assigning
// coloured->background later still reaches a view that was given the wrapper.
struct BannerViewsTest : AdViewsTest {
    std::shared_ptr<ColouredDelegate> coloured = std::make_shared<ColouredDelegate>();
    std::shared_ptr<ZentrelView> anchor = someView();
    std::shared_ptr<ZT_ZentrelDelegateWrapper> wrapper = std::make_shared<ZT_ZentrelDelegateWrapper>(coloured, anchor);

    // Builds a bare view with no banner around it and forces the layout pass, so the frames of its
    // subviews can be read straight away, without turning the run loop.
    template <typename V>
    static std::shared_ptr<V> laidOut(float width, float height) {
        auto v = platform::ui::make<V>();
        v->setFrame({0, 0, width, height});
        v->layoutIfNeeded();
        return v;
    }
    // What drawRect asks of the drawing context.
    static std::vector<std::string> drawing(platform::ui::View& view) {
        // drawRect takes only a rectangle and finds its context as the current one, so the scope
        // object has to live until the call is over. Recording is switched on first, or the
        // commands would not be kept.
        auto ctx = platform::graphics::DrawingContext::forSize(view.bounds().size);
        ctx->setRecording(true);
        platform::graphics::DrawingContext::CurrentScope scope(*ctx);
        view.drawRect(view.bounds());
        return ctx->recorded();
    }
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. The first gradient wins, and the "(none)" answer lets a test assert that
    // nothing was drawn.
    static std::string gradientOf(const std::vector<std::string>& lines) {
        for (const auto& l : lines)
            if (l.rfind("drawLinearGradient", 0) == 0) return l;
        return "(none)";
    }
};

}  // namespace

TEST_F(BannerViewsTest, TextBannersLayOutTheirLabelIconsAndSpinner) {
    struct Row {
        float height;
        Rect icon, label, iconLabel, adIcon;
    };
    // At 320 points wide the 32-point icon sits 8 from the right edge (320 - 32 - 8 = 280) and is
    // centred in height: (50 - 32) / 2 = 9, (100 - 32) / 2 = 34. Both kinds of label end at 280,
    // where that icon begins: 10 + 270 and 50 + 230. Their height is the banner's less 10.
    const std::vector<Row> rows = {
        {50, {280, 9, 32, 32}, {10, 10, 270, 40}, {50, 10, 230, 40}, {8, 9, 32, 32}},
        {100, {280, 34, 32, 32}, {10, 10, 270, 90}, {50, 10, 230, 90}, {8, 34, 32, 32}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.height);
        auto text = laidOut<ZT_AdTextView>(320, row.height);
        EXPECT_EQ(text->destinationTypeView()->frame(), row.icon);
        // The spinner takes exactly the destination icon's place, because one stands in for the
        // other while a click is reported.
        EXPECT_EQ(text->activityIndicator()->frame(), row.icon);
        EXPECT_EQ(text->label()->frame(), row.label);
        EXPECT_EQ(text->coverView()->frame(), (Rect{0, 0, 320, row.height}));
        auto withIcon = laidOut<ZT_AdTextIconView>(320, row.height);
        EXPECT_EQ(withIcon->iconView()->frame(), row.adIcon);
        EXPECT_EQ(withIcon->label()->frame(), row.iconLabel);
        // The ad's icon lies above the highlight.
        EXPECT_EQ(withIcon->subviews().back(), withIcon->iconView());
    }
    auto image = laidOut<ZT_AdImageView>(300, 50);
    EXPECT_EQ(image->imageView()->frame(), (Rect{0, 0, 300, 50}));
    // The last subview is the topmost, so here the highlight covers the picture, the reverse of
    // the icon banner above. It starts hidden and would otherwise tint an untouched ad.
    EXPECT_EQ(image->subviews().back(), image->coverView());
    EXPECT_TRUE(image->coverView()->isHidden());
}

TEST_F(BannerViewsTest, TheGradientRunsFromHalfwayToWhiteToTheBackgroundColour) {
    struct Row {
        float height;
        Color background;
        const char* gradient;
    };
    // The first stop is the mean of the background and white in every channel, alpha too: 0.2
    // gives (0.2 + 1) / 2 = 0.6, and alpha 0.5 gives 0.75. The plain background is reached at 0.4
    // for heights 48 and 50 but at 0.2 for 100, which is 20 points down in both the 50 and the 100
    // rows.
    const std::vector<Row> rows = {
        {50, Color::black(), "drawLinearGradient stops=0:0.5,0.5,0.5,1;0.4:0,0,0,1;1:0,0,0,1 from 0 0 to 0 50"},
        {48, Color::black(), "drawLinearGradient stops=0:0.5,0.5,0.5,1;0.4:0,0,0,1;1:0,0,0,1 from 0 0 to 0 48"},
        {100, Color::fromWhite(0.2f, 1), "drawLinearGradient stops=0:0.6,0.6,0.6,1;0.2:0.2,0.2,0.2,1;1:0.2,0.2,0.2,1 from 0 0 to 0 100"},
        {50, Color::fromRGBA(0, 0.5f, 1, 0.5f),
         "drawLinearGradient stops=0:0.5,0.75,1,0.75;0.4:0,0.5,1,0.5;1:0,0.5,1,0.5 from 0 0 to 0 50"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.gradient);
        coloured->background = row.background;
        auto text = laidOut<ZT_AdTextView>(320, row.height);
        text->setZentrelDelegateWrapper(wrapper);
        auto lines = drawing(*text);
        EXPECT_EQ(gradientOf(lines), row.gradient);
        // The height goes through %g so that 50 is written as "50", the way the recorded command
        // has it, and not with trailing decimals.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "clipToRect 0 0 320 " + platform::base::format("%g", row.height)),
                  lines.end());
    }
    // Image banners draw no gradient.
    auto image = laidOut<ZT_AdImageView>(320, 50);
    // The wrapper still answers with the last row's colour, so the missing gradient is due to the
    // kind of view and not to a missing background.
    image->setZentrelDelegateWrapper(wrapper);
    EXPECT_EQ(gradientOf(drawing(*image)), "(none)");
}

TEST_F(BannerViewsTest, TheCloseButtonIsABlackDiscWithAWhiteRingAndCross) {
    auto banner = ZentrelView::init();
    auto close = banner->closeButtonView();
    EXPECT_EQ(close->frame(), (Rect{0, 0, 20, 20}));
    // The whole list is compared, so the order counts: the disc is filled before the ring and the
    // cross are stroked as one path. A 2-point line is centred on the 20-point circle and reaches
    // 1 point inwards, which is where the 18-point disc ends.
    EXPECT_EQ(drawing(*close), (std::vector<std::string>{
                                   "setFillColor 0,0,0,1", "setStrokeColor 1,1,1,1", "setLineWidth 2",
                                   "fillEllipseInRect 1 1 18 18", "beginPath", "addEllipseInRect 0 0 20 20",
                                   "moveTo 5 5", "addLineTo 15 15", "moveTo 15 5", "addLineTo 5 15", "strokePath"}));
}

TEST_F(BannerViewsTest, TheLabelAlignsItsTextToTheTopMiddleOrBottom) {
    auto label = std::make_shared<ZT_Label>(Rect{0, 0, 100, 40});
    label->setFont(platform::graphics::Font::withName("Arial", 13));
    label->setText("One line");
    // The expected height is measured with the label's own font instead of being written down,
    // since it depends on the font that is in use.
    float h = platform::graphics::measureText("One line", label->font(), 100, 1).height;
    ASSERT_GT(h, 0);
    // The qualified Label:: call goes round the override and yields the base class's width, so
    // only the vertical placement is under test. With a text height of 16 the middle row would
    // start at (40 - 16) * 0.5 = 12 and the bottom row at 24. A value with no alignment of its
    // own, here 7, gives back the full bounds.
    const std::vector<std::pair<int, Rect>> rows = {
        {0, {0, 0, label->Label::textRectForBoundsLimitedToNumberOfLines({0, 0, 100, 40}, 1).width(), h}},
        {1, {0, (40 - h) * 0.5f, label->Label::textRectForBoundsLimitedToNumberOfLines({0, 0, 100, 40}, 1).width(), h}},
        {2, {0, 40 - h, label->Label::textRectForBoundsLimitedToNumberOfLines({0, 0, 100, 40}, 1).width(), h}},
        {7, {0, 0, 100, 40}},
    };
    for (const auto& [alignment, want] : rows) {
        SCOPED_TRACE(alignment);
        label->setVerticalAlignment(alignment);
        EXPECT_EQ(label->textRectForBoundsLimitedToNumberOfLines({0, 0, 100, 40}, 1), want);
    }
    EXPECT_EQ(std::make_shared<ZT_Label>()->verticalAlignment(), 0);
}

TEST_F(BannerViewsTest, TextColourAndTextAreSetInPlaceAndANilColourIsIgnored) {
    auto text = laidOut<ZT_AdTextView>(320, 50);
    EXPECT_EQ(text->label()->textColor(), Color::black());
    EXPECT_EQ(text->label()->font().pointSize(), 13);
    EXPECT_EQ(text->label()->numberOfLines(), 20);
    // An empty colour leaves the present one alone, so the label stays black instead of losing its
    // colour.
    text->setTextColor(std::nullopt);
    EXPECT_EQ(text->label()->textColor(), Color::black());
    text->setTextColor(Color::white());
    text->setAdText(std::string("Hello"));
    EXPECT_EQ(text->label()->textColor(), Color::white());
    EXPECT_EQ(text->label()->text(), "Hello");
    // Click data is stricter than the colour: an empty value is refused with an exception.
    EXPECT_THROW(text->setClickData(std::nullopt), platform::base::Exception);
}

TEST_F(BannerViewsTest, DestinationIconsComeFromTheIconServerWithoutWaitingAndEachOnlyOnce) {
    auto icons = ZT_ResourcesManager::current();
    auto first = laidOut<ZT_AdTextView>(320, 50);
    auto second = laidOut<ZT_AdTextIconView>(320, 50);
    // Both views ask for the same icon before any answer has come, so the second request has to
    // join the first one's fetch, and both views must be updated when it arrives.
    first->setDestinationType(5);
    second->setDestinationType(5);
    EXPECT_FALSE(first->destinationTypeView()->image());  // not there yet: nothing waited for it
    wait();
    ASSERT_TRUE(first->destinationTypeView()->image());
    EXPECT_EQ(first->destinationTypeView()->image(), icons->destinationCallIcon());
    EXPECT_EQ(second->destinationTypeView()->image(), icons->destinationCallIcon());
    EXPECT_EQ(server.fetches("/icons/dest_call.png"), 1u);  // one fetch for both

    first->setDestinationType(3);
    wait();
    EXPECT_EQ(first->destinationTypeView()->image(), icons->destinationVideoIcon());
    first->setDestinationType(5);
    EXPECT_EQ(first->destinationTypeView()->image(), icons->destinationCallIcon());  // kept: at once
    // Neither code has an icon of its own, so both fall back to the unknown icon. The single fetch
    // counted after the loop shows that the fallback is kept between the two as well.
    for (int code : {12, -1}) {
        first->setDestinationType(code);
        wait();
        ASSERT_TRUE(first->destinationTypeView()->image());
        EXPECT_EQ(first->destinationTypeView()->image(), icons->destinationUnknownIcon());
    }
    EXPECT_EQ(server.fetches("/icons/dest_unknown.gif"), 1u);
}

TEST_F(BannerViewsTest, AnIconThatFailsIsNotFetchedAgainWhenTheBannerIsDrawn) {
    // The failing answer has to be in place before the destination type is set, because setting it
    // is what starts the fetch.
    server.server().on("GET", "/icons/dest_rss.png", Answer::text("gone", 404));
    auto text = laidOut<ZT_AdTextView>(320, 50);
    text->setZentrelDelegateWrapper(wrapper);
    text->setDestinationType(8);
    wait();
    EXPECT_FALSE(text->destinationTypeView()->image());
    // Each drawing pass is a chance to ask for the missing icon again. The second of waiting that
    // follows gives such a request time to reach the server before the fetches are counted.
    for (int i = 0; i < 5; ++i) platform::ui::Renderer::renderView(*text);
    wait(1);
    EXPECT_EQ(server.fetches("/icons/dest_rss.png"), 1u);
}

TEST_F(BannerViewsTest, TransitionsAreReadFromTypeFlagsAndSubtypeMasks) {
    auto banner = ZentrelView::init();
    auto controller = banner->zentrelViewController();
    // Entries are separated by commas and read as type.subtypes. The types seen are 1 moveIn, 2
    // push, 4 reveal and 8 fade; the subtypes are bits, 1 left, 2 right, 4 bottom and 8 top. So
    // 2.12 is a push with 4 + 8, from the bottom and the top, and a mask of 0 stands for all four.
    // Entries without exactly two numbers are dropped.
    const std::vector<std::pair<std::optional<std::string>, std::vector<std::string>>> rows = {
        {std::nullopt, {}},
        {std::string("1.3"), {"moveIn fromLeft", "moveIn fromRight"}},
        {std::string("2.12,4.1"), {"push fromBottom", "push fromTop", "reveal fromLeft"}},
        {std::string("8.0"), {"fade fromLeft", "fade fromRight", "fade fromBottom", "fade fromTop"}},
        {std::string("1.2.3,x,5,.1"), {}},
    };
    for (const auto& [text, want] : rows) {
        SCOPED_TRACE(text.value_or("(nil)"));
        // One controller serves all the rows, so each call has to replace the list of the call
        // before; anything left over would show up in the comparison.
        controller->handleTransitions(text);
        std::vector<std::string> got;
        for (const auto& t : controller->transitions()) got.push_back(t->type() + " " + t->subtype());
        EXPECT_EQ(got, want);
    }

    // The banner fades unless the list names others.
    auto view = std::make_shared<platform::ui::View>();
    banner->addSubview(view);
    controller->handleTransitions(std::nullopt);
    banner->performTransition(view);
    auto fade = banner->layer().addedAnimations().back().transition;
    EXPECT_EQ(fade.type, platform::ui::kTransitionFade);
    EXPECT_EQ(fade.duration, 0.75);
    EXPECT_EQ(fade.timingFunction, platform::ui::kTimingEaseInEaseOut);
    // With a single transition in the list there is nothing to choose between, so the type and
    // direction can be checked exactly.
    controller->handleTransitions(std::string("2.2"));
    banner->performTransition(view);
    auto push = banner->layer().addedAnimations().back().transition;
    EXPECT_EQ(push.type + " " + push.subtype, "push fromRight");
    EXPECT_EQ(banner->currentView(), view);
    EXPECT_FALSE(view->isHidden());
    EXPECT_THROW(banner->performTransition(nullptr), platform::base::Exception);
}
