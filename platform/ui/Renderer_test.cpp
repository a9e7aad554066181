/*
 * Builds small view trees, renders them into pictures and checks single pixels against worked-out
 * colours. Tests of the whole screen first put up a window through the fixture and then change it
 * between renders, while tests of one view render it without a window. Time moves only when a test
 * sets it, so animations and the status bar clock give fixed results. Sample points lie clearly
 * inside or outside a shape, and a tolerance absorbs the rounding of blended colours. Several
 * tests hide the status bar so that its strip does not take part in the picture.
 */
#include "platform/ui/Renderer.h"

#include "platform/base/Clock.h"
#include "platform/system/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/test/UiTestSupport.h"

namespace platform::ui {
namespace {

using graphics::Pixel;
using tests::UiTest;

class RendererTest : public UiTest {};

// A view drawing a filled disc in its own coordinates.
class Disc : public View {
public:
    using View::View;
    // Ignores the given rect and paints in the view's own coordinates, so a wrong origin or scale
    // in the renderer moves the disc away from the sampled pixels.
    void drawRect(const Rect&) override {
        auto* ctx = graphics::DrawingContext::current();
        // A failed assertion here leaves only drawRect, not the test; it keeps the lines below
        // from using a null context.
        ASSERT_NE(ctx, nullptr);
        ctx->setFillColor(Color::black());
        // The disc has its centre at (10, 10) and a radius of 9, so the view's corners stay
        // unpainted. The first test relies on that for its check outside the disc.
        ctx->fillEllipseInRect({1, 1, 18, 18});
    }
};

// Compares each colour channel on its own and leaves alpha out, so a pixel that must match exactly
// needs another comparison.
bool near(Pixel p, int r, int g, int b, int tolerance = 3) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

TEST_F(RendererTest, ViewsLandWhereTheirFramesSayAtBothScales) {
    auto window = showWindow();
    Application::shared().setStatusBarHidden(true);
    auto red = make<View>(Rect{10, 10, 50, 50});
    red->setBackgroundColor(Color::red());
    auto disc = make<Disc>(Rect{100, 100, 20, 20});
    // Without a background the window's white shows around the disc, which lets the corner check
    // tell the disc from its view.
    disc->setBackgroundColor(std::nullopt);
    window->addSubview(red);
    window->addSubview(disc);
    for (float scale : {1.0f, 2.0f}) {
        auto img = Renderer::renderScreen(scale);
        ASSERT_EQ(img->pixelWidth(), int(320 * scale));
        ASSERT_EQ(img->pixelHeight(), int(480 * scale));
        // Takes points and picks the pixel for the scale: 100.5 is pixel 100 at scale 1 and pixel
        // 201 at scale 2. Both lie about 13 points from the disc's centre, beyond its radius of 9.
        auto at = [&](float x, float y) { return img->pixelAt(int(x * scale), int(y * scale)); };
        EXPECT_TRUE(near(at(20, 20), 255, 0, 0)) << scale;
        EXPECT_TRUE(near(at(70, 70), 255, 255, 255)) << scale;
        EXPECT_TRUE(near(at(110, 110), 0, 0, 0)) << "drawn in the view's own coordinates, scale " << scale;
        EXPECT_TRUE(near(at(100.5f, 100.5f), 255, 255, 255)) << "outside the disc, scale " << scale;
    }
}

TEST_F(RendererTest, AFrameSomeoneKeepsIsNotDrawnOverByTheNext) {
    auto window = showWindow();
    Application::shared().setStatusBarHidden(true);
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        window->setBackgroundColor(Color::red());
        Renderer::renderScreen(scale);  // dropped: its buffer may be drawn into again
        // Holding this pointer is what forbids drawing into the buffer again; the colour change
        // below would show up in it if the renderer reused it.
        auto kept = Renderer::renderScreen(scale);
        window->setBackgroundColor(Color::blue());
        auto next = Renderer::renderScreen(scale);
        EXPECT_NE(kept, next);
        EXPECT_TRUE(near(kept->pixelAt(100, 100), 255, 0, 0)) << "the kept frame still shows what it showed";
        EXPECT_TRUE(near(next->pixelAt(100, 100), 0, 0, 255));
    }
    // At this scale the screen ends inside the last pixel column, which the
    // drawing covers only in part: a reused buffer must not show through there.
    const float odd = 1.03f;
    // 320 * 1.03 is 329.6, so the last column is covered by only 0.6 of a pixel. A blue frame is
    // drawn and dropped first, so that a reused buffer starts with blue in that column.
    window->setBackgroundColor(Color::blue());
    Renderer::renderScreen(odd);
    // With no background, the window no longer paints over what the buffer held before, so
    // leftover blue could reach the picture.
    window->setBackgroundColor(std::nullopt);
    auto reused = Renderer::renderScreen(odd);
    // The frame before it is still held, so this one needs a different buffer; the assertion below
    // makes sure that two buffers are really being compared.
    auto fresh = Renderer::renderScreen(odd);
    ASSERT_NE(reused, fresh);
    int edge = reused->pixelWidth() - 1;
    // Compares the stored pixel exactly, since even a faint remainder of the earlier frame counts
    // as a difference.
    EXPECT_EQ(reused->rawPixelAt(edge, 100), fresh->rawPixelAt(edge, 100));
}

TEST_F(RendererTest, RunningAnimationsAreDrawnAtTheirPresentationValues) {
    auto window = showWindow();
    window->setBackgroundColor(Color::white());
    auto box = make<View>(Rect{0, 100, 100, 100});
    box->setBackgroundColor(Color::black());
    window->addSubview(box);
    View::beginAnimations();
    View::setAnimationDuration(1);
    // A linear curve makes half the time half the change, which the expected values below depend
    // on.
    View::setAnimationCurve(AnimationCurve::Linear);
    box->setAlpha(0);
    box->setFrame({200, 100, 100, 100});
    View::commitAnimations();
    advance(0.5);
    auto img = Renderer::renderScreen(1);
    // After 0.5 s the box spans x 100 to 200 at alpha 0.5, and black over white gives 255 * 0.5,
    // about 128. The pixel at x 50, where the box began, is white again.
    Pixel mid = img->pixelAt(150, 150);
    EXPECT_NEAR(mid.r, 128, 3) << "half way: half transparent, half way across";
    EXPECT_TRUE(near(img->pixelAt(50, 150), 255, 255, 255));
    advance(0.5);
    // At the end the alpha is 0 and the box has moved on to x 200 to 300, so this pixel is white
    // on both counts.
    EXPECT_TRUE(near(Renderer::renderScreen(1)->pixelAt(150, 150), 255, 255, 255));
}

// The clock showed GMT wherever the device was.
TEST_F(RendererTest, TheStatusBarClockShowsTheDevicesTimeOfDay) {
    struct Case {
        const char* zone;
        double secondsSince1970;
        const char* shown;
    } cases[] = {
        {"GMT", 0, "12:00 AM"},
        {"Asia/Tokyo", 0, "9:00 AM"},
        {"America/New_York", 1720958400, "8:00 AM"},  // 2024-07-14 12:00 GMT, daylight saving
        {"Europe/Berlin", 1705233600 + 5 * 60, "1:05 PM"},  // 2024-01-14 12:05 GMT, winter
    };
    // The cases cover midnight shown as 12, a fixed offset, daylight saving (12:00 less 4 hours is
    // 8:00) and an afternoon time with a padded minute (12:05 plus 1 hour is 1:05 PM).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        system::Settings::set("device.timeZone", c.zone);
        base::Clock::setSecondsSince1970(c.secondsSince1970);
        EXPECT_EQ(Renderer::statusBarTime(), c.shown);
    }
}

TEST_F(RendererTest, StatusBarNavigationBarAndAlertShow) {
    auto window = showWindow();
    auto screen = std::make_shared<ViewController>();
    screen->setTitle("Vorl V3.0");
    auto nav = std::make_shared<NavigationController>(screen);
    window->setRootViewController(nav);
    auto img = Renderer::renderScreen(1);
    // The status bar takes the top 20 points, so y 2 is inside it and y 60 below is well clear of
    // it.
    Pixel status = img->pixelAt(300, 2);
    EXPECT_GT(status.r, 150) << "the default status bar is light grey";
    Pixel bar = img->pixelAt(3, 60);
    EXPECT_GT(bar.b, bar.r) << "the default navigation bar is blue-grey";
    EXPECT_TRUE(near(img->pixelAt(160, 300), 255, 255, 255)) << "the screen's white view";

    nav->navigationBar().setBarStyle(BarStyle::Black);
    // Samples the same pixel as before the style change, so the bar style alone accounts for the
    // difference.
    Pixel black = Renderer::renderScreen(1)->pixelAt(3, 60);
    EXPECT_LT(black.r + black.g + black.b, 120);

    auto alert = make<AlertView>("Thank you!", "Done", nullptr, std::nullopt, std::vector<std::string>{"OK"});
    alert->show();
    auto dimmed = Renderer::renderScreen(1);
    // Close to the screen's left edge, outside the alert box, where only the dimming can darken
    // the picture.
    Pixel outside = dimmed->pixelAt(4, 300);
    EXPECT_LT(outside.r, 200) << "the screen behind an alert is dimmed";
    Pixel box = dimmed->pixelAt(40, 240);
    EXPECT_GT(box.b, box.r + 20) << "the alert box is blue";
}

class OneSection : public TableViewDataSource {
public:
    // Two rows fill the section's 88 points from y 10 to 98, so each is 44 points high.
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 2; }
    TableViewCellRef tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) override {
        return make<TableViewCell>();
    }
};

TEST_F(RendererTest, GroupedSectionsAreRoundedWhiteOnStripes) {
    auto window = showWindow();
    Application::shared().setStatusBarHidden(true);
    auto source = std::make_shared<OneSection>();
    auto table = make<TableView>(Rect{0, 0, 320, 480}, TableViewStyle::Grouped);
    table->setDataSource(source);
    window->addSubview(table);
    auto img = Renderer::renderScreen(1);
    // The section spans y 10 to 98 and x 10 to 310.
    EXPECT_TRUE(near(img->pixelAt(160, 30), 255, 255, 255)) << "inside a row";
    Pixel margin = img->pixelAt(4, 30);
    // Either stripe colour is accepted, so the test does not depend on which stripe x 4 falls on.
    EXPECT_TRUE(near(margin, 0xc5, 0xcc, 0xd4, 8) || near(margin, 0xcb, 0xd2, 0xd8, 8)) << "the striped background";
    // One point inside the section's corner at (10, 10). The check at (20, 11) is in the same
    // pixel row and must be white, which shows that the corner is cut and not the whole top edge.
    Pixel corner = img->pixelAt(11, 11);
    EXPECT_FALSE(near(corner, 255, 255, 255, 10)) << "the section's corner is rounded off";
    EXPECT_TRUE(near(img->pixelAt(20, 11), 255, 255, 255, 10));
}

TEST_F(RendererTest, PatternBackgroundsTile) {
    auto tile = std::make_shared<graphics::Image>(2, 2);
    // A checkerboard: red where x and y are both even or both odd, blue elsewhere. A tile that is
    // stretched or shifted by one pixel would break the pattern.
    tile->setPixel(0, 0, {255, 0, 0, 255});
    tile->setPixel(1, 0, {0, 0, 255, 255});
    tile->setPixel(0, 1, {0, 0, 255, 255});
    tile->setPixel(1, 1, {255, 0, 0, 255});
    auto v = make<View>(Rect{0, 0, 10, 10});
    v->setBackgroundColor(Color::fromPatternImage(tile));
    auto img = Renderer::renderView(*v, 1);
    ASSERT_TRUE(img);
    EXPECT_TRUE(near(img->pixelAt(0, 0), 255, 0, 0));
    EXPECT_TRUE(near(img->pixelAt(1, 0), 0, 0, 255));
    // 8 is a multiple of the tile's 2 pixels, so (8, 8) repeats tile pixel (0, 0) and (9, 8)
    // repeats (1, 0).
    EXPECT_TRUE(near(img->pixelAt(8, 8), 255, 0, 0));
    EXPECT_TRUE(near(img->pixelAt(9, 8), 0, 0, 255));
}

TEST_F(RendererTest, SublayersStackWithTheSubviewsInAddingOrder) {
    auto v = make<View>(Rect{0, 0, 100, 100});
    v->setBackgroundColor(Color::white());
    auto below = make<View>(Rect{0, 0, 100, 100});
    below->setBackgroundColor(Color::red());
    v->addSubview(below);
    auto square = std::make_shared<Layer>();
    square->setFrame({25, 25, 50, 50});
    // Black at alpha 0.75 lets a quarter of the red through: 255 * 0.25 is about 64, the value
    // expected at (35, 35).
    square->setBackgroundColor(Color::fromWhite(0, 0.75f));
    square->setCornerRadius(12);
    // Must come between the two addSubview calls, because the order of adding is what the test
    // checks.
    v->layer().addSublayer(square);
    auto above = make<View>(Rect{45, 45, 10, 10});
    above->setBackgroundColor(Color::blue());
    v->addSubview(above);
    auto img = Renderer::renderView(*v, 1);
    EXPECT_TRUE(near(img->pixelAt(10, 10), 255, 0, 0));
    EXPECT_TRUE(near(img->pixelAt(35, 35), 64, 0, 0, 4)) << "the square lies over the view added before it";
    EXPECT_TRUE(near(img->pixelAt(50, 50), 0, 0, 255)) << "and under the one added after";
    // With a radius of 12 the corner's arc is centred at (37, 37). This pixel is almost 15 points
    // away from there, so the red view shows.
    EXPECT_TRUE(near(img->pixelAt(26, 26), 255, 0, 0, 40)) << "its corner is rounded";
    square->setHidden(true);
    EXPECT_TRUE(near(Renderer::renderView(*v, 1)->pixelAt(35, 35), 255, 0, 0));
}

// A controller whose red strip marks the content's top edge. The strip starts with width 0 and
// gets its width only from the rotation callback, so its size also shows that the callback ran.
class Turning : public ViewController {
public:
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) override {
        return o != InterfaceOrientation::PortraitUpsideDown;
    }
    void loadView() override {
        ViewController::loadView();
        top = make<View>(Rect{0, 0, 0, 40});
        top->setBackgroundColor(Color::red());
        view()->addSubview(top);
    }
    // Turns off automatic resizing so that nothing but the rotation callback sets the strip's
    // width.
    void viewDidLoad() override { view()->setAutoresizesSubviews(false); }
    void willAnimateRotationToInterfaceOrientationDuration(InterfaceOrientation, double) override {
        // Reads the view's bounds, so they must already have the turned shape when this runs: 480
        // wide in landscape, 320 back in portrait.
        top->setFrame({0, 0, view()->bounds().width(), 40});
    }
    std::shared_ptr<View> top;
};

TEST_F(RendererTest, ALandscapeScreenIsTurnedOntoThePortraitScreen) {
    auto window = showWindow();
    Application::shared().setStatusBarHidden(true);
    auto screen = std::make_shared<Turning>();
    window->setRootViewController(screen);
    Application::shared().rotate(int(InterfaceOrientation::LandscapeRight));
    EXPECT_EQ(screen->view()->frame(), (Rect{0, 0, 480, 320})) << "the screen takes the turned shape";
    EXPECT_EQ(screen->top->frame().width(), 480);
    // The phone's top is turned to the left: the content's top edge runs
    // down the screen's right edge.
    auto img = Renderer::renderScreen(1);
    EXPECT_TRUE(near(img->pixelAt(310, 240), 255, 0, 0));
    // The strip is 40 points thick, so it covers screen x 280 to 320. A strip still 320 long would
    // end before y 470.
    EXPECT_TRUE(near(img->pixelAt(310, 470), 255, 0, 0));
    EXPECT_TRUE(near(img->pixelAt(260, 240), 255, 255, 255));
    EXPECT_EQ(screen->top->screenFrame(), (Rect{280, 0, 40, 480}));
    // Hit testing works in content coordinates. Screen point (300, 100) becomes content point
    // (100, 20), which lies in the strip's 40 points of height.
    EXPECT_EQ(window->hitTestWithEvent(window->_screenToContent({300, 100}), nullptr), screen->top);

    Application::shared().rotate(int(InterfaceOrientation::LandscapeLeft));
    img = Renderer::renderScreen(1);
    EXPECT_TRUE(near(img->pixelAt(10, 240), 255, 0, 0)) << "turned the other way, along the left edge";
    Application::shared().rotate(int(InterfaceOrientation::Portrait));
    EXPECT_EQ(screen->view()->frame(), (Rect{0, 0, 320, 480}));
    // Back in portrait the strip lies across the top again, with the width the callback gave it
    // for 320 points.
    EXPECT_TRUE(near(Renderer::renderScreen(1)->pixelAt(160, 10), 255, 0, 0));
}

}  // namespace
}  // namespace platform::ui
