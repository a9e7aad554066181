// The in-app browser against a fake web server: its toolbar while loading
// and after, history, Stop, the action sheet, failed pages, and Done.
#include <gtest/gtest.h>

#include "ads/serving/ZT_FullScreenView.h"
#include "ads/serving/ZT_FullScreenViewController.h"
#include "ads/serving/ZT_WebBrowserView.h"
#include "ads/serving/ZT_Window.h"
#include "ads/serving/ZT_ZentrelDelegateWrapper.h"
#include "platform/system/SystemUrls.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"
#include "tests/ads/AdViewsTestSupport.h"

using namespace tests;
using platform::ui::Application;
using platform::ui::BarButtonSystemItem;

namespace {

// Fixture with a banner on screen and two linked pages on the fake web server. The fullScreen and
// browser members stay null until openBrowser() runs, so a test calls it before the toolbar,
// indicator and tap helpers.
struct BrowserTest : AdViewsTest {
    std::shared_ptr<ZentrelView> banner;
    std::shared_ptr<ZT_FullScreenView> fullScreen;
    std::shared_ptr<ZT_WebBrowserView> browser;

    void SetUp() override {
        // The base goes first: the web server and the banner helper used below belong to it.
        AdViewsTest::SetUp();
        web.on("GET", "/one", Answer::text(page("Page one", R"(<a href="/two" target="_blank">Next page</a>)")));
        web.on("GET", "/two", Answer::text(page("Page two", R"(<a href="file:///etc/passwd">Local</a>)")));
        banner = showBanner();
        wait();
    }
    void TearDown() override {
        // Drops the test's own references from the inside out before the base takes its
        // environment down.
        browser.reset();
        fullScreen.reset();
        banner.reset();
        AdViewsTest::TearDown();
    }
    // Inserts both strings unescaped, which is what lets the callers pass links as the body.
    static std::string page(const std::string& title, const std::string& body) {
        return "<html><head><title>" + title + "</title></head><body><p>" + body + "</p></body></html>";
    }
    // What a web-site click opens, without waiting for the page.
    void openBrowser(const std::string& url) {
        // Uses the banner's own delegate wrapper, so closing the browser is reported to the
        // delegate the fixture watches.
        auto controller = ZT_FullScreenViewController::initWithZentrelDelegateWrapper(banner->zentrelDelegateWrapper());
        auto window = ZT_Window::initWithFrame(platform::ui::Screen::bounds());
        window->openHideStatusBar(controller->view(), true);
        controller->openUrl(url);
        fullScreen = controller->fullScreenView();
        browser = fullScreen->webBrowserView();
    }
    // The toolbar as words: "Done", "<" and ">" with "-" when disabled, "Refresh" / "Stop", "Action".
    std::string toolbarText() const {
        // Spaces are skipped, so a word's position here is not its index in the item list. While a
        // first page loads the result is "Done <- >- Stop Action".
        std::string out;
        for (const auto& item : browser->toolbar()->items()) {
            if (item->isSpace()) continue;
            std::string word;
            // The arrows are recognised by identity; the remaining items go by their system kind,
            // and anything else by its text.
            if (item == browser->backwardButton()) word = "<";
            else if (item == browser->forwardButton()) word = ">";
            else if (item->systemItem() == BarButtonSystemItem::Refresh) word = "Refresh";
            else if (item->systemItem() == BarButtonSystemItem::Stop) word = "Stop";
            else if (item->systemItem() == BarButtonSystemItem::Action) word = "Action";
            else word = item->displayText();
            if (!item->isEnabled()) word += "-";
            out += (out.empty() ? "" : " ") + word;
        }
        return out;
    }
    bool indicatorShown() const { return !browser->spinner()->isHidden() && !browser->spinnerBG()->isHidden(); }
    // Not the negation of indicatorShown(): if only one of the two views is hidden, both functions
    // return false, so a half-updated indicator fails either check.
    bool indicatorHidden() const { return browser->spinner()->isHidden() && browser->spinnerBG()->isHidden(); }
    // A real tap on a toolbar item.
    void tapItem(const platform::ui::BarButtonItemRef& item) {
        // Only a visible bar item counts, so this also proves that the user could reach it, which
        // a direct invoke() would not. If none matches, the failure is recorded and the test goes
        // on.
        for (const auto& e : platform::ui::Inspector::elements())
            if (e.kind == platform::ui::ScreenElement::Kind::BarItem && e.item == item && e.visible) {
                platform::ui::Inspector::tapElement(e);
                wait();
                return;
            }
        ADD_FAILURE() << "the item is not on screen";
    }
};

}  // namespace

TEST_F(BrowserTest, TheToolbarFollowsLoadingAndTheHistory) {
    openBrowser(web.url("/one"));
    // Checked before any wait(), so this is the state right after the load was requested.
    EXPECT_EQ(toolbarText(), "Done <- >- Stop Action");
    EXPECT_TRUE(indicatorShown());
    EXPECT_TRUE(browser->spinner()->isAnimating());
    wait(1);
    EXPECT_EQ(toolbarText(), "Done <- >- Refresh Action");
    EXPECT_TRUE(indicatorHidden());
    EXPECT_TRUE(device->isShowing("Page one"));
    // Links meant for a new window open in the browser itself.
    EXPECT_EQ(browser->webView()->scriptsRun(), std::vector<std::string>{ZT_WebBrowserView::kLinksInPlaceScript});

    ASSERT_TRUE(browser->webView()->followLink(web.url("/two")));
    // The back arrow is still disabled here; it becomes available once the second page has loaded.
    EXPECT_EQ(toolbarText(), "Done <- >- Stop Action");
    wait();
    EXPECT_EQ(toolbarText(), "Done < >- Refresh Action");
    EXPECT_TRUE(device->isShowing("Page two"));

    tapItem(browser->backwardButton());
    EXPECT_TRUE(device->isShowing("Page one"));
    EXPECT_EQ(toolbarText(), "Done <- > Refresh Action");
    tapItem(browser->forwardButton());
    EXPECT_TRUE(device->isShowing("Page two"));
    EXPECT_EQ(toolbarText(), "Done < >- Refresh Action");
}

TEST_F(BrowserTest, StopEndsTheLoadingAtOnce) {
    openBrowser(web.url("/one"));
    ASSERT_TRUE(browser->isLoading());
    // invoke() is used because tapItem() waits after its tap, and the checks below need the state
    // at the moment of stopping. Index 5 counts the spaces that toolbarText() leaves out.
    browser->stopItems()[5]->invoke();
    EXPECT_EQ(toolbarText(), "Done <- >- Refresh Action");
    EXPECT_TRUE(indicatorHidden());
    EXPECT_FALSE(browser->webView()->isLoading());
    // Checked again after a wait, so that a late result of the stopped load would be noticed if it
    // changed the toolbar.
    wait();
    EXPECT_EQ(toolbarText(), "Done <- >- Refresh Action");
    // Refresh tries the page again.
    wait(1);
    tapItem(browser->refreshItems()[5]);
    EXPECT_TRUE(device->isShowing("Page one"));
}

// The address is a local port where no server is expected, so the load fails without any outside
// network. The failure must bring Refresh back just as a finished page does.
TEST_F(BrowserTest, APageThatFailsLeavesTheBrowserIdle) {
    openBrowser("http://127.0.0.1:9/nothing-listens");
    wait();
    EXPECT_EQ(toolbarText(), "Done <- >- Refresh Action");
    EXPECT_TRUE(indicatorHidden());
    EXPECT_FALSE(browser->isLoading());
}

TEST_F(BrowserTest, OnlyWebPagesLoadInTheBrowser) {
    openBrowser(web.url("/two"));
    wait(1);
    // Snapshot of the loads so far; a refused link must leave this list and the page on screen
    // unchanged.
    auto before = browser->webView()->loadedURLs();
    for (const char* address : {"file:///etc/passwd", "tt://catalog", "javascript:alert(1)", "sms:1"}) {
        // Names the address in a failure message, since every pass runs the same checks.
        SCOPED_TRACE(address);
        browser->webView()->followLink(address);
        wait();
        EXPECT_EQ(browser->webView()->loadedURLs(), before);
        EXPECT_TRUE(device->isShowing("Page two"));
    }
    // The empty page is allowed (the stand-in web view then shows nothing).
    browser->webView()->followLink("about:blank");
    wait();
    EXPECT_EQ(browser->webView()->loadedURLs().back(), "about:blank");
    EXPECT_FALSE(browser->isLoading());
}

TEST_F(BrowserTest, OpenInSafariOpensThePageOnScreen) {
    openBrowser(web.url("/one"));
    // Right away: the address the browser was given.
    browser->stopItems()[7]->invoke();
    ASSERT_TRUE(device->alert("Open in Safari"));
    EXPECT_EQ(device->systemUrls(), std::vector<std::string>{web.url("/one")});

    wait(1);
    browser->webView()->followLink(web.url("/two"));
    wait();
    tapItem(browser->refreshItems()[7]);
    auto sheet = Application::shared().visibleAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string>{"Open in Safari", "Cancel"}));
    EXPECT_EQ(sheet->title(), "");
    ASSERT_TRUE(device->alert("Open in Safari"));
    // The address follows the link to the second page and is no longer the one given to
    // openBrowser().
    EXPECT_EQ(device->systemUrls().back(), web.url("/two"));

    tapItem(browser->backwardButton());
    tapItem(browser->refreshItems()[7]);
    ASSERT_TRUE(device->alert("Cancel"));
    // Cancel adds nothing: the two entries are the first page and the second page opened above.
    EXPECT_EQ(device->systemUrls().size(), 2u);
    tapItem(browser->refreshItems()[7]);
    ASSERT_TRUE(device->alert("Open in Safari"));
    // After going back, the sheet offers the first page again, so the address follows the history
    // in both directions.
    EXPECT_EQ(device->systemUrls().back(), web.url("/one"));
}

TEST_F(BrowserTest, DoneTellsTheDelegateOnceAndSlidesTheWindowDown) {
    // Taken before the browser opens, because the browser's window becomes the key window in its
    // place.
    auto appWindow = Application::shared().keyWindow();
    openBrowser(web.url("/one"));
    wait(1);
    EXPECT_TRUE(Application::shared().isStatusBarHidden());
    EXPECT_FALSE(appWindow->isKeyWindow());
    // On the 320 x 480 screen the toolbar takes the bottom 44 points, from 436. The spinner is
    // centred in the web view above it: (320 - 50) / 2 = 135 and (436 - 50) / 2 = 193. Its 100
    // point background is centred the same way, at 110 and 168.
    EXPECT_EQ(browser->toolbar()->screenFrame(), (platform::graphics::Rect{0, 436, 320, 44}));
    EXPECT_EQ(browser->webView()->frame(), (platform::graphics::Rect{0, 0, 320, 436}));
    EXPECT_EQ(browser->spinner()->frame(), (platform::graphics::Rect{135, 193, 50, 50}));
    EXPECT_EQ(browser->spinnerBG()->frame(), (platform::graphics::Rect{110, 168, 100, 100}));

    // Rotating the phone changes nothing.
    device->rotate(3);
    EXPECT_EQ(browser->toolbar()->screenFrame(), (platform::graphics::Rect{0, 436, 320, 44}));
    device->rotate(1);

    // Marks where the list ends now, so that notices from showing the banner are not counted
    // below.
    std::size_t before = delegate->notices.size();
    ASSERT_TRUE(device->tap("Done"));
    ASSERT_TRUE(device->tap("Done"));  // the toolbar is still there while it slides
    EXPECT_FALSE(Application::shared().isStatusBarHidden());
    std::vector<std::string> heard(delegate->notices.begin() + static_cast<long>(before), delegate->notices.end());
    // Two taps, one notice: the second tap during the slide must not report again.
    EXPECT_EQ(heard, std::vector<std::string>{"dismissed"});
    // Partway through the slide the view has moved, but the app's window is not yet key; that
    // comes only when the slide ends.
    wait(0.5);
    EXPECT_GT(fullScreen->presentationFrame().y(), 0);
    EXPECT_FALSE(appWindow->isKeyWindow());
    wait(0.5);
    // After one second in all, the view sits a full screen height down, at 480, and is out of its
    // window. The fixture's own reference keeps it available for these checks.
    EXPECT_EQ(fullScreen->presentationFrame().y(), 480);
    EXPECT_TRUE(appWindow->isKeyWindow());
    EXPECT_FALSE(fullScreen->superview());
    EXPECT_TRUE(device->expectNot("Page one"));
    EXPECT_TRUE(device->isShowing("Banner test screen"));
}
