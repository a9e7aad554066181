// The three networks' stand-ins against fake network servers on loopback:
// what each asks its server, how an answer becomes a banner or a failure,
// and the landing pages a touch opens.
#include <gtest/gtest.h>

#include "platform/adnetworks/AdmobBanner.h"
#include "platform/adnetworks/LandingPage.h"
#include "platform/adnetworks/MobclixBanner.h"
#include "platform/adnetworks/QuattroBanner.h"
#include "platform/system/Bundle.h"
#include "platform/system/Settings.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Inspector.h"
#include "platform/ui/Label.h"
#include "platform/ui/test/UiTestSupport.h"
#include "platform/ui/WebView.h"
#include "tests/support/FakeServer.h"

namespace platform::adnetworks {
namespace {

using graphics::Color;
using tests::Answer;

// Every callback of the three libraries, as a line, with whether it came on
// the main thread.
struct Recorder : AdmobBannerDelegate, MobclixBannerDelegate, QuattroBannerDelegate {
    // The lines stand in the order of the calls, so one comparison checks both what was called and
    // when.
    std::vector<std::string> heard;
    bool allMain = true;
    bool openContent = true;
    // Kept so that a test can run the page's Done itself and compare the page handed back later.
    std::shared_ptr<LandingPage> page;
    // Optional so that a test can reset it and see the banner fall back to its own colour.
    std::optional<Color> background = Color::fromRGBA(0, 0.5f, 0);

    void note(std::string what) {
        // Once false it stays false, so a single call from another thread shows at the end of the
        // test.
        allMain = allMain && base::isMainThread();
        heard.push_back(std::move(what));
    }
    // The ampersand would split the query if the value were sent without escaping.
    std::string publisherId() override { return "pub&1"; }
    std::optional<Color> adBackgroundColor() override { return background; }
    std::optional<Color> primaryTextColor() override { return Color::yellow(); }
    std::optional<Color> secondaryTextColor() override { return Color::cyan(); }
    bool useGraySpinner() override { return true; }
    bool mayAskForLocation() override { return true; }
    bool useTestAd() override { return false; }
    void didReceiveAd(AdmobBanner&) override { note("received"); }
    void didFailToReceiveAd(AdmobBanner&) override { note("failed"); }
    void willPresentFullScreenModal(AdmobBanner&) override { note("will present"); }
    void didDismissFullScreenModal(AdmobBanner&) override { note("did dismiss"); }

    void adViewDidFinishLoad(MobclixBanner&) override { note("received"); }
    void adViewDidFailLoad(MobclixBanner&, const std::string&) override { note("failed"); }
    bool adViewShouldOpenContent(MobclixBanner&) override {
        // Noted before the answer is given, so a refused tap leaves a trace too.
        note("may open?");
        return openContent;
    }
    void adViewDidCloseContent(MobclixBanner&) override { note("closed"); }

    void adViewDidDisplayAd(QuattroBanner&, const NetworkAd& ad) override { note("displayed " + ad.text); }
    void adViewDidFailWithError(QuattroBanner&, const std::string&) override { note("failed"); }
    void adViewWantsToShowLandingPage(QuattroBanner&, const std::shared_ptr<LandingPage>& p) override {
        note("show page");
        page = p;
    }
    void adViewDidFinishWithLandingPage(QuattroBanner&, const std::shared_ptr<LandingPage>& p) override {
        // Compares the pointers: an equal link on another page object would not do.
        note(p == page ? "finished with the page" : "finished with another page");
    }
};

// Runs the banners against two local servers, one that answers ad requests and one that serves the
// landing page. The fixture owns the recorder because banners hold their delegate weakly; without
// this member it would be gone before an answer came.
struct NetworkBannersTest : tests::UiTest {
    tests::FakeServer network;
    tests::FakeServer web;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<ui::Window> window;

    void SetUp() override {
        UiTest::SetUp();
        window = showWindow();
        // The address already carries a query, so the items of every banner must be joined to it
        // with & and leave app in place.
        for (const char* setting : {AdmobBanner::kServerSetting, MobclixBanner::kServerSetting, QuattroBanner::kServerSetting})
            system::Settings::set(setting, network.url("/ad?app=vorl"));
        web.on("GET", "/landing", Answer::html("<html><head><title>Vorl cards</title></head><body>x</body></html>"));
    }
    void TearDown() override {
        // The window goes before the base fixture is torn down.
        window.reset();
        UiTest::TearDown();
    }
    // Called again within a test to change what the next request gets.
    void answer(const std::string& json) { network.on("GET", "/ad", Answer::json(json)); }
    // Reads the latest request, so after a second one the first is no longer seen. None means that
    // nothing was asked or that the item is absent.
    std::optional<std::string> asked(const std::string& name) const {
        auto all = network.requests("GET", "/ad");
        return all.empty() ? std::nullopt : all.back().queryParam(name);
    }
    // A tap in the middle of the view.
    static void tapOn(const std::shared_ptr<ui::View>& view) {
        // Taps a place on the screen and not the view itself, so whatever lies above the view
        // there gets the touch.
        auto f = view->screenFrame();
        ui::Input::tap({f.midX(), f.midY()});
    }
};

// Tries the parser alone, without a server or a banner.
TEST(NetworkAd, OnlyAnObjectWithATextIsAnAdAndOnlyWebLinksAndSaneSizesAreKept) {
    struct Row {
        const char* body;
        bool isAd;
        std::optional<std::string> link;
        bool sized;
    };
    // The rows go from whole ads, through ads that lose a link or a size, to bodies that are no
    // ad. Width 0 and 1e9 lie outside 1 to 2048, and "320" is text and not a number; in each case
    // the good height of 48 is dropped as well.
    const std::vector<Row> rows = {
        {R"({"text":"Cards","link":"http://x.invalid/a"})", true, "http://x.invalid/a", false},
        {R"({"text":"Cards","link":"https://x.invalid/a","width":320,"height":48})", true, "https://x.invalid/a", true},
        {R"J({"text":"Cards","link":"javascript:alert(1)"})J", true, std::nullopt, false},
        {R"({"text":"Cards","link":"file:///etc/passwd"})", true, std::nullopt, false},
        {R"({"text":"Cards","link":7})", true, std::nullopt, false},
        {R"({"text":"Cards","width":0,"height":48})", true, std::nullopt, false},
        {R"({"text":"Cards","width":1e9,"height":48})", true, std::nullopt, false},
        {R"({"text":"Cards","width":"320","height":48})", true, std::nullopt, false},
        {R"({"text":17})", false, std::nullopt, false},
        {R"({"link":"http://x.invalid/"})", false, std::nullopt, false},
        {R"(["text"])", false, std::nullopt, false},
        {"<html>busy</html>", false, std::nullopt, false},
        {"", false, std::nullopt, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        auto ad = NetworkAd::fromJSON(row.body);
        // Ends the test on a mismatch; rows that are rightly no ad leave the loop below, before
        // the ad is read.
        ASSERT_EQ(ad.has_value(), row.isAd);
        if (!ad) continue;
        EXPECT_EQ(ad->text, "Cards");
        EXPECT_EQ(ad->link, row.link);
        EXPECT_EQ(ad->size.has_value(), row.sized);
    }
}

// Sends each row through requestNetworkAd, covering failures before the fetch, on the connection,
// by status and by content.
TEST_F(NetworkBannersTest, EveryRequestEndsOnceOnTheMainThreadOnALaterTurn) {
    struct Row {
        const char* what;
        // An empty string differs from none: it is stored as it is and makes the request fail for
        // want of a server.
        std::optional<std::string> setting;  // none: the server's address
        Answer answer;
        bool isAd;
    };
    const std::vector<Row> rows = {
        {"an ad", std::nullopt, Answer::json(R"({"text":"Cards"})"), true},
        {"no server setting", std::string(), Answer::json(R"({"text":"Cards"})"), false},
        {"a server that is not http", std::string("ftp://127.0.0.1/ad"), Answer::json("{}"), false},
        {"a server that does not listen", std::string("http://127.0.0.1:9/ad"), Answer::json("{}"), false},
        {"status 404", std::nullopt, Answer::text("none", 404), false},
        {"status 204", std::nullopt, Answer::text("", 204), false},
        {"status 500", std::nullopt, Answer::json(R"({"text":"Cards"})", 500), false},
        {"not an ad", std::nullopt, Answer::json(R"({"message":"busy"})"), false},
        {"a dropped connection", std::nullopt, [] {
             Answer a;
             // The server breaks off instead of answering, which must end as a failure and not
             // leave the request open.
             a.drop = true;
             return a;
         }(), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A setting of the test's own, so the banners' settings keep their values.
        system::Settings::set("adnetworks.test.server", row.setting.value_or(network.url("/ad")));
        network.on("GET", "/ad", row.answer);
        // The handler refers to these locals, so the request has to end within this pass of the
        // loop.
        int ends = 0;
        bool ad = false, onMain = false;
        requestNetworkAd("adnetworks.test.server", {{"a b", "c&d"}}, [&](std::optional<NetworkAd> got, const std::string&) {
            ++ends;
            ad = got.has_value();
            onMain = base::isMainThread();
        });
        // Even a request that cannot be sent must not call its handler from inside the call.
        EXPECT_EQ(ends, 0);
        advance(0);
        // Catches a handler that is lost as well as one that runs twice.
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(ad, row.isAd);
        EXPECT_TRUE(onMain);
    }
    // Query items are escaped, so no value changes the query.
    ASSERT_FALSE(network.requests("GET", "/ad").empty());
    // The first request is that of the row with a good ad. Name and value both hold a character
    // that needs escaping and come back whole.
    EXPECT_EQ(network.requests("GET", "/ad").front().queryParam("a b"), "c&d");
}

// Follows one banner through an ad with a link, an ad without one and a failure.
TEST_F(NetworkBannersTest, AnAdmobBannerAsksAtOnceAndShowsTheAdInItsDelegatesColours) {
    answer(R"({"text":"Vorl figures","link":"http://shop.invalid/figures"})");
    auto banner = AdmobBanner::requestWithDelegate(recorder);
    banner->setFrame({0, 0, 320, 48});
    window->addSubview(banner);
    // Looked at before the loop runs, since the answer stops the spinner.
    EXPECT_TRUE(banner->spinner()->isAnimating());
    // The recorder asks for the gray spinner; white is what the banner starts with.
    EXPECT_EQ(banner->spinner()->style(), ui::ActivityIndicatorViewStyle::Gray);
    advance(0);
    EXPECT_EQ(recorder->heard, std::vector<std::string>{"received"});
    EXPECT_TRUE(recorder->allMain);
    // Comes from the address in the setting and shows that the added items did not replace it.
    EXPECT_EQ(asked("app"), "vorl");
    EXPECT_EQ(asked("publisherId"), "pub&1");
    // The recorder declines test ads and allows location, so the two flags must differ.
    EXPECT_EQ(asked("testMode"), "0");
    EXPECT_EQ(asked("useLocation"), "1");
    EXPECT_FALSE(banner->spinner()->isAnimating());
    EXPECT_EQ(banner->label()->text(), "Vorl figures");
    EXPECT_EQ(banner->label()->textColor(), Color::yellow());
    // Only the host is shown, without the scheme and the path.
    EXPECT_EQ(banner->linkLabel()->text(), "shop.invalid");
    EXPECT_EQ(banner->linkLabel()->textColor(), Color::cyan());
    EXPECT_EQ(banner->backgroundColor(), Color::fromRGBA(0, 0.5f, 0));

    // The next ad, without a colour from the delegate: the library's own.
    recorder->background.reset();
    answer(R"({"text":"No link"})");
    banner->requestFreshAd();
    advance(0);
    EXPECT_EQ(banner->backgroundColor(), Color::fromWhite(0.1f));
    // The host of the first ad must not stay under the second.
    EXPECT_EQ(banner->linkLabel()->text(), "");
    // An ad without a link: a touch opens nothing.
    tapOn(banner);
    // Still the same two lines: a tap that opened something would have added "will present".
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"received", "received"}));

    // A valid object without a text, so the request succeeds and the reading of the ad fails.
    answer("{}");
    banner->requestFreshAd();
    advance(0);
    EXPECT_EQ(recorder->heard.back(), "failed");
    EXPECT_EQ(banner->label()->text(), "No link");  // the last ad stays
}

// Goes from the tap to Done and checks the order of the delegate calls and the way of the key
// window.
TEST_F(NetworkBannersTest, ATouchOnALinkedAdOpensItsLandingPageOverTheApplication) {
    // The raw string is split to put in the web server's address, which is known only at run time.
    answer(R"({"text":"Vorl figures","link":")" + web.url("/landing") + R"("})");
    auto banner = AdmobBanner::requestWithDelegate(recorder);
    // Stands low on the screen, so the second tap falls on the web page and not on the bar with
    // Done at its top.
    banner->setFrame({0, 400, 320, 48});
    window->addSubview(banner);
    advance(0);
    tapOn(banner);
    // Gives the web view time to load, as its title is checked below.
    advance(0);
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"received", "will present"}));
    ASSERT_TRUE(banner->landingWindow());
    auto page = banner->landingWindow()->page();
    // The landing window must have taken the key from the test's window.
    EXPECT_NE(ui::Application::shared().keyWindow(), window);
    EXPECT_EQ(page->webView()->pageTitle(), "Vorl cards");
    // The page covers the banner: a touch there does not open a second one.
    tapOn(banner);
    // No second "will present" was added.
    EXPECT_EQ(recorder->heard.size(), 2u);

    ASSERT_TRUE(ui::Inspector::tapText("Done"));
    advance(0);
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"received", "will present", "did dismiss"}));
    // The banner lets go of the window when Done closes it, so a later tap can open a new one.
    EXPECT_FALSE(banner->landingWindow());
    // The key returns to the window that had it before the page.
    EXPECT_EQ(ui::Application::shared().keyWindow(), window);
    EXPECT_FALSE(ui::Inspector::findVisibleText("Vorl cards"));
}

// Covers a banner before and after start, the way each kind of setting is sent, and the delegate's
// say over a tap.
TEST_F(NetworkBannersTest, TheMobclixLibraryTakesItsSettingsFromTheBundlesLookupAtStart) {
    answer(R"({"text":"Play tonight","link":")" + web.url("/landing") + R"("})");
    auto banner = ui::make<MobclixBanner>();
    banner->setDelegate(recorder);
    window->addSubview(banner);
    // Not started: no request, a failure.
    banner->getAd();
    advance(0);
    EXPECT_EQ(recorder->heard, std::vector<std::string>{"failed"});
    // The failure must come from the banner itself, without asking the server.
    EXPECT_TRUE(network.requests("GET", "/ad").empty());

    auto bundle = system::Bundle::main();
    // The values differ in kind on purpose: the text "yes" is to be sent as 1, the boolean false
    // as 0 and the integer as 3.
    bundle->setInfoDictionary({{"MCApplicationId", base::Value("mc-1")}, {"MCUseCoreLocation", base::Value("yes")},
                               {"MCNotifyUser", base::Value(false)}, {"MCLogLevel", base::Value(3)}});
    MobclixLibrary::start();
    // Emptied after start, so the values expected below can only be those that start kept.
    bundle->setInfoDictionary({});
    // Kept as the lookup gave it; it becomes 1 only when a request is built.
    EXPECT_EQ(MobclixLibrary::settings()->useCoreLocation, base::Value("yes"));
    banner->getAd();
    advance(0);
    EXPECT_EQ(recorder->heard.back(), "received");
    EXPECT_EQ(asked("applicationId"), "mc-1");
    EXPECT_EQ(asked("useLocation"), "1");
    EXPECT_EQ(asked("notifyUser"), "0");
    EXPECT_EQ(asked("logLevel"), "3");
    // No frame was set in this test, so this is the size from the banner's constructor.
    EXPECT_EQ(banner->frame().size, (graphics::Size{300, 50}));

    // The delegate decides whether a touch opens the content.
    recorder->openContent = false;
    tapOn(banner);
    // The question is the last line, so nothing followed the refusal.
    EXPECT_EQ(recorder->heard.back(), "may open?");
    EXPECT_FALSE(banner->landingWindow());
    recorder->openContent = true;
    tapOn(banner);
    ASSERT_TRUE(banner->landingWindow());
    ASSERT_TRUE(ui::Inspector::tapText("Done"));
    // Checked without another turn of the loop: the delegate is told while the tap on Done is
    // being handled.
    EXPECT_EQ(recorder->heard.back(), "closed");
}

// Checks the items this banner sends, the frame it desires before and after an ad, and a page that
// is handed over instead of shown.
TEST_F(NetworkBannersTest, QuattroSwitchesAreLibraryWideAndItsPagesGoToTheDelegate) {
    answer(R"({"text":"Soundtrack","link":")" + web.url("/landing") + R"(","width":320,"height":48})");
    // Set on the class before any banner exists and expected below as testMode 1.
    QuattroBanner::setTestMode(true);
    // The arguments return in the query: 0 as adType, then publisherId and siteId, and 1 as
    // orientation.
    auto banner = QuattroBanner::adViewWithType(0, "q-pub", "q-site", 1, recorder);
    banner->setFrame({10, 0, 300, 50});
    window->addSubview(banner);
    // Before an ad has come, the desired frame is simply the present one.
    EXPECT_EQ(banner->desiredFrame(), graphics::Rect(10, 0, 300, 50));
    banner->displayNewAd();
    advance(0);
    EXPECT_EQ(recorder->heard, std::vector<std::string>{"displayed Soundtrack"});
    const std::vector<std::pair<std::string, std::string>> query = {
        {"publisherId", "q-pub"}, {"siteId", "q-site"}, {"adType", "0"}, {"orientation", "1"},
        {"testMode", "1"}, {"useLocation", "0"}};
    // The name is added to the message because a failure in the loop would not tell which item was
    // wrong.
    for (const auto& [name, value] : query) EXPECT_EQ(asked(name), value) << name;
    // The ad's size is the frame it desires, where it stands.
    EXPECT_EQ(banner->desiredFrame(), graphics::Rect(10, 0, 320, 48));

    tapOn(banner);
    EXPECT_EQ(recorder->heard.back(), "show page");
    // Stops here when no page was handed over, as the lines below use it.
    ASSERT_TRUE(recorder->page);
    EXPECT_EQ(recorder->page->link(), web.url("/landing"));
    // The page is the delegate's to show; its Done is the finished notice.
    tapOn(banner);
    // The first page is not finished yet, so the second tap adds no line.
    EXPECT_EQ(recorder->heard.size(), 2u);
    recorder->page->done();
    EXPECT_EQ(recorder->heard.back(), "finished with the page");
    // LandingPage::done gives up its action on the first call, so the count stays at 3.
    recorder->page->done();
    EXPECT_EQ(recorder->heard.size(), 3u);
}

}  // namespace
}  // namespace platform::adnetworks
