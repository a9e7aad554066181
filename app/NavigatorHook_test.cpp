/*
 * Checks the hook from outside, through a started app and a device object that the tests operate:
 * which URLs leave for the store address, and which screens turn. Each test calls start(), then
 * opens URLs, taps or rotates, and reads the result from the screen stack, the URLs handed to the
 * system or a text dump of the layout. The web page is the one screen here expected to turn, so
 * the last two tests follow its layout and the way back from it.
 */
#include "app/NavigatorHook.h"

#include <sstream>

#include "app/test/AppTestSupport.h"
#include "platform/system/Settings.h"
#include "platform/toolkit/PhotoScrollView.h"
#include "platform/toolkit/ThumbsViewController.h"
#include "platform/toolkit/WebViewController.h"
#include "platform/ui/Application.h"
#include "tests/support/FakeServer.h"

using platform::ui::InterfaceOrientation;

namespace {

using NavigatorHookTest = tests::GalleryAppTest;

TEST_F(NavigatorHookTest, MarkerIsACaseSensitiveSubstring) {
    // A store address chosen by the test shows that this one is handed over, not the marked URL.
    start({"app.fullEditionUrl=http://store.test/app/vorl-full"});
    struct Case {
        std::string url;
        bool taken;
    } cases[] = {
        {"open_pro_link", true},
        {"tt://photoTest1?x=open_pro_link", true},
        {"http://a.test/path/open_pro_link.html", true},
        {"xopen_pro_linkx", true},
        {"open_pro_lin", false},
        {"OPEN_PRO_LINK", false},
        {"open-pro-link", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The handed URLs pile up over the cases, so each case is judged by the growth since this
        // count.
        auto before = device->systemUrls().size();
        EXPECT_EQ(NavigatorHook::openProLink(c.url), c.taken);
        auto handed = device->systemUrls();
        ASSERT_EQ(handed.size(), before + (c.taken ? 1 : 0));
        if (c.taken) {
            EXPECT_EQ(handed.back(), "http://store.test/app/vorl-full");
        }
    }
}

TEST_F(NavigatorHookTest, OpeningThroughTheNavigatorRunsTheHookFirst) {
    start();
    auto navigator = platform::toolkit::Navigator::shared();
    EXPECT_TRUE(navigator->openURLAnimated("tt://photoTest1", true));
    device->wait(1);
    // The home menu and the screen just opened.
    EXPECT_EQ(stackSize(), 2u);
    // A route's own URL with the marker opens nothing and asks no route.
    EXPECT_EQ(navigator->openURLAnimated("tt://photoTest1?open_pro_link", true), nullptr);
    // The hook looks only at the text, so the scheme makes no difference.
    EXPECT_EQ(navigator->openURLAnimated("mailto:someone@vorl.test?subject=open_pro_link", true), nullptr);
    device->wait(1);
    EXPECT_EQ(stackSize(), 2u);
    // One for each of the two marked URLs; the plain route before them added none.
    EXPECT_EQ(device->systemUrls().size(), 2u);
    EXPECT_EQ(device->systemUrls()[0], platform::system::Settings::get("app.fullEditionUrl"));
}

TEST_F(NavigatorHookTest, ScreensStayInPortraitButTheWebPageTurns) {
    start();
    const InterfaceOrientation all[] = {InterfaceOrientation::Portrait, InterfaceOrientation::PortraitUpsideDown,
                                        InterfaceOrientation::LandscapeLeft, InterfaceOrientation::LandscapeRight};
    // Built directly and not put on the stack: its answer comes from the setting that install()
    // made for the class.
    auto thumbs = std::make_shared<platform::toolkit::ThumbsViewController>();
    for (auto o : all) {
        // Portrait, and only portrait.
        bool portrait = o == InterfaceOrientation::Portrait;
        EXPECT_EQ(top()->shouldAutorotateToInterfaceOrientation(o), portrait);
        EXPECT_EQ(thumbs->shouldAutorotateToInterfaceOrientation(o), portrait);
    }

    // Turning the device on the home menu changes nothing.
    device->rotate(3);
    EXPECT_EQ(top()->interfaceOrientation(), InterfaceOrientation::Portrait);
    EXPECT_EQ(platform::ui::Application::shared().statusBarOrientation(), InterfaceOrientation::Portrait);

    // The scroller ignores device turns.
    platform::toolkit::PhotoScrollView scroller({0, 0, 320, 480});
    // The turn is reported by hand, with the same value that turns the web page below.
    scroller.deviceOrientationDidChange(3);
    EXPECT_EQ(scroller.orientation(), InterfaceOrientation::Portrait);

    // Back upright first, so that the turn at the end happens with the web page on top.
    device->rotate(1);
    device->open("http://pages.test/about.html");
    device->wait(1);
    auto web = std::dynamic_pointer_cast<platform::toolkit::WebViewController>(top());
    // Stops the test if another screen is on top, since the next lines use the pointer.
    ASSERT_TRUE(web);
    EXPECT_FALSE(web->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::PortraitUpsideDown));
    device->rotate(3);
    EXPECT_TRUE(platform::ui::isLandscape(platform::ui::Application::shared().statusBarOrientation()));
}

TEST_F(NavigatorHookTest, AWebPageIsLaidOutAgainForLandscape) {
    start();
    // With a device-width viewport and no margins the paragraph is as wide as the page, so its
    // width can be compared with the screen's: 320 upright, 480 on its side.
    server.server().on("GET", "/wide.html",
                       tests::Answer::html("<meta name=viewport content='width=device-width'><title>Wide</title>"
                                           "<body style='margin:0'><p id=w style='margin:0'>Across the page</p>"));
    device->open(server.server().url("/wide.html"));
    device->wait(1);
    auto screen = std::dynamic_pointer_cast<platform::toolkit::WebViewController>(top());
    ASSERT_TRUE(screen);
    auto web = screen->webView();
    EXPECT_TRUE(device->expect("Across the page"));
    // The upright width is checked first, so that 480 later proves a change.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("innerWidth"), "320");
    device->rotate(3);
    device->wait(1);
    ASSERT_TRUE(platform::ui::isLandscape(platform::ui::Application::shared().statusBarOrientation()));
    // The page follows the device: laid out and drawn at the landscape width.
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("innerWidth"), "480");
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.getElementById('w').offsetWidth"), "480");
    // The script values cover the layout; the frame of the page's text covers where it ends up on
    // the screen.
    auto texts = web->pageTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].frame.width(), 480);
}

// The frame "(x y w h)" of the first line of the dump that holds `needle`.
std::string frameIn(const std::string& dump, const std::string& needle) {
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        // A line that matches but lacks a parenthesis is passed over too, and the search goes on
        // to later lines.
        if (line.find(needle) == std::string::npos) continue;
        auto open = line.find('('), close = line.find(')');
        if (open != std::string::npos && close != std::string::npos) return line.substr(open, close - open + 1);
    }
    // Plain words instead of an empty result, so a failed comparison tells that the element was
    // missing.
    return "(not in the dump)";
}

TEST_F(NavigatorHookTest, GoingBackFromALandscapeWebPageTurnsTheInterfaceUpright) {
    start();
    auto& app = platform::ui::Application::shared();
    device->open("http://pages.test/about.html");
    device->wait(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<platform::toolkit::WebViewController>(top()));
    device->rotate(3);
    ASSERT_TRUE(platform::ui::isLandscape(app.statusBarOrientation()));
    // The frame is given in upright coordinates: on its side the bar is a strip 20 wide and 480
    // high along the edge, with 300 + 20 = 320.
    EXPECT_EQ(frameIn(device->dump(), "StatusBar"), "(300 0 20 480)");

    // Back, with the device still on its side: the home menu comes upright.
    ASSERT_TRUE(device->tap("Home"));
    device->wait(1);
    ASSERT_EQ(stackSize(), 1u);
    auto dump = device->dump();
    // Adds the layout to the message of a failure below. The text is taken now, so a later change
    // to dump does not reach it.
    SCOPED_TRACE(dump);
    EXPECT_EQ(app.statusBarOrientation(), InterfaceOrientation::Portrait);
    EXPECT_EQ(top()->interfaceOrientation(), InterfaceOrientation::Portrait);
    EXPECT_EQ(frameIn(dump, "StatusBar"), "(0 0 320 20)");
    // Starts at 20, right where the status bar ends.
    EXPECT_EQ(frameIn(dump, "NavigationBar"), "(0 20 320 44)");
    EXPECT_TRUE(device->expect("Send us Email"));

    // Turning the device upright changes nothing more; the viewer opened from
    // here is upright with its toolbar above the banner.
    device->rotate(1);
    EXPECT_EQ(frameIn(device->dump(), "StatusBar"), "(0 0 320 20)");
    ASSERT_TRUE(device->tap("Vorl images"));
    device->wait(1);
    dump = device->dump();
    EXPECT_EQ(app.statusBarOrientation(), InterfaceOrientation::Portrait);
    // The toolbar ends at 383 + 44 = 427, which leaves 53 of the 480 height below it. The new dump
    // is added by hand because the trace still shows the earlier one.
    EXPECT_EQ(frameIn(dump, "Toolbar"), "(0 383 320 44)") << dump;

    // Turned on its side while the viewer shows, nothing turns either.
    device->rotate(4);
    // Another turn than the 3 used above, with the same frame expected as before it.
    EXPECT_EQ(frameIn(device->dump(), "Toolbar"), "(0 383 320 44)");
    EXPECT_EQ(app.statusBarOrientation(), InterfaceOrientation::Portrait);
}

}  // namespace
