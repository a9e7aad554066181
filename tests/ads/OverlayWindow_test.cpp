// The overlay window: the slide up and down, the status bar, and the key
// window it gives back.
#include <gtest/gtest.h>

#include "ads/serving/ZT_Window.h"
#include "platform/ui/Screen.h"
#include "tests/ads/AdViewsTestSupport.h"

using namespace tests;
using platform::graphics::Rect;
using platform::ui::Application;

namespace {

// Opens and closes the overlay window and moves time on with wait, so that each check belongs to a
// known moment of a slide, which lasts one second each way. The content's frame holds the place it
// is heading for, while presentationFrame tells where it is drawn now. The status bar history and
// the list of open windows belong to the application and to ZT_Window, so they show what a window
// left behind after it closed.
struct OverlayWindowTest : AdViewsTest {
    std::shared_ptr<platform::ui::View> content = std::make_shared<platform::ui::View>(platform::ui::Screen::bounds());
    std::shared_ptr<ZT_Window> open(bool hideStatusBar) {
        auto window = ZT_Window::initWithFrame(platform::ui::Screen::bounds());
        window->openHideStatusBar(content, hideStatusBar);
        return window;
    }
    static const std::vector<Application::StatusBarChange>& statusBar() {
        return Application::shared().statusBarHistory();
    }
};

}  // namespace

TEST_F(OverlayWindowTest, ItSlidesTheContentUpHidesTheStatusBarAfterTheSlideAndGivesEverythingBack) {
    auto appWindow = Application::shared().keyWindow();
    ASSERT_TRUE(appWindow);
    double opened = platform::base::Clock::monotonicSeconds();
    auto window = open(true);
    EXPECT_EQ(window->backgroundColor(), platform::graphics::Color::fromRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(content->frame(), platform::ui::Screen::bounds());
    // The slide begins one screen height down, at 480, although the frame already holds the end
    // position.
    EXPECT_EQ(content->presentationFrame().y(), 480);
    EXPECT_FALSE(Application::shared().isStatusBarHidden());
    wait(0.5);
    // Half-way through, only the limits are checked, so the test does not depend on the curve of
    // the slide.
    EXPECT_GT(content->presentationFrame().y(), 0);
    EXPECT_LT(content->presentationFrame().y(), 480);
    wait(0.5);
    EXPECT_EQ(content->presentationFrame().y(), 0);
    ASSERT_EQ(statusBar().size(), 1u);
    EXPECT_TRUE(statusBar()[0].hidden);
    // The bar goes when the slide ends, one second after opening, and not at the call itself.
    EXPECT_NEAR(statusBar()[0].time - opened, 1.0, 1e-6);

    window->close();
    // The status bar is back at once, before the slide down.
    EXPECT_FALSE(Application::shared().isStatusBarHidden());
    window->close();  // a second close changes nothing
    // The slide down takes one second: at 0.99 the window still holds the key and the content is
    // nearly down. The last 0.01 completes it, and only then are the key, the content and the
    // window given up.
    wait(0.99);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_GT(content->presentationFrame().y(), 400);
    wait(0.01);
    EXPECT_EQ(content->presentationFrame().y(), 480);
    EXPECT_TRUE(appWindow->isKeyWindow());
    EXPECT_FALSE(content->superview());
    EXPECT_TRUE(window->isHidden());
    EXPECT_TRUE(ZT_Window::openWindows().empty());
    // One change hid the bar after the slide up and one showed it at the first close; the second
    // close added none.
    EXPECT_EQ(statusBar().size(), 2u);
}

TEST_F(OverlayWindowTest, AStatusBarHiddenBeforeOpeningStaysHidden) {
    Application::shared().setStatusBarHidden(true);
    auto window = open(true);
    wait(1);
    // The window may only bring back a bar that it hid itself, so closing must leave this one
    // hidden.
    window->close();
    wait(1);
    EXPECT_TRUE(Application::shared().isStatusBarHidden());
    EXPECT_EQ(statusBar().size(), 1u);  // only the test's own change
}

TEST_F(OverlayWindowTest, WithoutTheFlagTheStatusBarIsNeverTouched) {
    auto window = open(false);
    wait(1);
    window->close();
    wait(1);
    EXPECT_TRUE(statusBar().empty());
    EXPECT_TRUE(ZT_Window::openWindows().empty());
}

TEST_F(OverlayWindowTest, ClosingBeforeTheStatusBarWentLeavesItAsItWas) {
    auto window = open(true);
    // The bar would go at 1.0 second, so a close at 0.4 comes before it. The long wait then runs
    // past that moment, and a hide still pending would appear in the history.
    wait(0.4);
    window->close();
    wait(2);
    EXPECT_FALSE(Application::shared().isStatusBarHidden());
    EXPECT_TRUE(statusBar().empty());
}

TEST_F(OverlayWindowTest, TheGreyCoversTheApplicationWhileTheContentSlides) {
    auto window = open(false);
    wait(0.5);
    auto shot = device->screenshot();
    ASSERT_TRUE(shot);
    // The test screen is white (away from its line of text); under the grey it reads mid-grey.
    auto p = shot->pixelAt(160, 200);
    // Half-transparent grey over white gives 0.5 * 127.5 + 0.5 * 255 = 191.25 for each channel;
    // the tolerance takes up the rounding.
    EXPECT_NEAR(p.r, 191, 3);
    EXPECT_NEAR(p.g, 191, 3);
    EXPECT_NEAR(p.b, 191, 3);
    window->close();
    wait(1);
}

TEST_F(OverlayWindowTest, AWindowOpenedOverAnotherThatClosesFirstStaysInFrontAndGivesTheKeyBackToTheApplication) {
    auto appWindow = Application::shared().keyWindow();
    auto first = open(false);
    wait(1);
    auto second = ZT_Window::initWithFrame(platform::ui::Screen::bounds());
    auto secondContent = std::make_shared<platform::ui::View>(platform::ui::Screen::bounds());
    second->openHideStatusBar(secondContent, false);
    wait(1);
    // The first window closes while the second holds the key, so the end of its slide must not
    // hand the key to the application's window yet.
    first->close();
    wait(1);
    EXPECT_TRUE(first->isHidden());
    EXPECT_TRUE(second->isKeyWindow());
    EXPECT_EQ(Application::shared().windows().back(), second);
    second->close();
    wait(1);
    EXPECT_TRUE(appWindow->isKeyWindow());
    EXPECT_TRUE(first->isHidden()) << "the first window is not shown again";
    // Only the application's own window is left, so both overlays are out of the list.
    EXPECT_EQ(Application::shared().windows().size(), 1u);
    EXPECT_TRUE(ZT_Window::openWindows().empty());
}
